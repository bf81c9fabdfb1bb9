/*
 * Watches for units by eye and files what it sees in the unit's plot. Update gathers the time
 * since the last look, samples weather and sun, and passes each unit near enough to Sight. Sight
 * applies the horizon and terrain tests, asks ComputeSighting for a strength, trims the
 * identification bits to match and fills in the report. The dwell set by Update feeds both the
 * chance draws and the tracking time, so it must be set before any sighting. Hits reduce the share
 * of the watch that is fit, repair restores it, and the state block carries it.
 */
#include "systems/SSensorLookout.h"

#include "engine/PClock.h"
#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "systems/SLaunchData.h"
#include "systems/SPropulsion.h"
#include "systems/SWeapon.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

// One light function shared by all lookouts; while it is null, ComputeSighting starts from full
// light, 1.
SSensorLookout::LightLevelFn SSensorLookout::s_pLightLevel = nullptr;

namespace {

constexpr float c_fDegree = c_fSensorTwoPi / 360.0f;

// Daylight range of a surface target by the size classes of observer (row)
// and target (column).
const float c_aSurfaceRange[5][5] = {
    { 2000.0f, 4000.0f, 12000.0f, 16000.0f, 22000.0f },
    { 4000.0f, 6000.0f, 22000.0f, 26000.0f, 32000.0f },
    { 4000.0f, 8000.0f, 22000.0f, 26000.0f, 32000.0f },
    { 4000.0f, 10000.0f, 26000.0f, 30000.0f, 34000.0f },
    { 4000.0f, 10000.0f, 32000.0f, 34000.0f, 40000.0f },
};

// Chance per 180 s of seeing a periscope or snorkel, by sea state, slow and
// fast.
const float c_aPeriscopeSlow[5] = { 0.75f, 0.5f, 0.35f, 0.25f, 0.15f };
const float c_aPeriscopeFast[5] = { 0.95f, 0.65f, 0.45f, 0.3f, 0.2f };

double Now()
{
    return g_pWorld ? (double)g_pWorld->GetTime() : 0.0;
}

// A submerged hull counts as the smallest class whatever its size. The clamp keeps the result a
// valid row or column of the range table.
int SizeClass(SUnit* u, SObject* body)
{
    if (body && body->IsSubmerged())
        return 0;
    return std::max(0, std::min(4, (int)u->m_nSizeClass));
}

// A chance per 180 s turned into the chance over the dwell, drawn.
bool Draw(float chance, float x)
{
    // Compounding makes the odds independent of how often looks happen. A chance of 0.75 over a 60
    // s dwell (x = 1/3) gives p = 0.37, and three such looks together give 0.75 again.
    const float p = 1.0f - std::pow(std::max(0.0f, 1.0f - chance), x);
    return p * 32767.0f >= (float)GetRandom();
}

// Smoke needs a throttle above 0.8. A diesel-electric plant must also have at least one engine for
// which GetEngine answers true; other plants smoke on throttle alone.
bool MakesSmoke(SUnit* target)
{
    const SPropulsion* p = static_cast<const SPropulsion*>(target->GetPropulsion());
    if (!p || !(p->GetThrottle() > 0.8f))
        return false;
    if (p->GetType() != PROP_TYPE_DIESEL_ELECTRIC)
        return true;
    for (int i = 0; i < p->GetEngineCount(); ++i)
        if (p->GetEngine(i))
            return true;
    return false;
}

// Climbs to the topmost group, so a unit in a small section counts with its whole formation. A
// unit without a group gives 0.
int RootGroupSize(SUnit* u)
{
    SUnitGroup* g = u->GetGroup();
    if (!g)
        return 0;
    while (g->GetParent())
        g = g->GetParent();
    return g->GetUnitCount();
}

} // namespace

SSensorLookout::SSensorLookout()
{
    m_uType = SENSOR_TYPE_LOOKOUT;
    m_fMaxRange = 40000.0f;
}

SSensorLookout::SSensorLookout(SUnit* unit)
    : SSensor(SENSOR_TYPE_LOOKOUT, unit)
{
    m_fMaxRange = 40000.0f;
}

SSensorLookout::SSensorLookout(const SSensorLookout& source, SUnit* unit)
    : SSensor(source, unit)
    , m_fMaxRange2(source.m_fMaxRange2)
{
    // This field belongs to the base class, so the initialiser list above cannot name it.
    m_fRaiseFraction = source.m_fRaiseFraction;
}

bool SSensorLookout::Initialize(UProfile* profile)
{
    m_uFlags
        |= LOS | IDRange | IDBearing | IDElevation | IDCourse | IDSpeed | IDEnemy | IDType | IDUnit | IDDeath;
    SSensor::Initialize(profile);
    float range = 40000.0f;
    if (profile)
        profile->GetFloat("SENSOR", "MaxRange", &range, range);
    // A range that is negative or not finite is ignored and the earlier one stays. The cap equals
    // the bound LoadState checks, so a range set here passes when it is loaded again.
    if (std::isfinite(range) && range >= 0.0f) {
        range = std::min(range, c_fSensorRangeMax);
        m_fMaxRange = range;
        m_fMaxRange2 = range * range;
    }
    return true;
}

void SSensorLookout::Update(float)
{
    // Leaves before the clock is read, so m_dLastUpdate stays put for a remote unit.
    if (IsUnitRemote())
        return;
    const double now = Now();
    const float elapsed = (float)(now - m_dLastUpdate);
    m_dLastUpdate = now;
    m_fDwell = elapsed;
    m_fAccumulated += elapsed;
    if (!(m_uFlags & SYSTEM_FLAG_ON) || !(m_uFlags & SYSTEM_FLAG_OPERATIONAL) || !m_pUnit)
        return;
    SampleEnvironment();
    if (g_pEnviroMgr) {
        float azimuth = 0.0f;
        RVector3 direction;
        g_pEnviroMgr->GetLightInfo(m_fSunElevation, azimuth, direction);
    }
    // From here the dwell is all the time since the last completed look, not just since the last
    // call.
    m_fDwell = m_fAccumulated;
    SObject* body = m_pUnit->GetPhysicsObject();
    if (!body || !body->IsSubmerged() || SUnitGroup::IsUnitAtPeriscopeDepth(m_pUnit)) {
        // Nothing beyond both horizons is sighted (the first test of a
        // sighting), so the look goes only to the units within the own
        // horizon and the farthest any unit may have.
        const float reach = body && g_pWorld
            ? (m_pUnit->GetHorizonRange() + g_pWorld->GetUnitHorizonBound()) * 1.14f
            : std::numeric_limits<float>::infinity();
        const RVector3 at = body ? body->GetWorldPosition() : RVector3();
        if (g_pWorld)
            g_pWorld->ForEachUnitNear(at, reach, [this](SUnit* u) {
                SObject* b = u ? u->GetPhysicsObject() : nullptr;
                if (!u || u == m_pUnit || !b)
                    return;
                // Drops units more than 20 m below their own least submerged depth: with a depth
                // of 10 m, anything under -30 m.
                if (b->GetWorldPosition().y < -(20.0f + b->m_fMinSubmergedDepth))
                    return;
                // The contact is looked up once the target is found within sight.
                Sight(u, nullptr);
            });
    }
    // Cleared even when the observer was too deep to look, so time spent down there does not
    // lengthen the next dwell.
    m_fAccumulated = 0.0f;
}

SContact* SSensorLookout::FindContact(SUnit* target)
{
    SPlot* plot = GetPlot();
    return plot ? plot->FindContactForUnit(target) : nullptr;
}

void SSensorLookout::Sight(SUnit* target, SContact* contact)
{
    SObject* own = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    SObject* body = target ? target->GetPhysicsObject() : nullptr;
    if (!own || !body)
        return;
    uint32_t mask = GetIdentificationMask(target);
    float d2 = 0.0f;
    float bearing = 0.0f;
    MeasureTo(own->GetWorldPosition(), body->GetWorldPosition(), &d2, &bearing);
    // The observer's own unit skips every test and keeps this 1, which gives a full mask and zero
    // errors.
    float p = 1.0f;
    if (target != m_pUnit) {
        // Nothing beyond both horizons is seen whatever the light: the
        // cheap test first, before the terrain and the law.
        const float reach = (m_pUnit->GetHorizonRange() + target->GetHorizonRange()) * 1.14f;
        if (d2 > reach * reach)
            return;
        if (!HasLineOfSight(target, d2, bearing, 40000.0f, 5.0f))
            return;
        if (!contact)
            contact = FindContact(target);
        p = ComputeSighting(target, d2, contact);
        // Written so that a strength that is not a number is dropped as well; anything under 0.01
        // counts as unseen.
        if (!(p > 0.0f) || p < 0.01f)
            return;
        p = std::min(p, 1.0f);
        // A glimpse tells less than a clear view.
        if (p < 0.2f)
            mask &= ~0x4u;
        // The steps add up. At p = 0.3 this test and the two below clear 0x1b together, while 0x4
        // stays if it was granted.
        if (p < 0.4f)
            mask &= ~0x3u;
        if (p < 0.6f)
            mask &= ~0x8u;
        if (p < 0.8f)
            mask &= ~0x10u;
    } else if (!contact) {
        contact = FindContact(target);
    }
    // Once something is sighted, the report is at least as strong as the confidence, so a smaller
    // p shows only in the mask.
    const float strength = std::max(p, m_fConfidence);
    SPlot* plot = GetPlot();
    const int32_t ownId = m_pUnit->GetID();
    SContactReport* r = nullptr;
    if (contact) {
        // The same report is reused for each observer and sensor type, so that tracking time can
        // build up from look to look.
        r = contact->FindReport(ownId, SENSOR_TYPE_LOOKOUT);
        if (!r) {
            r = new SContactReport(contact, SENSOR_TYPE_LOOKOUT);
            contact->AppendReport(r);
        }
    } else if (plot) {
        r = plot->GetReport(target->GetID(), ownId, SENSOR_TYPE_LOOKOUT);
    }
    if (!r || !plot)
        return;
    const float distance = std::sqrt(d2);
    r->SetDetected(mask);
    r->m_fStrength = strength;
    r->m_fTrackingTime += m_fDwell;
    r->m_fHeightError = 0.0f;
    r->m_fBearingError = 1.0f - strength;
    // With strength 0.99 at 10000 m the range error is 100 m.
    r->m_fRangeError = distance * (1.0f - strength);
    r->m_targetPos = body->GetGeoPosition(false);
    r->m_observerPos = own->GetGeoPosition(false);
    r->m_nObserverId = ownId;
    r->m_nObserverSystem = m_uNumber;
    // Comes after all the fields are filled, since the plot works from the report as it stands
    // now.
    plot->ProcessReport(r);

    if (target == m_pUnit && g_pWorld) {
        SPlot* side = g_pWorld->GetAlignedPlot(m_pUnit->GetAlignment());
        // The unit's own position also goes to the plot of its side. When both are the same plot
        // this is skipped, or the dwell would be added twice.
        if (side && side != plot) {
            if (SContactReport* s = side->GetReport(target->GetID(), ownId, SENSOR_TYPE_LOOKOUT)) {
                s->SetDetected(mask);
                s->m_fStrength = strength;
                s->m_fTrackingTime += m_fDwell;
                s->m_fHeightError = s->m_fBearingError = s->m_fRangeError = 0.0f;
                s->m_targetPos = r->m_targetPos;
                s->m_observerPos = r->m_observerPos;
                s->m_nObserverId = ownId;
                s->m_nObserverSystem = m_uNumber;
                side->ProcessReport(s);
            }
        }
    }
    if (target->GetType() == UNIT_TYPE_TORPEDO && target->GetAlignment() != m_pUnit->GetAlignment()) {
        // The contact and the torpedo's heading, for the commander's evasion.
        struct
        {
            SContact* contact;
            float heading;
        } warning = { r->m_pContact, body->GetHeading(false) };
        // The warning lives on this stack frame, so its address is valid only until the call
        // returns.
        m_pUnit->SendToCommander(this, AI_MSG_TORPEDO_SIGHTED, (intptr_t)&warning);
    }
}

// Starts from a daylight range, scales it by light and visibility, adds a random spread, cuts it
// at the horizon and applies the bonuses. The strength then falls linearly with distance.
// Torpedoes and submerged targets must in addition win a chance draw. A result of 0 means unseen.
float SSensorLookout::ComputeSighting(SUnit* target, float d2, SContact*)
{
    SObject* own = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    SObject* body = target ? target->GetPhysicsObject() : nullptr;
    if (!own || !body || target->IsDestroyed())
        return 0.0f;
    const bool submerged = body->IsSubmerged();
    // Sea states above 4 hide submerged targets altogether, and the periscope tables end at 4.
    if (submerged && m_nSeaState > 4)
        return 0.0f;
    if (target->GetType() == UNIT_TYPE_TORPEDO && (target->GetControlFlags() & UNIT_CTRL_WAKELESS))
        return 0.0f;
    const float ownHeight = own->GetLocalPosition().y;
    const float targetHeight = body->GetLocalPosition().y;
    const bool airTarget = targetHeight > 30.0f;
    const bool airObserver = ownHeight > 30.0f;
    const int st = SizeClass(target, body);
    const int so = SizeClass(m_pUnit, own);
    const bool showing = SUnitGroup::IsUnitAtPeriscopeDepth(target) || target->IsSnorkelHeadUp();
    const float speed = body->GetSpeed();

    // The daylight range.
    float v = 0.0f;
    if (airTarget) {
        // Above 1850 m the size of an air target no longer matters; the horizon cuts this large
        // figure down later.
        v = targetHeight > 1850.0f ? 100000.0f : (st >= 3 ? 10000.0f : (st == 2 ? 6000.0f : 3000.0f));
    } else if (!airObserver) {
        if (submerged && !showing)
            return 0.0f;
        // An observer of class 2 sees a class 3 ship at 26000 m, but a periscope, class 0, at 4000
        // m.
        v = c_aSurfaceRange[so][st];
    } else if (!submerged) {
        v = st == 4 ? 50000.0f : (st == 3 ? 38000.0f : 28000.0f);
    } else if (showing || (ownHeight < 1850.0f && m_nSeaState <= 3 && speed > 4.4448f)) {
        // From the air, a boat that shows nothing is still seen at this range if the observer is
        // below 1850 m, the sea state is at most 3 and the boat moves faster than 4.4448. Failing
        // that, only an observer below 310 m has a chance.
        v = 6000.0f;
    } else {
        v = ownHeight < 310.0f ? 3000.0f : 0.0f;
    }
    if (!(v > 0.0f))
        return 0.0f;

    float fog = 0.0f;
    const float a = g_pEnviroMgr
        ? g_pEnviroMgr->GetVisibilityFactor(own->GetWorldPosition(), body->GetWorldPosition(), fog)
        : 1.0f;
    // The light at the target: twilight, fires and gun flashes, wakes seen
    // from the air.
    float l = s_pLightLevel ? s_pLightLevel(body->GetWorldPosition()) : 1.0f;
    // Twilight sets a floor that rises linearly from 0 with the sun at -30 degrees to 0.25 at the
    // horizon; at -6 degrees it is 0.2.
    if (l < 0.25f && m_fSunElevation > -30.0f * c_fDegree)
        l = std::max(l, (m_fSunElevation + 30.0f * c_fDegree) * 0.25f / (30.0f * c_fDegree));
    // A burning target is lit to at least 0.7, and that case is tested first because gunfire
    // raises the light only to 0.5.
    if (target->GetControlFlags() & UNIT_CTRL_FIRE)
        l = std::max(l, 0.7f);
    else if (!airTarget && target->HasFiredGunsRecently() && l < 0.5f)
        l = 0.5f;
    if (airObserver && !airTarget && speed > 1.6668f)
        l = std::max(l, 0.1f);

    float r = l * a * v;
    float spread = 7000.0f;
    if (airTarget)
        spread = 5000.0f;
    else if (airObserver)
        spread = 10000.0f;
    else if (so == 0 || st == 0)
        spread = 1000.0f;
    else if (st == 1)
        spread = 2000.0f;
    // The random factor runs from -1 to 1 and shrinks with poor light. With l = 0.5, a = 0.8 and v
    // = 26000 the range is 10400 m, give or take 2800 m at a spread of 7000.
    r += (1.0f - 2.0f * (float)GetRandom() / 32767.0f) * spread * l * a;
    const float horizon = (m_pUnit->GetHorizonRange() + target->GetHorizonRange()) * 1.14f;
    r = std::min(r, horizon);
    if (IsDivingAwash(target))
        r *= 0.8f;
    float r2 = r * r;
    // The spread can push the range to zero or below; leaving here keeps r2 usable as a divisor.
    if (!(r > 0.0f))
        return 0.0f;

    if (target->GetType() == UNIT_TYPE_TORPEDO) {
        if (d2 > r2)
            return 0.0f;
        const SLaunchData* launch = target->GetLaunchData();
        const SUnit* launcher = launch && launch->m_pWeapon ? launch->m_pWeapon->GetUnit() : nullptr;
        // Only a torpedo with another unit as its known launcher needs a draw; the observer's own,
        // or one without a launcher, is seen whenever it is in range.
        if (launcher && launcher != m_pUnit) {
            if (!Draw(GetTorpedoChance(l, std::sqrt(d2)), m_fDwell / 180.0f))
                return 0.0f;
        }
    } else if (!submerged) {
        if (g_pWorld && g_pWorld->IsWWII() && !airTarget && a > 0.75f && MakesSmoke(target))
            r *= 2.0f;
        // The window grows with the dwell, so a hit between two looks still counts at the next
        // one.
        if (g_pWorld && (float)Now() - target->m_fLastHitTime < 2.0f * m_fDwell)
            r *= 2.0f;
        if (airTarget && RootGroupSize(target) > 2)
            r *= 2.0f;
        // From the air a fast ship doubles the range and a slow one halves it; speeds from 2.778
        // to 11.112 leave it alone.
        if (airObserver && !airTarget) {
            if (speed > 11.112f)
                r *= 2.0f;
            else if (speed < 2.778f)
                r *= 0.5f;
        }
        // The doublings multiply each other and may pass the horizon, so the cut is made again and
        // the square renewed.
        r = std::min(r, horizon);
        r2 = r * r;
        if (d2 > r2)
            return 0.0f;
    } else {
        if (d2 > r2)
            return 0.0f;
        const float chance = GetPeriscopeChance(m_nSeaState, speed);
        if (chance < 1.0f) {
            float x = m_fDwell / 180.0f;
            // An aircraft gets more draws' worth of time the closer it is: ten times overhead,
            // 7.75 times at half the range and once at its edge.
            if (m_pUnit->GetCategory() == UNIT_CAT_AIRCRAFT)
                x *= 9.0f * (r2 - d2) / r2 + 1.0f;
            if (!Draw(chance, x))
                return 0.0f;
        }
    }
    // Every branch above has ensured d2 <= r2, so the result stays within 0..1; half the range
    // gives 0.5.
    return 1.0f - std::sqrt(d2 / r2);
}

float SSensorLookout::GetPeriscopeChance(int seaState, float speed)
{
    if (seaState > 4)
        return 0.0f;
    const int sea = std::max(0, seaState);
    return speed < 2.778f ? c_aPeriscopeSlow[sea] : c_aPeriscopeFast[sea];
}

// Light gives the base and nearness adds to it: light 0.3 at 150 m gives 0.15 + 0.5 = 0.65. Below
// 0.1 light and within 100 m the sum reaches 1.
float SSensorLookout::GetTorpedoChance(float light, float distance)
{
    float chance = light < 0.1f ? 0.25f : (light < 0.5f ? 0.15f : 0.2f);
    if (distance < 100.0f)
        chance += 0.75f;
    else if (distance < 200.0f)
        chance += 0.5f;
    else if (distance < 400.0f)
        chance += 0.25f;
    return chance;
}

// Other categories ignore the request. The posted state is kept in the unit's control flags, where
// IsWatchPosted reads it, and not in the sensor.
void SSensorLookout::SetWatchPosted(bool bPosted)
{
    if (m_pUnit && m_pUnit->GetCategory() == UNIT_CAT_SUBMARINE)
        m_pUnit->SetLookoutsUp(bPosted);
}

bool SSensorLookout::IsWatchPosted() const
{
    return m_pUnit && (m_pUnit->GetControlFlags() & UNIT_CTRL_LOOKOUTS_UP);
}

void SSensorLookout::ApplyHit(int area, int kind, int)
{
    if (!m_pUnit || m_pUnit->GetCategory() != UNIT_CAT_SUBMARINE)
        return;
    // A player scale of 0 spares the watch from any harm.
    if (g_pWorld && g_pWorld->GetPlayerScale(m_pUnit) == 0.0f)
        return;
    if (area != 0 && area != 3 && area != 15)
        return;
    // A step of 0.51 means two hits finish a full watch: 1, then 0.49, then 0. A collision does it
    // at once.
    m_fRaiseFraction = kind == DAMAGE_COLLISION ? 0.0f : std::max(0.0f, m_fRaiseFraction - 0.51f);
    SetWatchPosted(false);
}

void SSensorLookout::Repair(float dt)
{
    SSensor::Repair(dt);
    // Protects the division below; a watch that needs no crew therefore regains nothing here.
    if (m_uCrewNeeded == 0)
        return;
    m_fRaiseFraction
        = std::min(1.0f, m_fRaiseFraction + m_fRepairRate * (GetRepairCrew() / (float)m_uCrewNeeded) * dt);
}

int SSensorLookout::StoreState(PFile* file)
{
    int n = SSensor::StoreState(file);
    const float s = std::max(0.0f, std::min(1.0f, m_fRaiseFraction));
    n += WriteBigEndian32(file, &m_fMaxRange);
    // One byte is enough for the share: 0.49 is stored as 125 and loads as about 0.4902.
    n += WriteStateByte(file, (uint8_t)std::lround(s * 255.0f));
    return WriteStateSize(file, n);
}

int SSensorLookout::LoadState(PFile* file)
{
    int n = SSensor::LoadState(file);
    float range = 0.0f;
    uint8_t watch = 0;
    n += ReadBigEndian(file, &range);
    n += ReadStateByte(file, &watch);
    n = STATE_READ_SIZE(file, n);
    if (StateReadFailed(file))
        return n;
    if (!std::isfinite(range) || range < 0.0f || range > c_fSensorRangeMax) {
        STATE_READ_FAULT(file, "lookout range that cannot be");
        return n;
    }
    m_fMaxRange = range;
    // The square is not stored, so it has to be renewed together with the range.
    m_fMaxRange2 = range * range;
    m_fRaiseFraction = (float)watch / 255.0f;
    return n;
}
