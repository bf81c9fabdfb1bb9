/*
 * Takes a torpedo from its unit file to its end in the world. Initialize, CreatePropulsion and
 * CreateManeuver fill in mass, ranges, speeds, gyro angle and turning rate; the launch constructor
 * copies those figures from a source unit and ties the copy and its body to a projectile. That
 * projectile link is the shared state: CheckCollision and OnSeaFloorContact work through it, and
 * the destructor cuts it. Store and Load append the running figures to the common unit's block in
 * one fixed order.
 */
#include "wwii/WWIISUnitOrdnance.h"

#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SWorld.h"
#include "world/SWorldEvent.h"
#include "world/SWorldFatal.h"
#include "wwii/WWIISCodes.h"
#include "wwii/WWIISTorpedoBody.h"

#include <cmath>
#include <cstdio>

namespace {

// One degree in radians: angles are in degrees in the file and in radians in the fields.
constexpr float c_fDegree = 0.017453292519943295f;
// Unit files give ordnance ranges in units of 2000 m and speeds in knots.
constexpr float c_fRangeUnit = 2000.0f;
// Fits the range unit above: 2000 m covered in 3600 s is 0.5556 m/s.
constexpr float c_fKnot = 0.5556f;
// Squared reach of a torpedo's detonation on the sea floor: 750 m.
constexpr float c_fSeaFloorReport2 = 562500.0f;
// The world's step without time compression, seconds.
constexpr float c_fBaseStep = 0.025f;
constexpr uint32_t EVENT_DESTROYED = 1003003;
constexpr uint32_t EVENT_OWN_HIT_NOTICE = 1001004;
constexpr uint32_t EVENT_UNEXPLAINED_BLAST = 1005019;

// Zero passes, since unused range and speed slots hold it; negative numbers, infinities and NaN
// fail.
bool IsFiniteNonNegative(float v)
{
    return std::isfinite(v) && v >= 0.0f;
}

} // namespace

WWIISUnitOrdnance::WWIISUnitOrdnance(uint32_t typeCode, int32_t id, const char* name, const char* shortName)
    : WWIISUnit(UNIT_CAT_ORDNANCE, id, name, shortName)
{
    m_uType = typeCode;
    // A body the base constructor may already have set is kept, not replaced.
    if (typeCode == UNIT_TYPE_ORDNANCE_TORPEDO && !GetPhysicsObject())
        SetPhysicsObject(new SObjectTorpedo(this, name));
}

WWIISUnitOrdnance::WWIISUnitOrdnance(const WWIISUnitOrdnance& source, SProjectile* projectile)
    : WWIISUnit(source)
    , m_fMaxGyroAngle(source.m_fMaxGyroAngle)
{
    // Only a torpedo is ever launched, and every torpedo has its body.
    if (!GetPhysicsObject())
        FatalError(-1, "m_pObjects == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // The running torpedo needs an id of its own; without a world to hand one out, the id left by
    // the base copy stays.
    if (g_pWorld)
        m_nID = g_pWorld->TakeNextUnitId();
    // This constructor copies its members by hand: a figure added to the class but not here would
    // start a launched torpedo at its default.
    for (int i = 0; i < eMAX_RANGESPEEDS; ++i) {
        m_afRanges[i] = source.m_afRanges[i];
        m_afSpeeds[i] = source.m_afSpeeds[i];
    }
    // Needs the body in place, because the projectile is handed on to it as well.
    SetProjectile(projectile);
}

WWIISUnitOrdnance::~WWIISUnitOrdnance()
{
    // A projectile that outlives its unit (the world destroyed it) must not
    // reach it or its body any more: it is done.
    if (m_pProjectile && m_pProjectile->m_pOrdnanceUnit == this) {
        // The enclosing test leaves alone a projectile that by now belongs to another unit. Both
        // links are cleared before Finish, so Finish no longer finds this unit or its body through
        // them.
        m_pProjectile->m_pOrdnanceUnit = nullptr;
        if (m_pProjectile->m_pBody == GetPhysicsObject()) {
            m_pProjectile->m_pBody = nullptr;
            m_pProjectile->Finish();
        }
    }
    if (SObjectTorpedo* body = dynamic_cast<SObjectTorpedo*>(GetPhysicsObject()))
        body->SetOwnerProjectile(nullptr);
}

// Sets the unit's own pointer and the body's. The projectile's m_pOrdnanceUnit, which the
// destructor compares, is not written here, so the caller has to see to that side.
void WWIISUnitOrdnance::SetProjectile(SProjectile* projectile)
{
    m_pProjectile = projectile;
    if (SObjectTorpedo* body = dynamic_cast<SObjectTorpedo*>(GetPhysicsObject()))
        body->SetOwnerProjectile(projectile);
}

// ---- Running figures --------------------------------------------------------------------

int32_t WWIISUnitOrdnance::FindNearestRangeSpeed(float speed) const
{
    int32_t best = 0;
    float bestDifference = 1000000.0f;
    // The first zero speed ends the list. For speeds 15, 20 and 25 and a wanted 18 the differences
    // are 3, 2 and 7, so entry 1 is returned; on a tie the strict comparison keeps the earlier
    // entry.
    for (int i = 0; i < eMAX_RANGESPEEDS && m_afSpeeds[i] != 0.0f; ++i) {
        const float d = std::fabs(m_afSpeeds[i] - speed);
        if (d < bestDifference) {
            bestDifference = d;
            best = i;
        }
    }
    return best;
}

float WWIISUnitOrdnance::GetSpeed(int i) const
{
    if (i < 0 || i >= eMAX_RANGESPEEDS)
        FatalError(-1, "i<0 || i>=eMAX_RANGESPEEDS", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return m_afSpeeds[i];
}

// In metres, for the same entry number as GetSpeed; a slot that was not filled reads 0.
float WWIISUnitOrdnance::GetRange(int i) const
{
    if (i < 0 || i >= eMAX_RANGESPEEDS)
        FatalError(-1, "i<0 || i>=eMAX_RANGESPEEDS", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return m_afRanges[i];
}

// ---- Building from the unit file --------------------------------------------------------

bool WWIISUnitOrdnance::Initialize(UProfile& unitFile)
{
    float mass = 300.0f;
    unitFile.GetFloat("BODY", "Mass", &mass, 300.0f);
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        LogPrintf("%s: [BODY] Mass is no mass: 300 kg taken\n", unitFile.GetFileName());
        mass = 300.0f;
    }
    if (SObject* body = GetPhysicsObject()) {
        body->SetMass(mass);
        body->SetFlags(OBJ_FLAG_BOX);
    }
    m_fRadarCrossSection = -10.0f;
    // The present angle, turned into degrees, is the default, so an absent key changes nothing:
    // 1.5707964 goes in as 90 and comes back as 90 degrees in radians.
    float gyro = m_fMaxGyroAngle / c_fDegree;
    unitFile.GetFloat("MANEUVER", "MaxGyroAngle", &gyro, gyro);
    // An angle outside 0 to 180 degrees, or NaN, is logged and the earlier angle kept.
    if (std::isfinite(gyro) && gyro >= 0.0f && gyro <= 180.0f)
        m_fMaxGyroAngle = gyro * c_fDegree;
    else
        LogPrintf("%s: [MANEUVER] MaxGyroAngle %g is no gyro angle\n", unitFile.GetFileName(), gyro);
    return WWIISUnit::Initialize(unitFile);
}

bool WWIISUnitOrdnance::CreatePropulsion(UProfile& unitFile)
{
    float largestRange = 0.0f, largestSpeed = 0.0f;
    // Keys count from 1 and slots from 0, so RangeAtSpeed1 fills slot 0. The first absent key ends
    // the list: a third pair without a second is not read.
    for (int i = 0; i < eMAX_RANGESPEEDS; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "RangeAtSpeed%d", i + 1);
        float range = 0.0f, speed = 0.0f;
        if (!unitFile.GetFloatPair("PROPULSION", key, &range, &speed, 1.0f))
            break;
        if (!IsFiniteNonNegative(range) || !IsFiniteNonNegative(speed)) {
            LogPrintf("%s: [PROPULSION] %s is no range and speed: the list ends before it\n",
                unitFile.GetFileName(), key);
            break;
        }
        // A pair of 4.5 and 30 is stored as 9000 m and 16.668 m/s.
        m_afRanges[i] = range * c_fRangeUnit;
        m_afSpeeds[i] = speed * c_fKnot;
        largestRange = std::fmax(largestRange, m_afRanges[i]);
        largestSpeed = std::fmax(largestSpeed, m_afSpeeds[i]);
    }
    // Without a usable list the single Range key counts; its default of 3 makes 6000 m. Range and
    // speed fall back separately, so a list that gives only one of them still supplies that one.
    if (largestRange == 0.0f) {
        float range = 3.0f;
        unitFile.GetFloat("PROPULSION", "Range", &range, 3.0f);
        if (!IsFiniteNonNegative(range))
            range = 3.0f;
        if (range == 0.0f) {
            LogPrintf("Propulsion maximum range is ZERO for unit %s\n", m_szName);
            range = 3.0f;
        }
        largestRange = range * c_fRangeUnit;
    }
    if (largestSpeed == 0.0f) {
        float speed = 10.0f;
        unitFile.GetFloat("PROPULSION", "Speed", &speed, 10.0f);
        if (!IsFiniteNonNegative(speed))
            speed = 10.0f;
        if (speed == 0.0f) {
            LogPrintf("Propulsion maximum speed is ZERO for unit %s\n", m_szName);
            speed = 30.0f;
        }
        largestSpeed = speed * c_fKnot;
    }
    m_fMaxRange = m_fCurMaxRange = largestRange;
    m_fMaxSpeed = m_fCurMaxSpeed = largestSpeed;
    // The fallback goes into slot 0 too, because FindNearestRangeSpeed stops at a zero speed and
    // would otherwise see an empty list.
    if (m_afRanges[0] == 0.0f)
        m_afRanges[0] = largestRange;
    if (m_afSpeeds[0] == 0.0f)
        m_afSpeeds[0] = largestSpeed;
    // A unit made without a projectile (not from an ammunition file) keeps
    // its figures for itself.
    if (m_pProjectile)
        m_pProjectile->m_aRange[SProjectile::RANGE_SURFACE] = largestRange;
    bool wakeless = false;
    unitFile.GetBool("PROPULSION", "Wakeless", &wakeless, false);
    if (wakeless)
        SetControlFlags(UNIT_CTRL_WAKELESS);
    return true;
}

bool WWIISUnitOrdnance::CreateManeuver(UProfile& unitFile)
{
    float fullTurn = 180.0f;
    unitFile.GetFloat("MANEUVER", "FullTurn", &fullTurn, 180.0f);
    // Checked before it is divided by. The default 180 s gives 1 degree (0.01745 rad) per second,
    // and 90 s gives twice that.
    if (!(fullTurn > 0.0f) || !std::isfinite(fullTurn)) {
        LogPrintf("%s: [MANEUVER] FullTurn %g is no time: 180 s taken\n", unitFile.GetFileName(), fullTurn);
        fullTurn = 180.0f;
    }
    // Half a circle in FullTurn seconds.
    m_fMaxYawRate = 180.0f / fullTurn * c_fDegree;
    return true;
}

// ---- In the world -----------------------------------------------------------------------

float WWIISUnitOrdnance::CheckCollision(SUnit* other)
{
    SProjectile* p = m_pProjectile;
    SObject* body = GetPhysicsObject();
    SObject* theirs = other ? other->GetPhysicsObject() : nullptr;
    // A null other unit ends here too, through its missing body.
    if (IsRemote() || !p || p->m_fTimeOfFlight < p->m_fArmingTime || p->IsFinished() || !body || !theirs)
        return 1000000.0f;
    const float worldStep = g_pWorld ? g_pWorld->GetTimeStep() : c_fBaseStep;
    // A body counts for at most one world step of travel, even when its own update interval is
    // longer.
    const float ownStep = std::fmin(body->GetUpdateInterval(), worldStep);
    const float theirStep = std::fmin(theirs->GetUpdateInterval(), worldStep);
    const float travel = body->GetSpeed() * ownStep + theirs->GetSpeed() * theirStep;
    // Adding the speeds assumes the bodies run straight at each other, the most the gap can close.
    // Radii 4 and 60 with 16 and 10 m/s over 0.05 s give a travel of 1.3 and a reach of 65.3, so
    // the squared distance is held against 4264.09.
    const float reach = body->GetRadius() + theirs->GetRadius() + travel;
    const float d2 = (body->GetWorldPosition() - theirs->GetWorldPosition()).LengthSquared();
    if (d2 < reach * reach) {
        // A travel of more than half the torpedo's radius in one step could carry it deep into or
        // past a hull between tests. With radius 4 the limit is 2, so a travel of 1.3 changes
        // nothing.
        if (travel > body->GetRadius() * 0.5f) {
            // Closing fast: both bodies step finely from now on, and under
            // time compression the player is asked to slow down.
            if (worldStep > c_fBaseStep)
                SWorld::SendToTopHandler(this, EVENT_COMPRESSION_TOO_HIGH, 0);
            for (SObject* b : { body, theirs }) {
                // The flag is set before the intervals are worked out again, so that they can take
                // it into account.
                b->SetFlags(OBJ_FLAG_CLOSE_ATTENTION);
                b->ComputeUpdateIntervals();
            }
        }
        body->CheckCollision(theirs);
    }
    return d2;
}

void WWIISUnitOrdnance::HandleEvent(void* sender, uint32_t id, intptr_t data)
{
    if (id == EVENT_OWN_HIT_NOTICE)
        return;
    if (id == EVENT_DESTROYED) {
        // Zero integrity also makes UpdateCondition return at once, so it does not post the
        // destruction again. The unit is not removed here; the posted event asks the world for
        // that.
        m_fIntegrity = 0.0f;
        SWorldEvent e;
        e.m_nKind = WORLD_EVENT_UNIT_LEAVES;
        e.m_pSubject = this;
        if (g_pWorld)
            g_pWorld->PostEvent(e);
        return;
    }
    // Names SUnit's handler directly, so any handling in WWIISUnit is passed over.
    SUnit::HandleEvent(sender, id, data);
}

void WWIISUnitOrdnance::UpdateCondition(float)
{
    if (IsRemote() || m_fIntegrity == 0.0f)
        return;
    // The share of the capacity left after both damages: 200 with 50 and 30 taken gives 0.6. A
    // unit without capacity gets 0 and is destroyed on its first update.
    float condition
        = m_fDamageCapacity > 0.0f ? (m_fDamageCapacity - m_fDamage - m_fDamage2) / m_fDamageCapacity : 0.0f;
    // Less than a thousandth counts as nothing left; the negated comparison sends negative results
    // and NaN the same way.
    if (!(condition >= 0.001f))
        condition = 0.0f;
    // Stored before the event is posted, so the early return above holds from then on and the
    // event goes out once.
    m_fIntegrity = condition;
    if (condition == 0.0f)
        PostEvent1003003();
}

void WWIISUnitOrdnance::OnSeaFloorContact()
{
    SObject* body = GetPhysicsObject();
    if (body) {
        body->SetFlags(OBJ_FLAG_GROUND_CONTACT);
        body->ClearFlags(OBJ_FLAG_FREE);
    }
    // Once finished, the torpedo is turned away by CheckCollision's IsFinished test and cannot
    // strike a unit as well.
    SProjectile* p = m_pProjectile;
    if (p)
        p->Finish();
    // Stays null without a projectile or weapon; the reports below then name no sender and no
    // detonation is posted.
    SUnit* launcher = p && p->GetWeapon() ? p->GetWeapon()->GetUnit() : nullptr;
    if (g_pWorld && body) {
        // Who hears the blast: word 1 says what went off; the side is unknown.
        int32_t record[5] = { 0, (int32_t)m_uType, -1, 0, 0 };
        const RVector3 at = body->GetWorldPosition();
        for (int i = 0; i < g_pWorld->GetUnitCount(); ++i) {
            SUnit* u = g_pWorld->GetUnit(i);
            SObject* theirs = u ? u->GetPhysicsObject() : nullptr;
            // Units without a body have no position to measure from, and other ordnance is not
            // told.
            if (!theirs || u == this || u->GetCategory() == UNIT_CAT_ORDNANCE)
                continue;
            // The record is a local array, so its address holds only until this method returns.
            if ((theirs->GetWorldPosition() - at).LengthSquared() < c_fSeaFloorReport2)
                u->SendToCommander(launcher, EVENT_UNEXPLAINED_BLAST, (intptr_t)record);
        }
    }
    if (SObjectBase* pb = p ? p->GetBody() : nullptr) {
        // It goes off on the bottom, or at the surface over shoal ground.
        pb->UpdateGroundInfo();
        const float ground = std::fmax(pb->GetGroundElevation(), 0.0f);
        if (pb->GetLocalPosition().y != ground)
            pb->SetHeight(ground);
    }
    // Comes after the height is settled, so the detonation is posted with the projectile's body in
    // its final place.
    if (launcher && p)
        launcher->PostDetonation(p);
}

// ---- State block ------------------------------------------------------------------------

int WWIISUnitOrdnance::Store(PFile* file)
{
    int n = WWIISUnit::Store(file);
    // Range before speed, slot by slot, then the gyro angle: Load reads in exactly this order, so
    // a change here must be made there as well.
    for (int i = 0; i < eMAX_RANGESPEEDS; ++i) {
        n += WriteBigEndian32(file, &m_afRanges[i]);
        n += WriteBigEndian32(file, &m_afSpeeds[i]);
    }
    n += WriteBigEndian32(file, &m_fMaxGyroAngle);
    return WriteStateSize(file, n);
}

int WWIISUnitOrdnance::Load(PFile* file)
{
    int n = WWIISUnit::Load(file);
    if (n < 0)
        return n;
    // Read into locals first and copied to the members only after the size word has passed, so a
    // damaged record leaves these figures as they were. The common unit's part has been loaded by
    // then.
    float ranges[eMAX_RANGESPEEDS] = {}, speeds[eMAX_RANGESPEEDS] = {};
    float gyro = 0.0f;
    const char* failed = nullptr;
    {
        UStateReadScope scope(file);
        for (int i = 0; i < eMAX_RANGESPEEDS; ++i) {
            n += ReadBigEndian(file, &ranges[i]);
            n += ReadBigEndian(file, &speeds[i]);
        }
        n += ReadBigEndian(file, &gyro);
        bool sound = IsFiniteNonNegative(gyro);
        for (int i = 0; i < eMAX_RANGESPEEDS; ++i)
            sound = sound && IsFiniteNonNegative(ranges[i]) && IsFiniteNonNegative(speeds[i]);
        // Raised only when reading itself went well, so an earlier fault keeps its own message.
        if (!scope.Failed() && !sound)
            STATE_READ_FAULT(file, "ordnance figure that is not a number");
        if (!scope.Failed())
            n = STATE_READ_SIZE(file, n);
        if (scope.Failed()) {
            LogPrintf("Damaged ordnance record %s: %s\n", m_szName, scope.GetError());
            failed = "damaged ordnance record";
        }
    }
    // This method's scope has ended by now, so Find can only meet an enclosing one; that reader is
    // told of the damage besides getting the -1.
    if (failed) {
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, failed);
        return -1;
    }
    for (int i = 0; i < eMAX_RANGESPEEDS; ++i) {
        m_afRanges[i] = ranges[i];
        m_afSpeeds[i] = speeds[i];
    }
    m_fMaxGyroAngle = gyro;
    return n;
}
