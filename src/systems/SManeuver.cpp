/*
 * Turns steering orders into a steering torque on the unit's physics body and wears the steering
 * gear down. Orders come in through SetControlOrder, which applies them at once with a step of
 * zero time; Update repeats the step with the world time that has passed. A step scales the
 * orders, limits or jams them by condition, weakens or reverses them by forward speed, and then
 * writes the torque. Control 0 is yaw, 1 pitch and 2 roll, in the orders, the rates and the saved
 * state alike. The derived classes mainly set the type number, the number of controls and the
 * default rates.
 */
#include "systems/SManeuver.h"

#include "engine/PClock.h"
#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float c_fDegToRad = 3.141593f / 180.0f;

// Rounded, not truncated: a word read back and saved again must come out the
// same, or every save of a game would wear the orders and the jam timer down.
int16_t Signed16(float x, float scale)
{
    // Values beyond the scale saturate and non-finite ones become 0. A jam timer of 180 on a scale
    // of 1800 becomes 3277, reads back as 180.02 and gives 3277 again.
    const float v = std::isfinite(x) ? std::clamp(x / scale, -1.0f, 1.0f) : 0.0f;
    return (int16_t)std::lround(v * 32767.0f);
}

} // namespace

SManeuver::SManeuver()
{
    m_uCategory = SYSTEM_CAT_MANEUVER;
    // At full deflection the stress climbs from 0 to 1 in 18000 seconds, which is five hours.
    m_fStressRate = 1.0f / 18000.0f;
}

SManeuver::SManeuver(uint32_t type, SUnit* unit)
    : SSystem(SYSTEM_CAT_MANEUVER, type, unit)
{
    m_fStressRate = 1.0f / 18000.0f;
}

SManeuver::SManeuver(const SManeuver& source, SUnit* unit)
    : SSystem(source, unit)
    , m_nNumControls(source.m_nNumControls)
    , m_fJamValue(source.m_fJamValue)
    , m_fJamTimer(source.m_fJamTimer)
{
    for (int i = 0; i < c_nMaxControls; ++i) {
        m_aControlOrder[i] = source.m_aControlOrder[i];
        m_aControlScale[i] = source.m_aControlScale[i];
        m_aControlRate[i] = source.m_aControlRate[i];
    }
}

// Takes degrees per second and keeps radians per second. LoadDefinition falls back on these values
// for keys the profile lacks, so they have to be set before it runs.
void SManeuver::SetDefaultRates(float yaw, float pitch, float roll)
{
    m_aControlRate[0] = yaw * c_fDegToRad;
    m_aControlRate[1] = pitch * c_fDegToRad;
    m_aControlRate[2] = roll * c_fDegToRad;
}

bool SManeuver::LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile)
{
    SSystem::LoadDefinition(unitProfile, section, systemProfile);
    if (m_pSubObject)
        m_pSubObject->SetMass(10.0f);
    // Whether the model node was bound is what this method reports; the result of the base class
    // is not passed on.
    const bool bound = BindModelNode("Maneuver??");
    SetUpdateRate(0.1f);
    const char* keys[3] = { "YawRate", "PitchRate", "RollRate" };
    for (int i = 0; i < 3; ++i) {
        const float current = m_aControlRate[i] / c_fDegToRad;
        float degrees = current;
        if (unitProfile)
            unitProfile->GetFloat("MANEUVER", keys[i], &degrees, current);
        // A text that parses to infinity or no number must not reach the torque limits, so the
        // rate held before is kept.
        if (!std::isfinite(degrees))
            degrees = current;
        m_aControlRate[i] = degrees * c_fDegToRad;
    }
    // The unit holds its own copy of the yaw limit, so code that changes control rate 0 has to
    // refresh it, as ReadFullTurn does.
    if (m_pUnit)
        m_pUnit->m_fMaxYawRate = m_aControlRate[0];
    return bound;
}

void SManeuver::ReadFullTurn(UProfile* unitProfile)
{
    float seconds = 180.0f;
    if (!unitProfile || !unitProfile->GetFloat("MANEUVER", "FullTurn", &seconds, 180.0f))
        return;
    // A turn of no time (or a text that is no number) keeps the yaw rate.
    if (!std::isfinite(seconds) || !(seconds > 0.0f))
        return;
    // The time is taken for 180 degrees of turn: 360 seconds give 0.5 degrees per second.
    m_aControlRate[0] = 180.0f / seconds * c_fDegToRad;
    if (m_pUnit)
        m_pUnit->m_fMaxYawRate = m_aControlRate[0];
}

bool SManeuver::BindModelNode(const char* name)
{
    // Without a model the rudder and planes sit toward the stern.
    return BindToBoundsNode(name, "data_rudder_bound", BodyPoint(0.0f, 0.0f, -0.75f));
}

bool SManeuver::IsGenericSubmarine() const
{
    return m_pUnit && m_pUnit->GetType() == UNIT_CAT_SUBMARINE;
}

// While a submarine's planes are jammed, control 1 reports the stuck deflection instead of the
// order, which stays stored and takes effect again afterwards. An index outside the system's
// controls gives 0.
float SManeuver::GetControlOrder(int control) const
{
    if (control == 1 && m_fJamTimer > 0.0f && IsGenericSubmarine())
        return m_fJamValue;
    return (control >= 0 && control < m_nNumControls) ? m_aControlOrder[control] : 0.0f;
}

bool SManeuver::SetControlOrder(int control, float deflection)
{
    if ((m_uFlags & (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON)) != (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON)
        || control < 0 || control >= m_nNumControls)
        return false;
    m_aControlOrder[control] = deflection;
    // Zero time puts the new torque on the body right away without advancing the jam timer, the
    // stress or the chance of a breakdown.
    Step(0.0f);
    return true;
}

bool SManeuver::InPlayerTree() const
{
    SUnitGroup* group = m_pUnit ? m_pUnit->GetGroup() : nullptr;
    // The player flag is looked up on the topmost group, so units in nested subgroups count as
    // well.
    SUnitGroup* top = group ? group->GetTopGroup() : nullptr;
    return top && (top->GetFlags() & GROUP_FLAG_PLAYER);
}

float SManeuver::Severity() const
{
    // Draws from 0 to 32767 give a loss between 0.5925 and 0.1975, on average 0.395 of full
    // condition.
    return 0.395f * (1.5f - (float)GetRandom() / 32767.0f);
}

void SManeuver::Update(float)
{
    const double now = g_pWorld ? (double)g_pWorld->GetTime() : 0.0;
    // The step length comes from the world clock, not from the argument. The subtraction is done
    // in double because a float loses fractions of a second late in a long game.
    const float dt = (float)(now - m_dLastUpdate);
    SSystem::Update(dt);
    if ((m_uFlags & (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON)) == (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON))
        Step(dt);
}

void SManeuver::Step(float dt)
{
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!body)
        return;
    RVector3 forward;
    body->GetForwardVector(forward, false);
    // Speed along the bow, negative when going astern; sideways drift does not count.
    const float u = forward.Dot(body->m_vVelocity);
    const bool realSailing = g_pWorld && g_pWorld->IsFeatureEnabled(m_pUnit, WORLD_FEATURE_REAL_SAILING);
    // A ship at rest does not turn.
    if (std::fabs(u) < 0.25f && !(body->GetFlags() & OBJ_FLAG_NO_ASTERN_REVERSAL) && realSailing) {
        // The torque stays on the body between steps, so it has to be cleared here or the ship
        // would go on turning with the last one. Returning also holds the jam timer and the stress
        // where they are.
        body->m_vSteeringTorque = RVector3();
        return;
    }
    float c[3] = { 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < 3 && i < m_nNumControls; ++i) {
        c[i] = m_aControlScale[i] * m_aControlOrder[i];
        if (m_fCondition < 1.0f) {
            if (i == 0) {
                // A damaged rudder does not go hard over.
                const float lim = m_fCondition * m_aControlScale[0];
                // With a condition of 0.6 and a scale of 1, an order of 0.9 is cut to 0.6 while
                // 0.5 passes unchanged. The absolute value keeps the clamp bounds in order when
                // the scale is negative.
                c[0] = std::clamp(c[0], -std::fabs(lim), std::fabs(lim));
            } else if (i == 1 && IsGenericSubmarine()) {
                // Damaged diving planes may stick for three minutes at a time.
                if (m_fJamTimer > 0.0f) {
                    // One timer serves two phases: above zero it counts a jam down, at or below
                    // zero it counts up to the next roll. Setting it to -180 when a jam ends gives
                    // at least three minutes of free planes.
                    m_fJamTimer -= dt;
                    if (m_fJamTimer <= 0.0f)
                        m_fJamTimer = -180.0f;
                    else
                        c[1] = m_fJamValue * m_aControlScale[1];
                } else {
                    m_fJamTimer += dt;
                    if (m_fJamTimer > 0.0f) {
                        // One chance in a hundred per point of 0.2 lost; the
                        // tolerance keeps 1 - 0.8 from rounding a chance away.
                        const float x = (1.0f - m_fCondition) * 5.0f + 1e-4f;
                        const int roll = GetRandom() % 100 + 1;
                        if ((float)roll > x) {
                            m_fJamTimer = -180.0f;
                        } else {
                            // The planes stick slightly up or down with even odds. The value is
                            // taken before scaling, like an order, and takes hold from the next
                            // step.
                            m_fJamValue = (GetRandom() % 10 + 1) <= 5 ? -0.1f : 0.1f;
                            m_fJamTimer = 180.0f;
                        }
                    }
                }
            }
        }
        if (i == 0 && realSailing) {
            const float slow = 0.7f * m_pUnit->m_fMaxSpeed;
            // With a top speed of 10 the limit is 7, so at 3.5 the rudder has half its effect. A
            // top speed of 0 never enters the branch, which avoids dividing by zero.
            if (std::fabs(u) < slow)
                c[0] *= std::fabs(u) / slow;
        }
        // Going astern the water meets the surfaces from behind, so their effect turns round.
        if (u < 0.0f)
            c[i] = -c[i];
    }
    // The body takes its torque by axis, pitch about x, yaw about y and roll about z, hence the
    // swapped first two controls.
    body->m_vSteeringTorque = RVector3(c[1], c[0], c[2]);

    // Breakdowns of a rudder worked hard, in the player's group only.
    if (!g_pWorld || m_pUnit->IsRemote() || !(dt > 0.0f)
        || !g_pWorld->IsFeatureEnabled(m_pUnit, WORLD_FEATURE_VULNERABILITY) || !InPlayerTree())
        return;
    const float order = std::fabs(m_aControlOrder[0]);
    // An hour at an order of 0.9 adds 3600 / 18000 * 0.9 = 0.18. At 0.75 or less the stress falls
    // at the full rate, whatever the order.
    if (order > 0.75f)
        m_fStress += dt * m_fStressRate * order;
    else
        m_fStress -= dt * m_fStressRate;
    m_fStress = std::clamp(m_fStress, 0.0f, 1.0f);
    if (m_fStress > 0.001f) {
        // The chance of getting through this step unharmed. Taking the power of the time makes the
        // risk independent of step length: a steady stress of 0.18 means an 18 percent chance of a
        // breakdown per half hour, however it is divided.
        const float q = std::pow(1.0f - m_fStress, dt / 1800.0f);
        if ((float)GetRandom() < (1.0f - q) * 32767.0f)
            ApplyHit(7, 0, 0);
    }
}

void SManeuver::ApplyHit(int area, int, int)
{
    // A player scale of exactly 0 makes the unit immune, to hits as well as to the breakdowns that
    // Step reports as area 7.
    if (g_pWorld && m_pUnit && g_pWorld->GetPlayerScale(m_pUnit) == 0.0f)
        return;
    if (area == 0 || area == 7)
        SetCondition(m_fCondition - Severity());
}

void SManeuver::Repair(float dt)
{
    // Stands before the early return so that fire is handled even when the gear is undamaged or
    // needs no crew.
    UpdateFire(dt);
    if (!m_pUnit || !(m_fCondition < 1.0f) || m_uCrewNeeded == 0)
        return;
    // Half the needed crew repairs at half the rate; the check above keeps a crew need of zero
    // from dividing.
    SetCondition(m_fCondition + m_fRepairRate * GetRepairCrew() / (float)m_uCrewNeeded * dt);
}

// Load must read the same fields in the same order and widths: the count, an order and a rate per
// control, then the jam value and timer. Orders beyond 1 either way are saved as 1, while rates
// keep their full precision.
int SManeuver::Store(PFile* file)
{
    int n = SSystem::Store(file);
    const int count = std::clamp((int)m_nNumControls, 0, c_nMaxControls);
    n += WriteStateByte(file, (uint8_t)count);
    for (int i = 0; i < count; ++i) {
        const int16_t order = Signed16(m_aControlOrder[i], 1.0f);
        n += WriteBigEndian16(file, &order);
        n += WriteBigEndian32(file, &m_aControlRate[i]);
    }
    const int16_t jam = Signed16(m_fJamValue, 1.0f);
    n += WriteBigEndian16(file, &jam);
    const int16_t timer = Signed16(m_fJamTimer, 1800.0f);
    n += WriteBigEndian16(file, &timer);
    return WriteStateSize(file, n);
}

int SManeuver::Load(PFile* file)
{
    int n = SSystem::Load(file);
    uint8_t count = 0;
    n += ReadStateByte(file, &count);
    // The count comes from the file and drives writes into fixed arrays, so one that is too large
    // is reported and no controls are read.
    if (count > c_nMaxControls) {
        STATE_READ_FAULT(file, "more controls than a manoeuvre system has");
        count = 0;
    }
    m_nNumControls = count;
    for (int i = 0; i < count; ++i) {
        int16_t order = 0;
        n += ReadBigEndian16(file, &order);
        m_aControlOrder[i] = (float)order / 32767.0f;
        n += ReadBigEndian(file, &m_aControlRate[i]);
        if (!std::isfinite(m_aControlRate[i])) {
            STATE_READ_FAULT(file, "control rate is not a number");
            m_aControlRate[i] = 0.0f;
        }
    }
    int16_t w = 0;
    n += ReadBigEndian16(file, &w);
    m_fJamValue = (float)w / 32767.0f;
    n += ReadBigEndian16(file, &w);
    m_fJamTimer = (float)w / 32767.0f * 1800.0f;
    return STATE_READ_SIZE(file, n);
}

// ---- Rudder and flight controls -------------------------------------------------------

SManSeaRudder::SManSeaRudder()
{
    m_uType = 16;
    // With one control, the loop in Step leaves pitch and roll at zero torque.
    m_nNumControls = 1;
    SetDefaultRates(1.0f, 0.0f, 0.0f);
}

SManSeaRudder::SManSeaRudder(SUnit* unit)
    : SManeuver(16, unit)
{
    m_nNumControls = 1;
    SetDefaultRates(1.0f, 0.0f, 0.0f);
}

SManSeaRudder::SManSeaRudder(const SManSeaRudder& source, SUnit* unit)
    : SManeuver(source, unit)
{
}

bool SManSeaRudder::LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile)
{
    const bool result = SManeuver::LoadDefinition(unitProfile, section, systemProfile);
    ReadFullTurn(unitProfile);
    return result;
}

int SManSeaRudder::Store(PFile* file)
{
    // Adds a size of its own around the one the base class wrote; Load checks the two in the same
    // nesting, so neither side can drop its call alone.
    return WriteStateSize(file, SManeuver::Store(file));
}

int SManSeaRudder::Load(PFile* file)
{
    return STATE_READ_SIZE(file, SManeuver::Load(file));
}

SManFlightModel::SManFlightModel()
{
    m_uType = 18;
    m_nNumControls = 3;
    SetDefaultRates(10.0f, 10.0f, 10.0f);
}

SManFlightModel::SManFlightModel(SUnit* unit)
    : SManeuver(18, unit)
{
    m_nNumControls = 3;
    SetDefaultRates(10.0f, 10.0f, 10.0f);
}

SManFlightModel::SManFlightModel(const SManFlightModel& source, SUnit* unit)
    : SManeuver(source, unit)
{
}

bool SManFlightModel::LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile)
{
    // FullTurn is not read here, so an aircraft's yaw rate comes from YawRate or the default of 10
    // degrees per second.
    return SManeuver::LoadDefinition(unitProfile, section, systemProfile);
}

int SManFlightModel::Store(PFile* file)
{
    return WriteStateSize(file, SManeuver::Store(file));
}

int SManFlightModel::Load(PFile* file)
{
    return STATE_READ_SIZE(file, SManeuver::Load(file));
}
