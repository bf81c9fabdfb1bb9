// Bombs: the release from the bay, the fall checked against what the path
// can reach, the impact and the land blast, and the state block.

#include "wwii/WWIISBomb.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SBombObject.h"
#include "systems/SIntercept.h"
#include "systems/SWeapon.h"
#include "world/SBase.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

// Carries a bomb from its release to its end. OnLaunch sets the body moving and builds, once, a
// list of what the path can reach, with a time for each entry. OnUpdate advances the time of
// flight and works through the entries that are due until one finishes the bomb; hits on a
// building or on land then lead to Blast. The bomb owns its body, and SetBombBody keeps
// m_pBombBody, the base class's m_pBody and the body's owner in step.
constexpr float c_fPi = 3.1415927f;
// How far ahead the fall is followed (a bomb never falls this long).
constexpr float c_fTimeLimit = 1e10f;

// A fresh 15-bit random number.
float Random15()
{
    return (float)GetRandom();
}

// A hit list entry holds only the body, so the base is found by comparing pointers.
SBase* BaseOfBody(const SObjectBase* body)
{
    for (SBase* base = g_pWorld ? g_pWorld->GetFirstBase() : nullptr; base; base = base->GetNext())
        if (base->m_pObject == body)
            return base;
    return nullptr;
}

} // namespace

WWIISBomb::WWIISBomb() = default;

WWIISBomb::WWIISBomb(
    uint32_t type, int16_t subtype, const char* name, const char* className, SBombObject* body)
    : SProjectile(type, subtype, name, className)
{
    SetBombBody(body);
}

WWIISBomb::WWIISBomb(const WWIISBomb& source)
    : SProjectile(source)
{
    // The pointer copied by the base class belongs to the source; the copy must have a body of its
    // own or none.
    m_pBody = nullptr;
    if (source.m_pBombBody)
        SetBombBody(new SBombObject(*source.m_pBombBody));
}

WWIISBomb::~WWIISBomb()
{
    delete m_pBombBody;
}

SProjectile* WWIISBomb::Clone()
{
    return new WWIISBomb(*this);
}

void WWIISBomb::SetBombBody(SBombObject* body)
{
    // Without this test, setting the same body again would delete it and then keep the dead
    // pointer.
    if (body == m_pBombBody)
        return;
    delete m_pBombBody;
    m_pBombBody = body;
    m_pBody = body;
    if (body)
        body->m_pOwner = this;
}

float WWIISBomb::WorldStep()
{
    return g_pWorld ? g_pWorld->GetTimeStep() : 0.0f;
}

// ---- Release ------------------------------------------------------------------

void WWIISBomb::OnLaunch()
{
    SWeapon* weapon = m_pWeapon;
    SUnit* unit = weapon ? weapon->GetUnit() : nullptr;
    SObject* aircraft = unit ? unit->GetPhysicsObject() : nullptr;
    if (!weapon || !aircraft || !m_pBombBody) {
        // Nothing to fall from: the bomb is gone at once.
        Finish();
        m_fTimeOfFlight = 0.0f;
        if (weapon)
            weapon->Launch(this);
        return;
    }

    // The bay's errors put the bomb off the aircraft's heading to one side
    // only, and off its flight path up or down.
    const float h
        = aircraft->GetHeading(false) + weapon->m_fTraversalError * c_fPi * (1.0f - Random15() / 32767.0f);
    // The random factor runs from 1 at a draw of 0 down to 0 at 32767, so an error of 0.01 adds
    // between 0 and 0.0314 rad, to the heading and here alike.
    const float p
        = weapon->m_fElevationError * c_fPi * (1.0f - Random15() / 32767.0f) - aircraft->GetPitch(false);

    SBombObject* body = m_pBombBody;
    body->m_vDirection = RVector3(std::sin(h), 0.0f, std::cos(h));
    // Must come before GetSpeed below, which reads the speed back from the body.
    body->SetVelocity(aircraft->GetVelocity(false));
    // A bay without a place of its own on the airframe drops from its centre.
    const RVector3 at = weapon->GetSubObject() ? weapon->GetPosition() : aircraft->GetWorldPosition();
    body->SetLocalPosition(at);
    // The speed is split by the angle p: 100 at -0.1 rad gives about 99.5 horizontally and -10
    // vertically.
    const float s = body->GetSpeed();
    body->m_fHorizontalSpeed = std::cos(p) * s;
    body->m_fInitialVerticalSpeed = std::sin(p) * s;
    body->m_fReleaseHeight = at.y;
    body->SetLastUpdate(g_pWorld ? g_pWorld->GetTime() : 0.0);

    m_fTimeOfFlight = 0.0f;
    body->UpdateGroundInfo();

    ClearHitList();
    // The list gets the same position, angles and speed as the body, so its times fit the fall
    // that OnUpdate follows.
    m_pHitList = BuildHitList(PATH_TOLERANCE, at, h, p, s, unit, c_fTimeLimit);
    weapon->Launch(this);
}

// ---- The fall -----------------------------------------------------------------

void WWIISBomb::OnUpdate()
{
    if (IsFinished() || !m_pBombBody)
        return;
    const float step = WorldStep();
    m_fTimeOfFlight += step;
    // Without a list there is not even a ground entry to end the fall, so the bomb is finished
    // here.
    if (!m_pHitList) {
        Finish();
        m_fTimeOfFlight = 0.0f;
        return;
    }
    SWeapon* weapon = m_pWeapon;
    SUnit* launcher = weapon ? weapon->GetUnit() : nullptr;
    SBombObject* body = m_pBombBody;
    // The body is moved at most once a step, and only when some entry is close to its time.
    bool upToDate = false;
    bool blast = false;
    SHitEntry* e = m_pHitList;
    while (e && !IsFinished()) {
        // Taken now because RemoveUnitEntry below may do away with e.
        SHitEntry* next = e->m_pNext;
        // Entries are tested from two steps before their time until two steps after it: with a
        // step of 0.5, an entry at 10 is tested from 9 and dropped once the flight time is past
        // 11. Base entries are not dropped.
        if (e->m_fTime <= m_fTimeOfFlight + 2.0f * step) {
            if (!upToDate) {
                body->Update(true);
                upToDate = true;
            }
            if (e->m_pUnit) {
                // A list made at the release never holds the bomb's own
                // aircraft; one read from a saved game may, and is passed.
                if (e->m_pUnit != launcher) {
                    if (SObject* target = e->m_pUnit->GetPhysicsObject())
                        body->CheckCollision(target);
                }
            } else if (e->m_pObject) {
                SBase* base = BaseOfBody(e->m_pObject);
                uint32_t baseId = 0;
                int16_t building = 0;
                if (base && base->CheckHit(body, &baseId, &building)) {
                    if (launcher)
                        launcher->PostHit(this, (int32_t)baseId, building);
                    Finish();
                    m_fTimeOfFlight = 0.0f;
                    blast = true;
                }
            } else {
                body->UpdateGroundInfo();
                // A sea bottom counts as the surface: ground at -40 puts the bomb at height 0
                // without a blast, ground at 12 puts it at 12 with one.
                const float g = std::max(body->GetGroundElevation(), 0.0f);
                // The impact waits for its exact time; the early window would end the fall up to
                // two steps too soon.
                if (e->m_fTime <= m_fTimeOfFlight) {
                    body->SetHeight(g);
                    if (launcher)
                        launcher->PostDetonation(this);
                    Finish();
                    m_fTimeOfFlight = 0.0f;
                    blast = g > 0.0f;
                }
            }
        }
        if (!IsFinished() && !e->m_pObject && e->m_fTime < m_fTimeOfFlight - 2.0f * step)
            RemoveUnitEntry(e);
        e = next;
    }
    if (blast)
        Blast();
}

// Uses the ordinary collision test with the body swollen to the blast radius. The launching unit
// is not left out, and each unit struck adds one to the weapon's hit count.
void WWIISBomb::Blast()
{
    SBombObject* body = m_pBombBody;
    SWeapon* weapon = m_pWeapon;
    SUnit* launcher = weapon ? weapon->GetUnit() : nullptr;
    if (!body || !g_pWorld)
        return;
    // Kept for the end of the method; a return added in between would leave the body at blast
    // size.
    const float radius = body->GetRadius();
    body->SetRadius(BLAST_RADIUS);
    for (int i = 0; i < g_pWorld->GetUnitCount(); ++i) {
        SUnit* unit = g_pWorld->GetUnit(i);
        SObject* target = unit ? unit->GetPhysicsObject() : nullptr;
        if (!target)
            continue;
        SCollisionData data;
        data.pReporter = body;
        data.pOther = target;
        if (!body->TestCollision(&data))
            continue;
        if (launcher)
            launcher->ApplyProjectileHit(&data, this);
        if (weapon)
            ++weapon->m_uHitCount;
    }
    body->SetRadius(radius);
}

// ---- State --------------------------------------------------------------------

int WWIISBomb::Store(PFile* file)
{
    const int n = SProjectile::Store(file);
    int m = 0;
    // Load reads a body in any case, so a bomb without one writes an empty body to keep the
    // layout.
    if (m_pBombBody) {
        m = m_pBombBody->Store(file);
    } else {
        SBombObject none;
        m = none.Store(file);
    }
    return WriteStateSize(file, n + m);
}

int WWIISBomb::Load(PFile* file)
{
    const int n = SProjectile::Load(file);
    if (n < 0)
        return n;
    // Read into a new body, so the present one stays in place until the block has proved sound.
    SBombObject* body = new SBombObject();
    bool failed = false;
    int total = 0;
    {
        UStateReadScope scope(file);
        const int m = body->Load(file);
        total = STATE_READ_SIZE(file, n + m);
        if (scope.Failed()) {
            LogPrintf("Damaged bomb record %s: %s\n", m_szName, scope.GetError());
            failed = true;
        }
    }
    if (failed) {
        delete body;
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, "damaged bomb record");
        return -1;
    }
    // Deletes the old body and links the new one back to this bomb.
    SetBombBody(body);
    return total;
}
