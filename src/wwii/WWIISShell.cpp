// A gun's round in flight: fired along the gun's laying, its path listed
// once, then stepped against the entries whose time is near.

#include "wwii/WWIISShell.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SIntercept.h"
#include "systems/SPathList.h"
#include "systems/SShellObject.h"
#include "systems/SWeapon.h"
#include "world/SBase.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"
#include "world/SWorldEvent.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Carries a round from the gun to its end. OnLaunch settles heading and pitch, places the body and
// has BuildPath fill the hit list, either with what lies along the path or with a single burst
// time. OnUpdate then walks that list, moves the body when an entry is close, and hands each entry
// to the step for a unit, a base or a bare time. A step that ends the round calls End and answers
// true, and the walk stops there. Hits and bursts are reported through the unit that owns the
// weapon, so a round without one ends without a report to it.
constexpr float c_fTwoPi = 6.28318531f;
// The aim tolerance of a round's path list, radians.
constexpr float c_fPathTolerance = 0.035f;
constexpr float c_fNoTimeLimit = 1e10f;
// Mounts of class 3: anti-aircraft guns and machine guns.
constexpr int32_t c_nGunClassAntiAircraft = 3;
constexpr uint32_t c_uHeardBlast = 1005019;

// These are compared with m_uType. A type without a branch of its own, such as the slug, gets a
// path list in BuildPath and the impact handling in StepTimeEntry.
enum : uint32_t {
    SHELL_SLUG = 1,
    SHELL_ANTIAIRCRAFT = 2,
    SHELL_STAR = 5,
};

// A uniform draw in [-1, 1].
float Spread()
{
    // A draw of 0 gives 1 and a draw of 32767 gives -1.
    return 1.0f - 2.0f * (float)GetRandom() / 32767.0f;
}

// The burst times divide by a speed of the round: at least 1 m/s, so that a
// round fired level or straight up still bursts at a finite time.
float AtLeastOne(float speed)
{
    // A speed that is not a number fails the comparison too and gives 1.
    return speed >= 1.0f ? speed : 1.0f;
}

// A hit probability as the saved byte holds it.
uint8_t ProbabilityByte(float p)
{
    // Adding a half rounds to the nearest step: 0.5 becomes 128, which Load turns back into about
    // 0.502. Values outside 0 to 1 are held at 0 or 255.
    const float v = p * 255.0f + 0.5f;
    return v <= 0.0f ? 0 : v >= 255.0f ? 255 : (uint8_t)v;
}

// Hit entries carry only a body, so its base is found by walking the world's bases. The answer is
// null without a world or when no base owns the body.
SBase* BaseOfBody(SObjectBase* body)
{
    for (SBase* b = g_pWorld ? g_pWorld->GetFirstBase() : nullptr; b; b = b->GetNext())
        if (b->m_pObject == body)
            return b;
    return nullptr;
}

} // namespace

WWIISShell::WWIISShell()
{
    InitDefaults();
}

// The round takes ownership of the body, which the destructor deletes, and the body points back at
// its round.
WWIISShell::WWIISShell(
    uint32_t type, int16_t subtype, const char* name, const char* className, SShellObject* body)
    : SProjectile(type, subtype, name, className)
{
    InitDefaults();
    m_pBody = body;
    if (body)
        body->m_pOwner = this;
}

WWIISShell::WWIISShell(const WWIISShell& s)
    : SProjectile(s)
    , m_fShortSurfaceHitProbability(s.m_fShortSurfaceHitProbability)
    , m_fLongSurfaceHitProbability(s.m_fLongSurfaceHitProbability)
    , m_fShortAirHitProbability(s.m_fShortAirHitProbability)
    , m_fLongAirHitProbability(s.m_fLongAirHitProbability)
    , m_fFullDamage(s.m_fFullDamage)
    , m_fReducedDamage(s.m_fReducedDamage)
    , m_nShellClass(s.m_nShellClass)
    , m_fFuseAltitude(s.m_fFuseAltitude)
{
    // The copy gets a body of its own, with the owner link set to the copy. Sharing the pointer
    // would have both destructors delete the same body.
    m_pBody = nullptr;
    if (SShellObject* from = s.GetShellBody()) {
        SShellObject* body = new SShellObject(*from);
        body->m_pOwner = this;
        m_pBody = body;
    }
}

WWIISShell::~WWIISShell()
{
    delete m_pBody;
    m_pBody = nullptr;
}

void WWIISShell::InitDefaults()
{
    m_fSpeed = 800.0f;
    m_aRange[RANGE_SURFACE] = 18000.0f;
    m_aRange[RANGE_AIR] = 9000.0f;
    m_uFlags &= ~0x10u;
}

SShellObject* WWIISShell::GetShellBody() const
{
    // The cast is unchecked. It holds because the constructor, the copy and Load put nothing but
    // an SShellObject here.
    return static_cast<SShellObject*>(m_pBody);
}

void WWIISShell::End()
{
    Finish();
    // The flight time is lost from here on, so a step must compare it with an entry's time before
    // it calls End.
    m_fTimeOfFlight = 0.0f;
}

// ---- Firing -------------------------------------------------------------------------------

void WWIISShell::OnLaunch()
{
    SWeapon* W = m_pWeapon;
    SShellObject* body = GetShellBody();
    if (!W)
        return;
    SUnit* unit = W->GetUnit();
    // Class 3 mounts show a tracer on every fifth round: with 4 shots counted, the round leaving
    // is number 5 and is marked.
    const bool classThree = W->m_nGunClass == c_nGunClassAntiAircraft;
    const bool directed = (W->GetFlags() & WEAPON_FLAG_DIRECTED) != 0;
    // The gun counts the round once it is away: the one leaving now is
    // number count + 1.
    if (classThree && (uint16_t)(W->m_uShotsFired + 1u) % 5u == 0u)
        m_uFlags |= SHELL_FLAG_TRACER;
    else
        m_uFlags &= ~SHELL_FLAG_TRACER;
    ClearHitList();
    // Without a body there is nothing to fly, but the weapon is still told of the launch before
    // the round ends.
    if (!body) {
        W->Launch(this);
        End();
        return;
    }

    float h = 0.0f, p = 0.0f;
    SObject* mount = W->GetSubObject();
    SObject* barrel = W->GetBarrel();
    // An undirected class 3 gun fires where its mount and barrel really point, with no scatter
    // added here; an absent part leaves its angle at 0.
    if (classThree && !directed) {
        RVector3 f;
        if (mount) {
            mount->GetForwardVector(f, true);
            h = GetVectorHeading(f);
        }
        if (barrel) {
            barrel->GetForwardVector(f, true);
            p = GetVectorPitch(f);
        }
    } else {
        // Other guns fire along the hull's heading plus the train. Each error is the greatest
        // deviation either way, since Spread stays within -1 and 1: an elevation error of 0.01
        // moves the pitch by at most 0.01.
        SObject* hull = unit ? unit->GetPhysicsObject() : nullptr;
        h = (hull ? hull->GetHeading(false) : 0.0f) + W->GetTrain() + Spread() * W->m_fTraversalError;
        p = W->GetElevation() + Spread() * W->m_fElevationError;
    }
    // One turn is enough for a sum less than a turn outside the range: 6.0 + 0.5 = 6.5 becomes
    // about 0.217.
    if (h >= c_fTwoPi)
        h -= c_fTwoPi;
    else if (h < 0.0f)
        h += c_fTwoPi;

    RVector3 start = W->GetPosition();
    // A tracer starts at the muzzle of the firing gun. The muzzle offset is in the barrel's own
    // frame, so it is turned by the barrel's orientation before the barrel's position is added.
    if (IsTracer() && barrel) {
        RVector3 muzzle = W->GetMuzzleLocation(W->m_nFiringGun);
        muzzle *= barrel->GetWorldOrientation(true);
        start = barrel->GetWorldPosition() + muzzle;
    }
    body->SetLocalPosition(start);
    // Read only after the body has been placed, since the launch height comes from it.
    const SGeoPosition launch = body->GetGeoPosition(true);
    m_fTimeOfFlight = 0.0f;
    body->SetLaunch(this, m_fSpeed, h, p);
    body->m_fLaunchHeight = (float)launch.GetHeight();
    body->m_dLastUpdate = g_pWorld ? g_pWorld->GetTime() : 0.0;
    body->UpdateGroundInfo();

    // BuildPath reads the body's position and its horizontal and vertical speeds, so the body must
    // be placed and launched first.
    BuildPath(h, p);
    W->Launch(this);

    if (g_pWorld) {
        SWorldEvent e;
        e.m_nKind = WORLD_EVENT_WEAPON_FIRED;
        e.m_pSubject = unit;
        e.m_pOther = W;
        e.m_pObject = body;
        // A default record is written into the payload first, so that fields not set below hold
        // their defaults.
        SLaunchRecord* shot = (SLaunchRecord*)SWorldEvent::NewPayload(sizeof(SLaunchRecord));
        *shot = SLaunchRecord();
        shot->pWeapon = W;
        shot->uTube = (uint8_t)W->m_nFiringGun;
        shot->nAmmoType = (int32_t)m_uType;
        shot->nAmmoKey = (int32_t)GetKey();
        e.m_pPayload = shot;
        g_pWorld->PostEvent(e);
    }
}

// Needs both a weapon and a body, which OnLaunch has checked. It overwrites the list pointer, so
// the old list must have been cleared before.
void WWIISShell::BuildPath(float heading, float pitch)
{
    SWeapon* W = m_pWeapon;
    SShellObject* body = GetShellBody();
    const bool onSolution = (W->GetFlags() & (WEAPON_FLAG_HAS_SOLUTION | WEAPON_FLAG_DIRECTED)) != 0;
    const float horizontal = AtLeastOne(body->m_fHorizontalSpeed);
    float t = 0.0f;
    if (m_uType == SHELL_STAR) {
        // On a solution the star shell bursts over the target's range: 8000 m at 400 m/s gives 20
        // s. Otherwise it bursts on the time to climb to its fuse altitude at the launch's
        // vertical speed.
        t = onSolution ? W->m_fTgtRange / horizontal : m_fFuseAltitude / AtLeastOne(body->m_fVerticalSpeed);
    } else if (m_uType == SHELL_ANTIAIRCRAFT && onSolution) {
        // The closing time allows for the target's own movement. When there is no usable meeting,
        // the plain range over speed stands in for it.
        if (!GetClosingTime(&t, horizontal, W->m_fTgtSpeed, W->m_fTgtCourse, W->m_fTgtRange, heading)
            || !std::isfinite(t))
            t = W->m_fTgtRange / horizontal;
        // With a fuse error of 0.05, a burst due at 10 s falls between 9.5 and 10.5 s.
        t *= 1.0f + Spread() * W->m_fFuseError;
    } else {
        // Also taken by an anti-aircraft round fired without a solution. The list comes complete,
        // so no time entry is added here.
        m_pHitList = ListUnitsOnPath(c_fPathTolerance, body->GetGeoPosition(true), heading, pitch, m_fSpeed,
            true, W->GetUnit(), c_fNoTimeLimit);
        return;
    }
    // An unusable time becomes 0, which makes the burst due at once.
    if (!std::isfinite(t) || t < 0.0f)
        t = 0.0f;
    // Neither a unit nor an object is set on this entry; that is how OnUpdate knows it for a bare
    // time.
    SHitEntry* e = new SHitEntry;
    e->m_fTime = t;
    m_pHitList = e;
}

// ---- Flight -------------------------------------------------------------------------------

void WWIISShell::OnUpdate()
{
    if (IsFinished())
        return;
    const float dt = g_pWorld ? g_pWorld->GetTimeStep() : 0.0f;
    m_fTimeOfFlight += dt;
    SShellObject* body = GetShellBody();
    // Once the last entry has expired, the next update ends the round here.
    if (!m_pHitList || !body) {
        End();
        return;
    }
    bool moved = false;
    for (SHitEntry* e = m_pHitList; e && !IsFinished();) {
        // Taken before the step, because the entry may be removed at the bottom of the loop.
        SHitEntry* next = e->m_pNext;
        const float v = body->GetSpeed();
        SObjectBase* other = e->m_pUnit ? e->m_pUnit->GetPhysicsObject() : e->m_pObject;
        // Two steps of flight plus the target's radius: at 800 m/s, a step of 0.05 s and a radius
        // of 100 m this is 180 m. An entry 0.2 s ahead is 160 m off and so near; one already
        // passed gives a negative distance and is near as well.
        const float window = 2.0f * dt * v + (other ? other->GetRadius() : 0.0f);
        const bool near = (e->m_fTime - m_fTimeOfFlight) * v < window;
        // The body moves at most once per update, however many entries are near. A plain round
        // with nothing near is not moved at all, while a tracer moves on every update.
        if ((near || IsTracer()) && !moved) {
            body->Update(false);
            moved = true;
        }
        bool ended = false;
        if (e->m_pUnit)
            ended = StepUnitEntry(e, near);
        else if (e->m_pObject)
            ended = StepBaseEntry(e, near);
        else
            ended = StepTimeEntry(e, near);
        // A round that ended may have struck down a unit whose entries the
        // world has taken from the list since.
        if (ended)
            return;
        // An entry stays two steps past its time. A base gets the time to cross its diameter
        // instead: with a radius of 500 m and 400 m/s over the ground, an entry at 10 s lasts
        // until 12.5 s.
        float expiry = e->m_fTime + 2.0f * dt;
        if (!e->m_pUnit && e->m_pObject)
            expiry = e->m_fTime + 2.0f * e->m_pObject->GetRadius() / AtLeastOne(body->GetGroundSpeed());
        if (m_fTimeOfFlight >= expiry)
            RemoveUnitEntry(e);
        e = next;
    }
}

bool WWIISShell::StepUnitEntry(SHitEntry* e, bool near)
{
    SObject* target = e->m_pUnit->GetPhysicsObject();
    if (!near || !target || target->IsSubmerged())
        return false;
    SShellObject* body = GetShellBody();
    // The test covers the whole stretch of the last step, not just the present position: at 800
    // m/s and 0.05 s the round covers 40 m and could pass through a hull between two updates. The
    // ray therefore starts one step back.
    const RVector3 travel = body->m_vVelocity * body->GetLastStep();
    const float length2 = (float)travel.LengthSquared();
    // Written this way round, the test also turns away a length that is not a number.
    if (!(length2 > 0.0f))
        return false;
    const RVector3 from = body->GetLocalPosition() - travel;
    const RVector3 direction = travel * (1.0f / std::sqrt(length2));
    float best = length2;
    RVector3 point;
    if (!target->IntersectRay(from, direction, &best, &point))
        return false;
    body->SetLocalPosition(point);
    SCollisionData c;
    c.pReporter = body;
    c.pOther = target;
    // The point of impact is handed on in the target's own frame, relative to its position and
    // orientation.
    RVector3 local = point - target->GetWorldPosition();
    local *= target->GetInverseOrientation(true);
    c.vOtherPoint = local;
    SWeapon* W = m_pWeapon;
    // The round is ended before the hit is applied, since the hit may take the unit and its
    // entries out of the world.
    End();
    if (W) {
        ++W->m_uHitCount;
        if (SUnit* firing = W->GetUnit())
            firing->ApplyProjectileHit(&c, this);
    }
    return true;
}

bool WWIISShell::StepBaseEntry(SHitEntry* e, bool near)
{
    if (!near)
        return false;
    // An object that belongs to no base counts as a miss, and its entry stays until it expires.
    SBase* base = BaseOfBody(e->m_pObject);
    uint32_t id = 0;
    int16_t building = 0;
    if (!base || !base->CheckHit(m_pBody, &id, &building))
        return false;
    End();
    if (SUnit* firing = m_pWeapon ? m_pWeapon->GetUnit() : nullptr)
        firing->PostHit(this, (int32_t)id, building);
    return true;
}

bool WWIISShell::StepTimeEntry(SHitEntry* e, bool near)
{
    SWeapon* W = m_pWeapon;
    SUnit* firing = W ? W->GetUnit() : nullptr;
    if (W && W->m_nGunClass == c_nGunClassAntiAircraft && m_uType != SHELL_STAR) {
        // The mount's hit model stands for its rounds against aircraft: they
        // end once only time entries lead their list, a tracer after its
        // time of showing.
        const bool timeAtHead = m_pHitList && !m_pHitList->m_pUnit && !m_pHitList->m_pObject;
        // While a unit or an object still leads the list the round flies on, and a tracer also
        // flies on until TRACER_LIFE has passed. The entry's own time is not asked here.
        if (!timeAtHead || (IsTracer() && !(m_fTimeOfFlight > TRACER_LIFE)))
            return false;
        const bool tracer = IsTracer();
        End();
        if (tracer && g_pWorld) {
            SWorldEvent ev;
            ev.m_nKind = WORLD_EVENT_TURRET_NOTICE;
            ev.m_pSubject = firing;
            ev.m_pOther = W;
            ev.m_pObject = m_pBody;
            g_pWorld->PostEvent(ev);
        }
        return true;
    }
    if (!near)
        return false;
    switch (m_uType) {
    case SHELL_ANTIAIRCRAFT:
        if (firing)
            firing->PostEvent1001008(this);
        // The burst is posted first, then the round is ended, and only then are the units around
        // it struck.
        End();
        HitEveryUnitTouched();
        return true;
    case SHELL_STAR:
        if (firing)
            firing->PostEvent1001007(this);
        End();
        return true;
    default: {
        SShellObject* body = GetShellBody();
        body->UpdateGroundInfo();
        const float ground = body->GetGroundElevation();
        // Ground below sea level counts as the water's surface: an elevation of -40 gives 0, while
        // 25 stays 25.
        const float surface = ground >= 0.0f ? ground : 0.0f;
        // Being near is not enough for an impact; the round waits until the entry's full time has
        // come.
        if (m_fTimeOfFlight >= e->m_fTime) {
            Detonate(surface);
            return true;
        }
        return false;
    }
    }
}

// The surface height also tells land from sea: only above 0 are units around the impact tested for
// hits.
void WWIISShell::Detonate(float surface)
{
    SShellObject* body = GetShellBody();
    SWeapon* W = m_pWeapon;
    SUnit* firing = W ? W->GetUnit() : nullptr;
    body->SetHeight(surface);
    if (firing)
        firing->PostDetonation(this);
    End();
    if (surface > 0.0f) {
        // On land the blast reaches what stands around the point of impact.
        const float radius = body->GetRadius();
        // The body's radius is widened just for the collision test and then put back, since the
        // body outlives the blast.
        body->SetRadius(LAND_BLAST_RADIUS);
        HitEveryUnitTouched();
        body->SetRadius(radius);
    }
    if (!g_pWorld)
        return;
    const RVector3 at = body->GetWorldPosition();
    int32_t heard[5] = { (int32_t)m_uType, 0, -1, 0, 0 };
    for (int i = 0; i < g_pWorld->GetUnitCount(); ++i) {
        SUnit* u = g_pWorld->GetUnit(i);
        SObject* theirs = u ? u->GetPhysicsObject() : nullptr;
        if (!theirs || u == firing)
            continue;
        // Squared distances are compared, which spares a square root for each unit. The firing
        // unit has already been passed over.
        if ((theirs->GetWorldPosition() - at).LengthSquared() < HEARD_WITHIN * HEARD_WITHIN)
            u->SendToCommander(firing, c_uHeardBlast, (intptr_t)heard);
    }
}

void WWIISShell::HitEveryUnitTouched()
{
    SObjectBase* body = m_pBody;
    SWeapon* W = m_pWeapon;
    SUnit* firing = W ? W->GetUnit() : nullptr;
    if (!g_pWorld || !body)
        return;
    // The units hit go after the test: a hit may take a unit out of the world.
    std::vector<SCollisionData> hits;
    for (int i = 0; i < g_pWorld->GetUnitCount(); ++i) {
        SUnit* u = g_pWorld->GetUnit(i);
        SObject* theirs = u ? u->GetPhysicsObject() : nullptr;
        if (!theirs)
            continue;
        SCollisionData c;
        c.pReporter = body;
        c.pOther = theirs;
        if (body->TestCollision(&c))
            hits.push_back(c);
    }
    for (SCollisionData& c : hits) {
        // The weapon counts one hit for each unit touched, so a burst that reaches three units
        // adds three.
        if (W)
            ++W->m_uHitCount;
        if (firing)
            firing->ApplyProjectileHit(&c, this);
    }
}

// ---- State block ----------------------------------------------------------------------------

int WWIISShell::Store(PFile* file)
{
    int n = SProjectile::Store(file);
    // A round without a body writes a default one, because Load always reads a body at this place.
    SShellObject empty;
    n += m_pBody ? m_pBody->Store(file) : empty.Store(file);
    // The order and widths from here on must match the reads in Load.
    for (float p : { m_fShortSurfaceHitProbability, m_fLongSurfaceHitProbability, m_fShortAirHitProbability,
             m_fLongAirHitProbability })
        n += WriteStateByte(file, ProbabilityByte(p));
    n += WriteBigEndian32(file, &m_fFullDamage);
    n += WriteBigEndian32(file, &m_fReducedDamage);
    n += WriteBigEndian32(file, &m_fFuseAltitude);
    n += WriteStateByte(file, (uint8_t)m_nShellClass);
    return WriteStateSize(file, n);
}

int WWIISShell::Load(PFile* file)
{
    // This class's values are read into locals and a fresh body, and replace the old ones only
    // when the whole block has passed. The base class reads straight into the round, so its part
    // is not held back.
    SShellObject* body = new SShellObject();
    uint8_t chances[4] = {};
    float full = 0.0f, reduced = 0.0f, fuse = 0.0f;
    uint8_t shellClass = 0;
    int n = 0;
    const char* failed = nullptr;
    {
        UStateReadScope scope(file);
        const int base = SProjectile::Load(file);
        if (base >= 0 && !scope.Failed()) {
            n = base;
            const int b = body->Load(file);
            n += b < 0 ? 0 : b;
            for (uint8_t& c : chances)
                n += ReadStateByte(file, &c);
            n += ReadBigEndian(file, &full);
            n += ReadBigEndian(file, &reduced);
            n += ReadBigEndian(file, &fuse);
            n += ReadStateByte(file, &shellClass);
            n = STATE_READ_SIZE(file, n);
            // Infinite values are refused as well; the fault raised here is picked up by the check
            // of the scope below.
            if (!scope.Failed() && !(std::isfinite(full) && std::isfinite(reduced) && std::isfinite(fuse)))
                STATE_READ_FAULT(file, "shell value that is not a number");
        } else if (!scope.Failed()) {
            STATE_READ_FAULT(file, "damaged projectile block");
        }
        if (scope.Failed()) {
            LogPrintf("Shell round refused: %s\n", scope.GetError());
            failed = "damaged shell round";
        }
    }
    if (failed) {
        // The new body has no owner yet and must be freed here; the round keeps the one it had.
        delete body;
        // A whole saved game being read learns of it too.
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, failed);
        return -1;
    }
    delete m_pBody;
    body->m_pOwner = this;
    m_pBody = body;
    m_fShortSurfaceHitProbability = chances[0] / 255.0f;
    m_fLongSurfaceHitProbability = chances[1] / 255.0f;
    m_fShortAirHitProbability = chances[2] / 255.0f;
    m_fLongAirHitProbability = chances[3] / 255.0f;
    m_fFullDamage = full;
    m_fReducedDamage = reduced;
    m_fFuseAltitude = fuse;
    m_nShellClass = shellClass;
    return n;
}
