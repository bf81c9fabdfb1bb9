// The weapon director: its weapons, the target it tracks or carries forward
// by dead reckoning, the quality of its solution and the salvos it spreads
// over its weapons.

#include "systems/SWeaponDirector.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SProjectile.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float c_fPi = 3.14159265f;
// The least time between the weapons of a gun salvo.
constexpr float c_fSalvoGap = 0.3f;
// A target carried forward this long with no salvo pending is given up.
constexpr float c_fDeadReckoningLimit = 300.0f;
// StepTracking looks up the unit's own report from this sensor to get a gun director's errors.
constexpr int32_t c_nLookoutSensor = 21;
constexpr uint32_t c_uGunDirector = 43;

// Maps a draw of 0 to 1 and a draw of 32767 to -1, giving a factor that scales an error to either
// side.
float UniformDraw()
{
    return 1.0f - 2.0f * (float)GetRandom() / 32767.0f;
}

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

} // namespace

SWeaponDirector::SWeaponDirector()
{
    m_uCategory = SYSTEM_CAT_DIRECTOR;
    InitState();
}

SWeaponDirector::SWeaponDirector(uint32_t type, SUnit* unit, int32_t number)
    : SSystem(SYSTEM_CAT_DIRECTOR, type, unit)
{
    // InitState leaves the director number alone, so the number can be set after it.
    InitState();
    m_nDirectorNumber = number;
}

SWeaponDirector::SWeaponDirector(const SWeaponDirector& source, SUnit* unit)
    : SSystem(source, unit)
{
    // Must come before the copying, since it resets nearly every field copied below, including the
    // freshly drawn aim errors.
    InitState();
    m_nDirectorNumber = source.m_nDirectorNumber;
    m_nSalvoRemaining = source.m_nSalvoRemaining;
    m_fTimeSinceSalvoShot = source.m_fTimeSinceSalvoShot;
    m_fSalvoInterval = source.m_fSalvoInterval;
    m_bSolutionChanged = source.m_bSolutionChanged;
    m_fTrackingTime = source.m_fTrackingTime;
    m_fSolutionTime = source.m_fSolutionTime;
    m_fElevationError = source.m_fElevationError;
    m_fBearingError = source.m_fBearingError;
    m_fTgtBearing = source.m_fTgtBearing;
    m_fTgtRange = source.m_fTgtRange;
    m_fTgtHeight = source.m_fTgtHeight;
    m_fTgtCourse = source.m_fTgtCourse;
    m_fTgtSpeed = source.m_fTgtSpeed;
    // Replaces the whole flag word, so the copy is on or off as its source was, although InitState
    // has just switched it off.
    m_uFlags = source.m_uFlags;
    if (!unit)
        return;
    // The source's pointers belong to another unit's systems, so each weapon is looked up by
    // number in the new unit. The category test makes the cast valid, and AddWeapon rebuilds the
    // weapon and gun counts.
    for (SWeapon* w : source.m_aWeapons) {
        SSystem* s = unit->FindSystem(w->GetNumber());
        if (s && s->GetCategory() == SYSTEM_CAT_WEAPON)
            AddWeapon(static_cast<SWeapon*>(s));
    }
    SPlot* plot = unit->GetPlot();
    // The target is set directly, as SetTargetContact would change the flags just copied. The
    // contact comes from the new unit's own plot and stays null if the source's contact has no
    // unit.
    if (plot && source.m_pTgtContact && source.m_pTgtContact->m_pUnit)
        m_pTgtContact = plot->FindContactForUnit(source.m_pTgtContact->m_pUnit);
}

SWeaponDirector::~SWeaponDirector() = default;

void SWeaponDirector::InitState()
{
    m_aWeapons.clear();
    m_nSalvoCursor = -1;
    m_nNumWeapons = 0;
    m_nGunCount = 0;
    m_nSalvoRemaining = 0;
    m_fTimeSinceSalvoShot = 0.0f;
    m_fSalvoInterval = 0.0f;
    m_bSolutionChanged = false;
    m_fTrackingTime = 0.0f;
    m_fSolutionTime = 5.0f;
    // Drawn once, up to 0.01 radians either way, and then kept. The error therefore shrinks
    // steadily as the solution improves instead of jittering.
    m_fElevationError = 0.01f * UniformDraw();
    m_fBearingError = 0.01f * UniformDraw();
    m_fTgtBearing = 0.0f;
    m_fTgtRange = 10000.0f;
    m_fTgtHeight = 0.0f;
    m_fTgtCourse = 0.0f;
    m_fTgtSpeed = 0.0f;
    m_pTgtContact = nullptr;
    m_aQueuedContacts.clear();
    ClearFlags(SYSTEM_FLAG_ON);
}

bool SWeaponDirector::Reset()
{
    if (m_pSubObject)
        m_pSubObject->SetMass(10.0f);
    static const char* const names[]
        = { "data_director1_bound", "data_director2_bound", "data_director3_bound" };
    // Numbers 1 to 3 pick the matching node name. Any other number passes null, which gives the
    // default box and position.
    BindModelNode(m_nDirectorNumber >= 1 && m_nDirectorNumber <= 3 ? names[m_nDirectorNumber - 1] : nullptr);
    const bool ok = SSystem::Reset();
    SetUpdateRate(1.0f);
    return ok;
}

bool SWeaponDirector::BindModelNode(const char* name)
{
    if (!m_pSubObject)
        return false;
    // These extents and the position below serve a director without a named node.
    const RVector3 e = BodyPoint(0.05f, 0.05f, 0.05f);
    float minX = -e.x, maxX = e.x, minY = -e.y, maxY = e.y, minZ = -e.z, maxZ = e.z;
    RVector3 position = BodyPoint(0.0f, 0.75f, 0.0f);
    bool found = true;
    if (name) {
        // Only the main director of a battleship is expected to have its node.
        const bool quiet = !(m_nDirectorNumber == 1 && m_pUnit && m_pUnit->GetType() == 0x405000);
        found = GetBoundsFromDataNode(position, minX, maxX, minY, maxY, minZ, maxZ, name, quiet);
        std::strncpy(m_pSubObject->m_szName, name, sizeof(m_pSubObject->m_szName) - 1);
        // strncpy leaves no terminator when the name fills the space, so the last byte is set by
        // hand.
        m_pSubObject->m_szName[sizeof(m_pSubObject->m_szName) - 1] = 0;
    }
    m_pSubObject->SetBoundingBox(minX, minY, minZ, maxX, maxY, maxZ);
    m_pSubObject->SetLocalPosition(position);
    m_pSubObject->SetOrientation(RVector3());
    return found;
}

// ---- Weapons ------------------------------------------------------------------------

void SWeaponDirector::AddWeapon(SWeapon* weapon)
{
    weapon->m_pDirector = this;
    weapon->SetFlags(WEAPON_FLAG_DIRECTED);
    // A weapon already listed must not be added again, or its guns would be counted twice and it
    // would get two turns in a salvo.
    if (std::find(m_aWeapons.begin(), m_aWeapons.end(), weapon) != m_aWeapons.end())
        return;
    m_aWeapons.push_back(weapon);
    m_nNumWeapons = (int32_t)m_aWeapons.size();
    m_nGunCount += weapon->GetNumGuns();
}

void SWeaponDirector::RemoveWeapon(SWeapon* weapon)
{
    weapon->ClearFlags(WEAPON_FLAG_DIRECTED);
    auto it = std::find(m_aWeapons.begin(), m_aWeapons.end(), weapon);
    if (it == m_aWeapons.end())
        return;
    // The index is taken before the erase, which makes the iterator invalid.
    const int index = (int)(it - m_aWeapons.begin());
    m_aWeapons.erase(it);
    m_nNumWeapons = (int32_t)m_aWeapons.size();
    m_nGunCount -= weapon->GetNumGuns();
    // Keeps the cursor on the same weapon after the list closes up: with the cursor at 3, removing
    // index 1 moves it to 2. If the weapon at the cursor itself goes, the next salvo starts from
    // the front.
    if (m_nSalvoCursor == index)
        m_nSalvoCursor = -1;
    else if (m_nSalvoCursor > index)
        --m_nSalvoCursor;
}

SWeapon* SWeaponDirector::FindReadyWeapon()
{
    for (SWeapon* w : m_aWeapons)
        if (w->CanFire(-1))
            return w;
    return nullptr;
}

// Adds up the loaded rounds of weapons able to fire, so rounds in a weapon that cannot fire now
// are left out.
int SWeaponDirector::CountReadyRounds()
{
    int sum = 0;
    for (SWeapon* w : m_aWeapons)
        if (w->CanFire(-1))
            sum += w->CountLoadedRounds(0);
    return sum;
}

// Takes the larger of the two ranges of the round in the weapon's current gun. A null weapon, an
// invalid gun index or an empty gun gives 0.
float SWeaponDirector::GetWeaponMaxRange(SWeapon* weapon) const
{
    if (!weapon)
        return 0.0f;
    const int gun = weapon->m_nCurrentTube;
    if (gun < 0 || gun >= weapon->GetNumGuns() || !weapon->m_aGunStateCells[(size_t)gun].m_pLoaded)
        return 0.0f;
    const SProjectile* p = weapon->m_aGunStateCells[(size_t)gun].m_pLoaded;
    return std::max(p->m_aRange[0], p->m_aRange[1]);
}

// Returns false and leaves both outputs untouched when there are no weapons. A weapon with an
// empty current gun counts as range 0, so ranges of 0 and 9000 give a span from 0 to 9000.
bool SWeaponDirector::GetRangeSpan(float* min, float* max) const
{
    if (m_aWeapons.empty())
        return false;
    float lo = 0.0f, hi = 0.0f;
    bool first = true;
    for (SWeapon* w : m_aWeapons) {
        const float r = GetWeaponMaxRange(w);
        // The first weapon sets both ends. Starting the minimum from 0 would hold it there.
        lo = first ? r : std::min(lo, r);
        hi = first ? r : std::max(hi, r);
        first = false;
    }
    *min = lo;
    *max = hi;
    return true;
}

void SWeaponDirector::StowWeapons()
{
    for (SWeapon* w : m_aWeapons) {
        // Centre less half range is the lower end of the elevation arc, but a mount that can
        // depress is stowed level: 0.5 less 0.7 gives 0.
        w->SetElevation(std::max(0.0f, w->m_fElevationCentre - w->m_fElevationHalfRange));
        w->SetTrain(w->m_fTrainCentre);
    }
}

// Looks along the present line of the first weapon able to fire, not along the target solution.
// Returns null without a plot, a ready weapon or a physics object.
ContactAimNode* SWeaponDirector::PredictHits(float tolerance)
{
    SPlot* plot = m_pUnit ? m_pUnit->GetPlot() : nullptr;
    SWeapon* w = FindReadyWeapon();
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!plot || !w || !body)
        return nullptr;
    const int gun = w->m_nCurrentTube;
    // Stays 0 if the current gun has no round loaded, and the search is still made.
    float speed = 0.0f;
    if (gun >= 0 && gun < w->GetNumGuns() && w->m_aGunStateCells[(size_t)gun].m_pLoaded)
        speed = w->m_aGunStateCells[(size_t)gun].m_pLoaded->m_fSpeed;
    // Train is relative to the hull, so the heading is added to get a compass bearing.
    return plot->FindContactsInLineOfFire(tolerance, body->GetGeoPosition(false),
        body->GetHeading(false) + w->GetTrain(), w->GetElevation(), speed, true, nullptr);
}

// ---- Target and solution ----------------------------------------------------------

float SWeaponDirector::GetSolutionQuality() const
{
    // Quality grows in a straight line with tracking time: 2 seconds of a 5 second solution time
    // give 0.4, and anything beyond 5 gives 1.
    if (m_fTrackingTime > m_fSolutionTime)
        return 1.0f;
    if (m_fTrackingTime > 0.0f)
        return m_fTrackingTime / m_fSolutionTime;
    return 0.0f;
}

float SWeaponDirector::GetElevationError() const
{
    // The director's fixed error is scaled by what the solution still lacks. At a quality of 0.4,
    // an error of 0.01 counts as 0.006.
    return (1.0f - GetSolutionQuality()) * m_fElevationError;
}

float SWeaponDirector::GetBearingError() const
{
    return (1.0f - GetSolutionQuality()) * m_fBearingError;
}

void SWeaponDirector::SetTargetContact(SContact* contact)
{
    // Dropping the old target switches dead reckoning on, so a caller that wants the new contact
    // measured must switch it off afterwards, as SetTarget does.
    if (contact != m_pTgtContact)
        DropTarget(nullptr);
    m_pTgtContact = contact;
    if (contact)
        SetFlags(SYSTEM_FLAG_ON);
    else
        ClearFlags(SYSTEM_FLAG_ON);
}

void SWeaponDirector::SetDeadReckoning(bool on)
{
    if (on)
        SetFlags(DIRECTOR_FLAG_DEAD_RECKONING);
    else
        ClearFlags(DIRECTOR_FLAG_DEAD_RECKONING);
}

void SWeaponDirector::SetTargetSolution(float bearing, float range, float height, float course, float speed)
{
    // The comparison is exact, so even the smallest difference counts as a change.
    if (bearing != m_fTgtBearing || range != m_fTgtRange || height != m_fTgtHeight || course != m_fTgtCourse
        || speed != m_fTgtSpeed)
        m_bSolutionChanged = true;
    m_fTgtBearing = bearing;
    m_fTgtRange = range;
    m_fTgtHeight = height;
    m_fTgtCourse = course;
    m_fTgtSpeed = speed;
}

bool SWeaponDirector::SetTarget(SContact* contact)
{
    // The order matters. Dead reckoning is cleared after the contact is set, and the step with
    // zero time then takes a first measurement at once, provided the director is operational.
    SetTargetContact(contact);
    SetDeadReckoning(false);
    m_fTrackingTime = 0.0f;
    TrackTarget(0.0f);
    return true;
}

// A null contact drops whatever target is held, while any other must match it. The last solution
// is kept, so it can be carried forward by dead reckoning if the director is switched on again, as
// OrderSalvo does.
bool SWeaponDirector::DropTarget(SContact* contact)
{
    if (!m_pTgtContact || (contact && contact != m_pTgtContact))
        return false;
    SetDeadReckoning(true);
    m_pTgtContact = nullptr;
    ClearFlags(SYSTEM_FLAG_ON);
    return true;
}

void SWeaponDirector::ClearTargets()
{
    // Ends when DropTarget reports that nothing was left to drop. Here that is the second call at
    // the latest.
    while (DropTarget(nullptr)) { }
}

void SWeaponDirector::SetManualSolution(float bearing, float range, float height, float course, float speed)
{
    // TrackTarget does nothing while the director is off, so it is switched on even though there
    // is no contact.
    SetFlags(SYSTEM_FLAG_ON);
    SetTargetSolution(bearing, range, height, course, speed);
    SetDeadReckoning(true);
    if (m_bSolutionChanged) {
        m_fTrackingTime = 0.0f;
        TrackTarget(0.0f);
    }
}

void SWeaponDirector::AddQueuedContact(SContact* contact)
{
    if (contact
        && std::find(m_aQueuedContacts.begin(), m_aQueuedContacts.end(), contact) == m_aQueuedContacts.end())
        m_aQueuedContacts.push_back(contact);
}

bool SWeaponDirector::RemoveQueuedContact(SContact* contact)
{
    if (m_aQueuedContacts.empty())
        return false;
    // A null contact takes the one at the front, which has waited longest.
    auto it = contact ? std::find(m_aQueuedContacts.begin(), m_aQueuedContacts.end(), contact)
                      : m_aQueuedContacts.begin();
    if (it == m_aQueuedContacts.end())
        return false;
    m_aQueuedContacts.erase(it);
    return true;
}

void SWeaponDirector::TrackTarget(float dt)
{
    // Both flags must be set, so a director that is damaged or switched off keeps its last
    // solution unchanged.
    if ((m_uFlags & (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON)) != (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON))
        return;
    StepTracking(dt);
}

void SWeaponDirector::StepTracking(float dt)
{
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!body)
        return;
    if (!(m_uFlags & DIRECTOR_FLAG_DEAD_RECKONING)) {
        if (!m_pTgtContact)
            return;
        SUnit* target = m_pTgtContact->m_pUnit;
        SObject* tb = target ? target->GetPhysicsObject() : nullptr;
        const bool vessel = target
            && (target->GetCategory() == UNIT_CAT_SHIP || target->GetCategory() == UNIT_CAT_SUBMARINE);
        // A gun director aims above the base height of a ship or submarine by 0.45 of this bounds
        // value: 10 raises the aim by 4.5. Other directors and targets get no offset.
        const float hullAim = (m_uType == c_uGunDirector && vessel && tb) ? 0.45f * tb->GetBounds()[4] : 0.0f;
        float bearing = 0.0f, bearingErr = 0.0f, range = 0.0f, rangeErr = 0.0f;
        float height = 0.0f, course = 0.0f, speed = 0.0f;
        // The contact's estimates are used unless the director has its radar flag, the contact is
        // a radar contact and the target's object exists. Only then are true positions read.
        if (!(m_uFlags & DIRECTOR_FLAG_RADAR) || !m_pTgtContact->IsRadarContact() || !tb) {
            float err = 0.0f, magnitude = 0.0f;
            m_pTgtContact->GetRangeAndBearing(
                &range, &rangeErr, &bearing, &bearingErr, body->GetGeoPosition(false));
            m_pTgtContact->GetHeight(&height, &magnitude);
            m_pTgtContact->GetCourse(&course, &err);
            m_pTgtContact->GetSpeed(&speed, &err);
            if (m_uType == c_uGunDirector) {
                height += hullAim;
                // A gun director relies on its own lookouts' errors rather than the contact's
                // general ones.
                if (const SContactReport* r = m_pTgtContact->FindReport(m_pUnit->GetID(), c_nLookoutSensor)) {
                    rangeErr = r->m_fRangeError;
                    bearingErr = r->m_fBearingError;
                } else {
                    // With no lookout report the error is as large as the range itself, so 4000
                    // may come out anywhere from 0 to 8000, and the bearing may be off by 45
                    // degrees.
                    rangeErr = range;
                    bearingErr = c_fPi * 0.25f;
                }
            }
            // New factors are drawn at each step, so the measured solution scatters around the
            // estimate.
            range += rangeErr * UniformDraw();
            bearing += bearingErr * UniformDraw();
        } else {
            const RVector3 d = tb->GetWorldPosition() - body->GetWorldPosition();
            // Height is left out, so the range is the distance over the water and the bearing
            // comes from the same flat offset.
            range = std::sqrt(d.x * d.x + d.z * d.z);
            bearing = GetVectorHeading(RVector3(d.x, 0.0f, d.z));
            height = tb->GetWorldPosition().y + hullAim;
            course = tb->GetHeading(false);
            speed = tb->GetSpeed();
        }
        SetTargetSolution(bearing, range, height, course, speed);
        return;
    }
    // With no time elapsed there is nothing to carry forward. This is what happens when
    // SetManualSolution asks for a step of zero.
    if (dt == 0.0f)
        return;
    // A salvo still in progress keeps the director on past the limit, since Update would otherwise
    // stop firing its remaining guns.
    if (m_fTrackingTime > c_fDeadReckoningLimit && m_nSalvoRemaining <= 0)
        ClearFlags(SYSTEM_FLAG_ON);
    // Carry the target forward along its own course from where it was.
    RVector3 dir;
    MakeHeadingVector(dir, m_fTgtBearing);
    RVector3 run;
    MakeHeadingVector(run, m_fTgtCourse);
    // The old position plus the distance run gives the new one: a target 1000 away moving straight
    // off at 10 for 2 seconds ends up 1020 away.
    const RVector3 offset = dir * m_fTgtRange + run * (m_fTgtSpeed * dt);
    const float range = std::sqrt(offset.x * offset.x + offset.z * offset.z);
    SetTargetSolution(
        GetVectorHeading(RVector3(offset.x, 0.0f, offset.z)), range, m_fTgtHeight, m_fTgtCourse, m_fTgtSpeed);
}

// ---- Salvos -------------------------------------------------------------------------------

bool SWeaponDirector::CanFire(int count)
{
    // A negative count asks whether any gun is ready, and a positive one whether that many are
    // ready across all weapons. A count of 0 is never met.
    int sum = 0;
    for (SWeapon* w : m_aWeapons) {
        if (!w->CanFire(-1))
            continue;
        sum += w->GetReadyGuns();
        if ((count < 0 && sum > 0) || (count > 0 && count <= sum))
            return true;
    }
    return false;
}

void SWeaponDirector::OrderSalvo(int count, float interval)
{
    // The interval is stored even when no gun is ready and the order is then ignored.
    m_fSalvoInterval = interval;
    int total = 0;
    for (SWeapon* w : m_aWeapons)
        if (w->CanFire(-1))
            total += w->GetReadyGuns();
    if (total <= 0)
        return;
    // The order is cut to the guns ready now. With 4 ready, both an order for 6 and a negative
    // count give 4.
    m_nSalvoRemaining = (count >= 0 && count <= total) ? count : total;
    SetFlags(SYSTEM_FLAG_ON);
}

void SWeaponDirector::ContinueSalvo(float minimumGap, const float* tubeValue)
{
    // Both waits must be strictly exceeded, so the longer of the two sets the pace of the salvo.
    if (m_nSalvoRemaining <= 0 || !(m_fTimeSinceSalvoShot > minimumGap)
        || !(m_fTimeSinceSalvoShot > m_fSalvoInterval))
        return;
    const int n = (int)m_aWeapons.size();
    if (n == 0)
        return;
    const int start = (m_nSalvoCursor >= 0 && m_nSalvoCursor < n) ? m_nSalvoCursor : 0;
    // Starts at the cursor and goes once round the list, passing over weapons that cannot fire. If
    // none can, the salvo stays pending for a later update.
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        SWeapon* w = m_aWeapons[(size_t)i];
        if (!w->CanFire(-1))
            continue;
        // The last weapon may fire only some of its guns: five ordered from three weapons with two
        // guns each go out as 2, 2 and 1.
        const int guns = std::min(w->GetReadyGuns(), (int)m_nSalvoRemaining);
        if (tubeValue)
            w->SetTubeValue(*tubeValue);
        w->FireSalvo(guns, 0.0f);
        m_nSalvoRemaining -= guns;
        // The wait restarts only while guns remain to be fired. After the last weapon the time
        // runs on from the shot before it.
        if (m_nSalvoRemaining > 0)
            m_fTimeSinceSalvoShot = 0.0f;
        // The next salvo also starts here, so the weapons share the firing evenly. The return
        // limits each call to one weapon.
        m_nSalvoCursor = (i + 1) % n;
        return;
    }
}

void SWeaponDirector::Update(float)
{
    if ((m_uFlags & (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON)) != (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON))
        return;
    const double now = Now();
    // Elapsed time comes from the world clock and the last update, not from the unused argument.
    const float dt = (float)(now - m_dLastUpdate);
    m_dLastUpdate = now;
    m_fTimeSinceSalvoShot += dt;
    m_fTrackingTime += dt;
    // Time is added first so the salvo's wait includes this update. The weapon fires before the
    // target solution is moved on.
    ContinueSalvo(c_fSalvoGap, nullptr);
    TrackTarget(dt);
}
