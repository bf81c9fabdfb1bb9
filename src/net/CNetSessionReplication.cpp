// Unit state replication: every machine sends the state of the units it
// simulates when it changed by more than a threshold or has not gone out for
// a while, and moves its copies of the others' units to what they send.

#include "net/CNetSession.h"
#include "net/NetShipEffects.h"

#include "scene/RShipObject.h"
#include "systems/SCompartment.h"
#include "systems/SObjectShip.h"
#include "systems/SPropulsion.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitChains.h"
#include "world/SWorld.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Milliseconds after which SendState repeats position, velocity or orientation even when none of
// the steps below has been passed. Each of the three keeps its own tick, so their repeats need not
// fall together.
constexpr uint32_t c_nRefreshMs = 4000;
// Pace of the comparison in SendFullState. Its values are looked at only when this time is up, so
// a change there can wait up to five seconds before it goes out.
constexpr uint32_t c_nFullStateMs = 5000;
constexpr double c_dPositionStep = 0.00009;
constexpr double c_dHeightStep = 1.0;
constexpr float c_fSpeedStep = 0.5556f;
constexpr float c_fClimbStep = 0.1f;
constexpr float c_fAngleStep = 0.017f;
// In units of TurnFraction, where 32767 is the maximum rate: 500 is about 1.5 percent of full
// turn.
constexpr int c_nTurnFractionStep = 500;
// A surfaced boat rides its own waves: a height this close to what it
// receives stays its own.
constexpr double c_dSurfacedHeightSlack = 2.0;
// Speeds that map to a throttle of this size or less are taken as stopped when ReadUnitState
// derives a copy's throttle from its velocity.
constexpr float c_fThrottleDeadBand = 0.175f;
// Bit in the physics body's flags that is enough on its own for CheckLoss to report a destroyed
// ship or submarine as sunk.
constexpr uint32_t c_uGoingDown = 0x400000;

// The state byte of a boat is its quiet running.
uint8_t StateByte(const SUnit* unit)
{
    return unit->m_bQuietRunning ? 1 : 0;
}

// These numbers travel in the messages, so sender and receiver must agree on them. STATE_ and
// FULL_ values both start at 0 and are told apart by the message type before them. The readers
// reject kinds above STATE_ORIENTATION and FULL_SMOKE, so a new last value needs those checks
// moved too.
enum : uint32_t {
    STATE_POSITION = 0,
    STATE_VELOCITY = 1,
    STATE_ORIENTATION = 2,
    FULL_FLAGS = 0,
    FULL_COMPARTMENTS = 1,
    FULL_PROPULSION = 2,
    FULL_FLOODING = 3,
    FULL_HELD_DEPTH = 4,
    FULL_INTEGRITY = 5,
    FULL_FIRES = 6,
    FULL_STATE_BYTE = 7,
    FULL_THROTTLE = 8,
    FULL_SMOKE = 9,
};

bool IsVessel(const SUnit* unit)
{
    return unit->GetCategory() == UNIT_CAT_SHIP || unit->GetCategory() == UNIT_CAT_SUBMARINE;
}

// The unsigned subtraction stays right when the millisecond counter wraps: tick 0xFFFFFFF0 and now
// 0x10 give 32. A tick equal to now counts as due as well.
bool Due(uint32_t now, uint32_t tick, uint32_t interval)
{
    const uint32_t dt = now - tick;
    return dt == 0 || dt >= interval;
}

// The turn rate as a signed share of the maximum, 32767 = full to starboard.
int16_t TurnFraction(const SUnit* unit, SObject* body)
{
    const float max = unit->m_fMaxYawRate;
    if (max == 0.0f)
        return 0;
    const float rate = body->GetAngularVelocity(false).y;
    // With a maximum of 0.04, a rate of 0.01 gives 8191.75 and rounds to 8192. ReadUnitState
    // divides by 32767 and multiplies by the unit's maximum again, so both machines need the same
    // m_fMaxYawRate.
    float s = std::round(rate / max * 32767.0f);
    if (!std::isfinite(s))
        return 0;
    // A body can turn faster than its nominal maximum. Clamping keeps the cast to int16_t in range
    // and the scale the same on both sides.
    if (s > 32767.0f)
        s = 32767.0f;
    if (s < -32767.0f)
        s = -32767.0f;
    return static_cast<int16_t>(s);
}

float FloodValue(SObject* body)
{
    auto* ship = dynamic_cast<SObjectShip*>(body);
    return ship != nullptr ? ship->GetFloodMass() : 0.0f;
}

// The water and ballast a vessel's hull carries together.
float LoadAboard(SObject* body)
{
    auto* ship = dynamic_cast<SObjectShip*>(body);
    return ship != nullptr ? ship->GetFloodMass() + ship->GetBallastMass() : 0.0f;
}

// The position in the chain is the only identity a compartment has in the messages and in
// m_CompartmentValues. Both machines must therefore hold a unit's compartments in the same order.
void CollectCompartments(const SUnit* unit, std::vector<SCompartment*>* out)
{
    ForEachInChain<SCompartment>(unit->GetFirstCompartment(), [out](SCompartment* c) { out->push_back(c); });
}

} // namespace

// Looks up without creating. A unit that has no entry is passed over by Update and refused by
// ReadUnitState, so CreateState has to run before a unit takes part in either.
SNetUnitState* CNetSession::FindState(const SUnit* unit)
{
    if (unit == nullptr)
        return nullptr;
    const auto it = m_States.find(unit->GetID());
    return it != m_States.end() ? &it->second : nullptr;
}

// Calling this again for a unit that already has an entry resets it to defaults, which drops what
// was last sent or received.
SNetUnitState* CNetSession::CreateState(SUnit* unit)
{
    if (unit == nullptr)
        return nullptr;
    SNetUnitState& state = m_States[unit->GetID()];
    state = SNetUnitState();
    return &state;
}

// Makes this machine the one that simulates the unit. The fresh entry must exist before Snapshot,
// which does nothing without one, and Snapshot sets the values that later changes are measured
// against. Unlike the two calls it makes, this method needs a unit that is not null.
void CNetSession::TakeOver(SUnit* unit)
{
    CreateState(unit);
    Snapshot(unit);
    unit->ClearControlFlags(UNIT_CTRL_REMOTE);
}

// Records the present values as if they had just been sent, so SendFullState reports only what
// changes from here on. Last position, velocity and angles are not touched and stay as CreateState
// left them.
void CNetSession::Snapshot(SUnit* unit)
{
    SNetUnitState* state = FindState(unit);
    SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
    if (state == nullptr || body == nullptr)
        return;
    state->m_nTurnFraction = TurnFraction(unit, body);
    // Control flag bits 20 to 25 land in bits 4 to 9 of the word: 0x00300000 becomes 0x0030.
    // SendFullState must use the same shift and mask, or the comparison there would see a change
    // that never happened.
    state->m_nFlagBits = static_cast<uint16_t>((unit->GetControlFlags() >> 16) & 0x3F0);
    std::vector<SCompartment*> compartments;
    CollectCompartments(unit, &compartments);
    state->m_CompartmentValues.clear();
    for (size_t i = 0; i < compartments.size(); ++i)
        state->m_CompartmentValues[static_cast<int>(i)] = compartments[i]->GetWater();
    state->m_fFloodValue = FloodValue(body);
    state->m_fHeldDepth = body->m_fHeldDepth;
    state->m_fLastIntegrity = unit->m_fIntegrity;
    state->m_PropulsionValues[0] = unit->GetThrottle();
    state->m_PropulsionValues[1] = 0.0f;
    state->m_nPropulsionWord = 0;
    if (const RShipObject* ship = NetShipModel(body))
        NetReadFires(ship, state->m_abFires);
    state->m_nLastStateByte = StateByte(unit);
    // Starts the full state interval now, since the values just recorded need no comparison yet.
    state->m_nFullStateTick = Now();
}

// One pass of sending. The host's layer depth and clock come first, then each machine goes through
// the units it simulates itself; ordnance and remote copies are left out.
void CNetSession::Update()
{
    SWorld* world = GetWorld();
    if (world == nullptr)
        return;
    const uint32_t now = Now();
    if (m_bIsHost && !m_bLayerDepthSent) {
        m_Message.Reset();
        m_Message.WriteU32(NETMSG_LAYER_DEPTH);
        m_Message.WriteF32(world->m_fThermalLayerDepth);
        // The result of Send decides whether this is done, so a failed send is tried again on the
        // next pass.
        m_bLayerDepthSent = Send(m_Message, 0, true, false, false, 0, 2);
    }
    if (m_bIsHost && now - m_nLastClockSyncTick >= 1000) {
        m_Message.Reset();
        m_Message.WriteU32(NETMSG_WORLD_TIME);
        m_Message.WriteF64(world->GetTime());
        Send(m_Message, 0, true, false, false, 1000, 2);
        m_nLastClockSyncTick = now;
    }
    for (int i = 0; i < WORLD_UNIT_MAX; ++i) {
        SUnit* unit = world->GetUnit(i);
        if (unit == nullptr || unit->GetCategory() == UNIT_CAT_ORDNANCE || unit->IsRemote())
            continue;
        SNetUnitState* state = FindState(unit);
        SObject* body = unit->GetPhysicsObject();
        if (state == nullptr || body == nullptr)
            continue;
        // A destroyed unit keeps sending its state while it goes down, so the copies follow it.
        // Once its body is flagged as sunk, nothing more goes out for it.
        if (unit->IsDestroyed()) {
            if (body->GetFlags() & OBJ_FLAG_SUNK)
                continue;
            CheckLoss(unit);
        }
        // Only state the physics has just produced goes out: a body whose
        // last update lies further back than this pass's span waits.
        const double a = world->GetTime() - body->GetLastUpdate();
        // The pass length is real time and the body's age is world time, so time compression has
        // to be multiplied in. With 50 ms since the last pass at compression 4, b is 0.2 s: a body
        // updated 0.1 s ago is sent, one updated 0.3 s ago waits.
        const double b
            = static_cast<double>(now - m_nLastUpdateTick) / 1000.0 * world->GetCurrentCompression();
        if (a > b)
            continue;
        SendState(unit, *state, now);
    }
    // Set after the loop because every unit in it is measured against the previous pass.
    m_nLastUpdateTick = now;
}

// Decides when a destroyed vessel counts as sunk and raises NETMSG_SUNK once for it. Update calls
// this on each pass until the body is flagged as sunk, so m_bSunkReported is what prevents
// repeats.
void CNetSession::CheckLoss(SUnit* unit)
{
    SNetUnitState* state = FindState(unit);
    SObject* body = unit->GetPhysicsObject();
    if (state == nullptr || state->m_bSunkReported)
        return;
    bool sinks = (body->GetFlags() & c_uGoingDown) != 0;
    if (unit->GetCategory() == UNIT_CAT_SUBMARINE) {
        const double height = body->GetGeoPosition(false).GetHeight();
        // With a maximum depth of 200, the boat counts as lost from 210 on. A maximum of 0
        // switches the depth test off and leaves only the flag.
        sinks = sinks || (body->MaxDepth() > 0.0f && std::fabs(height) >= 1.05 * body->MaxDepth());
    } else if (unit->GetCategory() == UNIT_CAT_SHIP) {
        // A ship with a mass of 8000 counts as lost once flood water and ballast together reach
        // 6000.
        sinks = sinks || LoadAboard(body) >= 0.75f * body->GetMass();
    } else {
        return;
    }
    if (!sinks)
        return;
    // Set before the event is raised, so that a further call made while it is handled returns
    // early.
    state->m_bSunkReported = true;
    HandleEvent(unit, unit, NETMSG_SUNK, 0);
}

// Sends up to three separate messages, each with its own last value and tick, and then the full
// state for vessels. All of them are built in the shared m_Message, so each must be sent before
// the next begin resets it.
void CNetSession::SendState(SUnit* unit, SNetUnitState& state, uint32_t now)
{
    SObject* body = unit->GetPhysicsObject();
    const SGeoPosition position = body->GetGeoPosition(false);
    const RVector3 velocity = body->GetVelocity(false);
    const RVector3 angles = body->GetOrientation(false);
    FieldStream& m = m_Message;
    const uint32_t id = static_cast<uint32_t>(unit->GetID());
    auto begin = [&m, id](uint32_t message, uint32_t kind) {
        m.Reset();
        m.WriteU32(message);
        m.WriteU32(id);
        m.WriteU32(kind);
    };
    auto send = [this, &m] { Send(m, 0, true, false, false, m_nSendTimeoutMs, 1); };

    const double dx = position.GetX() - state.m_LastPosition.GetX();
    const double dz = position.GetZ() - state.m_LastPosition.GetZ();
    const double heightChange = position.GetHeight() - state.m_LastPosition.GetHeight();
    // Differences are taken against the last position sent, not the previous pass, so slow drift
    // adds up: at 0.00002 per pass the fifth pass reaches 0.0001 and goes out. A stored latitude
    // below -90 can be no real position and forces a send.
    if (Due(now, state.m_nPositionTick, c_nRefreshMs) || std::fabs(dx) > c_dPositionStep
        || std::fabs(dz) > c_dPositionStep || std::fabs(heightChange) > c_dHeightStep
        || state.m_LastPosition.GetLatitude() < -90.0) {
        begin(NETMSG_UNIT_STATE, STATE_POSITION);
        m.WriteF64(position.GetLongitude());
        m.WriteF64(position.GetLatitude());
        m.WriteF64(position.GetHeight());
        send();
        state.m_LastPosition = position;
        state.m_nPositionTick = now;
    }

    const RVector3 dv = velocity - state.m_vLastVelocity;
    if (Due(now, state.m_nVelocityTick, c_nRefreshMs) || std::fabs(dv.x) > c_fSpeedStep
        || std::fabs(dv.y) > c_fClimbStep || std::fabs(dv.z) > c_fSpeedStep) {
        begin(NETMSG_UNIT_STATE, STATE_VELOCITY);
        m.WriteF32(velocity.x);
        m.WriteF32(velocity.y);
        m.WriteF32(velocity.z);
        send();
        state.m_vLastVelocity = velocity;
        state.m_nVelocityTick = now;
    }

    const RVector3 da = angles - state.m_vLastAngles;
    // Pitch and roll of a hull on the surface do not trigger a message, since ReadUnitState keeps
    // the copy's own values for ships and surfaced boats. Without this, motion in the waves could
    // send orientation again and again.
    const bool headingOnly = unit->GetCategory() == UNIT_CAT_SHIP
        || (unit->GetCategory() == UNIT_CAT_SUBMARINE && !body->IsSubmerged());
    const bool turned = headingOnly
        ? std::fabs(da.y) > c_fAngleStep
        : std::fabs(da.x) > c_fAngleStep || std::fabs(da.y) > c_fAngleStep || std::fabs(da.z) > c_fAngleStep;
    if (Due(now, state.m_nOrientationTick, c_nRefreshMs) || turned) {
        int16_t s = TurnFraction(unit, body);
        // A small change in turn rate is sent as the old value, and the old value stays the
        // reference, so slow changes still get through once they add up. From 8000, a new 8400
        // goes out as 8000, while 8501 goes out as itself.
        if (std::abs(static_cast<int>(s) - static_cast<int>(state.m_nTurnFraction)) <= c_nTurnFractionStep)
            s = state.m_nTurnFraction;
        begin(NETMSG_UNIT_STATE, STATE_ORIENTATION);
        m.WriteF32(angles.x);
        m.WriteF32(angles.y);
        m.WriteF32(angles.z);
        m.WriteU16(static_cast<uint16_t>(s));
        send();
        state.m_nTurnFraction = s;
        state.m_vLastAngles = angles;
        state.m_nOrientationTick = now;
    }

    if (IsVessel(unit) && Due(now, state.m_nFullStateTick, c_nFullStateMs)) {
        SendFullState(unit);
        state.m_nFullStateTick = now;
    }
}

// Compares each value with the one last sent and sends a message of its own for each that differs;
// with no changes, nothing goes out. The stored value is updated only along with a send, so small
// changes below a threshold accumulate.
void CNetSession::SendFullState(SUnit* unit)
{
    SNetUnitState* state = FindState(unit);
    SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
    if (state == nullptr || body == nullptr)
        return;
    FieldStream& m = m_Message;
    const uint32_t id = static_cast<uint32_t>(unit->GetID());
    auto begin = [&m, id](uint32_t kind) {
        m.Reset();
        m.WriteU32(NETMSG_FULL_STATE);
        m.WriteU32(id);
        m.WriteU32(kind);
    };
    auto send = [this, &m] { Send(m, 0, true, false, false, m_nSendTimeoutMs, 1); };

    const auto flags = static_cast<uint16_t>((unit->GetControlFlags() >> 16) & 0x3F0);
    if (flags != state->m_nFlagBits) {
        begin(FULL_FLAGS);
        m.WriteU16(flags);
        send();
        state->m_nFlagBits = flags;
    }

    std::vector<SCompartment*> compartments;
    CollectCompartments(unit, &compartments);
    bool changed = false;
    for (size_t i = 0; i < compartments.size(); ++i) {
        const auto it = state->m_CompartmentValues.find(static_cast<int>(i));
        const float last = it != state->m_CompartmentValues.end() ? it->second : -1.0f;
        const float capacity = compartments[i]->GetCapacity();
        // The threshold is a tenth of the compartment's capacity: at capacity 50 and a last value
        // of 10, 14 is held back and 16 is sent. The capacity test comes first to avoid a division
        // by zero.
        if (capacity != 0.0f && std::fabs(compartments[i]->GetWater() - last) / capacity > 0.1f)
            changed = true;
    }
    // One changed compartment sends them all, because the message carries no indices and the
    // receiver expects the complete chain.
    if (changed) {
        begin(FULL_COMPARTMENTS);
        for (size_t i = 0; i < compartments.size(); ++i) {
            m.WriteF32(compartments[i]->GetWater());
            state->m_CompartmentValues[static_cast<int>(i)] = compartments[i]->GetWater();
        }
        send();
    }

    const float flood = FloodValue(body);
    if (flood != state->m_fFloodValue) {
        begin(FULL_FLOODING);
        m.WriteF32(flood);
        send();
        state->m_fFloodValue = flood;
    }
    if (body->m_fHeldDepth != state->m_fHeldDepth) {
        begin(FULL_HELD_DEPTH);
        m.WriteF32(body->m_fHeldDepth);
        send();
        state->m_fHeldDepth = body->m_fHeldDepth;
    }
    const float integrity = unit->m_fIntegrity;
    // Zero gets a case of its own, as the last step to it may be too small for the threshold: 0.05
    // to 0 is sent, 0.05 to 0.01 is not.
    if (std::fabs(integrity - state->m_fLastIntegrity) > 0.1f
        || (integrity == 0.0f && state->m_fLastIntegrity != 0.0f)) {
        begin(FULL_INTEGRITY);
        m.WriteF32(integrity);
        send();
        state->m_fLastIntegrity = integrity;
    }
    RShipObject* ship = NetShipModel(body);
    if (ship != nullptr) {
        uint8_t fires[SHIP_SECTIONS];
        NetReadFires(ship, fires);
        if (std::memcmp(fires, state->m_abFires, sizeof fires) != 0) {
            begin(FULL_FIRES);
            for (uint8_t f : fires)
                m.WriteU8(f);
            send();
            std::memcpy(state->m_abFires, fires, sizeof fires);
        }
    }
    const uint8_t stateByte = StateByte(unit);
    if (stateByte != state->m_nLastStateByte) {
        begin(FULL_STATE_BYTE);
        m.WriteU8(stateByte);
        send();
        state->m_nLastStateByte = stateByte;
    }
    const uint8_t smoke = ship != nullptr && ship->m_pSmokeScreen != nullptr ? 1 : 0;
    // Without a ship model there is no telling whether a screen is up, so the stored value is left
    // alone. The end of a screen is sent too, but ReadFullState acts only on a 1.
    if (ship != nullptr && smoke != state->m_bSmokeScreen) {
        begin(FULL_SMOKE);
        m.WriteU8(smoke);
        send();
        state->m_bSmokeScreen = smoke;
    }
}

// Applies one position, velocity or orientation message to the local copy. Length, ranges, unit
// and the sender's right to drive it are all checked before the body is touched, so a refused
// message changes nothing. Accepted values are stored in the same fields SendState compares with.
bool CNetSession::ReadUnitState(FieldStream& in, DPNID sender)
{
    uint32_t id = 0, kind = 0;
    in.ReadU32(&id), in.ReadU32(&kind);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_UNIT_STATE, "short"), false;
    if (kind > STATE_ORIENTATION)
        return false;
    double lon = 0, lat = 0, height = 0;
    float v[3] = { 0, 0, 0 };
    uint16_t s = 0;
    if (kind == STATE_POSITION) {
        in.ReadF64(&lon), in.ReadF64(&lat), in.ReadF64(&height);
    } else {
        in.ReadF32(&v[0]), in.ReadF32(&v[1]), in.ReadF32(&v[2]);
        if (kind == STATE_ORIENTATION)
            in.ReadU16(&s);
    }
    // The reads above are not checked one by one; this single test covers them all and must come
    // before any value is used.
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_UNIT_STATE, "short"), false;
    if (kind == STATE_POSITION ? !(std::isfinite(lon) && std::isfinite(lat) && std::isfinite(height)
            && std::fabs(lat) <= 90.0 && std::fabs(lon) <= 360.0 && height >= -1000.0 && height <= 20000.0)
                               : !(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2])))
        return Refuse(sender, NETMSG_UNIT_STATE, "not finite or out of range"), false;
    SUnit* unit = FindUnit(id);
    SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
    SNetUnitState* state = FindState(unit);
    if (body == nullptr || state == nullptr)
        return Refuse(sender, NETMSG_UNIT_STATE, "unknown unit"), false;
    if (!MayDriveUnit(unit, sender))
        return Refuse(sender, NETMSG_UNIT_STATE, "not the unit's driver"), false;
    const uint32_t now = Now();
    const bool submarine = unit->GetCategory() == UNIT_CAT_SUBMARINE;
    const bool surfaced = submarine && (body->GetFlags() & OBJ_FLAG_SURFACED) != 0;
    switch (kind) {
    case STATE_POSITION: {
        const SGeoPosition& current = body->GetGeoPosition(false);
        // Height and submerged state are taken before the body moves, because
        // CheckDepthTransitions needs the old ones to see what the move crossed.
        const double own = current.GetHeight();
        const bool wasSubmerged = body->IsSubmerged();
        double used = height;
        // A ship keeps its own height. A surfaced boat at -0.5 that receives 1.0 keeps its own as
        // well, but on receiving -5 it takes the new height, so a dive still comes through.
        if (unit->GetCategory() == UNIT_CAT_SHIP
            || (surfaced && std::fabs(own - height) < c_dSurfacedHeightSlack))
            used = own;
        const SGeoPosition next(lon, lat, used);
        body->SetGeoPositionDragging(next);
        state->m_LastPosition = next;
        state->m_nPositionTick = now;
        if (submarine)
            body->CheckDepthTransitions(static_cast<float>(own), wasSubmerged);
        break;
    }
    case STATE_VELOCITY: {
        const RVector3 velocity(v[0], v[1], v[2]);
        body->SetVelocity(velocity);
        // The copy's throttle is not part of this message; it is worked out from the speed so that
        // the propulsion matches the motion. A result that is not finite becomes 0.
        if (auto* propulsion = dynamic_cast<SPropulsion*>(unit->GetPropulsion())) {
            float t = propulsion->SpeedToThrottle(velocity.Length());
            if (!std::isfinite(t) || std::fabs(t) <= c_fThrottleDeadBand)
                t = 0.0f;
            unit->SetThrottle(t);
        }
        state->m_vLastVelocity = velocity;
        state->m_nVelocityTick = now;
        break;
    }
    default: {
        const RVector3& own = body->GetOrientation(false);
        RVector3 angles(v[0], v[1], v[2]);
        // On the surface only the heading is taken over, while pitch and roll stay with the copy's
        // own motion.
        if (unit->GetCategory() == UNIT_CAT_SHIP || surfaced)
            angles = RVector3(own.x, v[1], own.z);
        body->SetOrientation(angles);
        // The fraction travels as an unsigned word, and the cast brings the sign back: 0xFFFF
        // becomes -1, a very slight turn to port.
        const auto fraction = static_cast<int16_t>(s);
        const RVector3& w = body->GetAngularVelocity(false);
        // Only the turn about the vertical axis is replaced. With a maximum of 0.04, 8192 gives
        // about 0.01 again, which reverses TurnFraction.
        body->SetAngularVelocity(
            RVector3(w.x, static_cast<float>(fraction) / 32767.0f * unit->m_fMaxYawRate, w.z));
        state->m_vLastAngles = angles;
        state->m_nOrientationTick = now;
        state->m_nTurnFraction = fraction;
        break;
    }
    }
    return true;
}

// Applies one message from SendFullState, with the unit and the sender's right to drive it checked
// before the payload is read. Unlike ReadUnitState, it needs no SNetUnitState entry and updates
// none.
bool CNetSession::ReadFullState(FieldStream& in, DPNID sender)
{
    uint32_t id = 0, kind = 0;
    in.ReadU32(&id), in.ReadU32(&kind);
    if (in.IsExhausted())
        return Refuse(sender, NETMSG_FULL_STATE, "short"), false;
    if (kind > FULL_SMOKE)
        return false;
    SUnit* unit = FindUnit(id);
    SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
    if (body == nullptr)
        return Refuse(sender, NETMSG_FULL_STATE, "unknown unit"), false;
    if (!MayDriveUnit(unit, sender))
        return Refuse(sender, NETMSG_FULL_STATE, "not the unit's driver"), false;
    switch (kind) {
    case FULL_FLAGS: {
        uint16_t v = 0;
        if (!in.ReadU16(&v))
            return Refuse(sender, NETMSG_FULL_STATE, "short"), false;
        // Mask 0x300 stands for control flag bits 24 and 25; either one switches flag 0x2 on for
        // systems of type 22 and 23. Type 26 has that flag cleared in both cases.
        const bool on = (v & 0x300) != 0;
        ForEachUnitSystem(unit, [on](SSystem* system) {
            if (system->GetType() == 26)
                system->ClearFlags(0x2);
            else if (system->GetType() == 22 || system->GetType() == 23)
                on ? system->SetFlags(0x2) : system->ClearFlags(0x2);
        });
        // Only bits 20 to 25 are replaced, the same six the sender packs. The copy's other control
        // flags are local and must survive.
        unit->m_uControlFlags
            = (unit->m_uControlFlags & ~0x3F00000u) | ((static_cast<uint32_t>(v) & 0x3F0u) << 16);
        return true;
    }
    case FULL_COMPARTMENTS: {
        std::vector<SCompartment*> compartments;
        CollectCompartments(unit, &compartments);
        // The count is not sent, so the remaining length has to match four bytes per local
        // compartment exactly. This also means the reads below cannot run short.
        if (in.Remaining() != compartments.size() * 4)
            return Refuse(sender, NETMSG_FULL_STATE, "compartment count differs"), false;
        // All values are read and checked before the first is stored, so a bad one late in the
        // message does not leave the unit half updated.
        std::vector<float> water(compartments.size());
        for (float& w : water) {
            in.ReadF32(&w);
            if (!std::isfinite(w) || w < 0.0f)
                return Refuse(sender, NETMSG_FULL_STATE, "not finite"), false;
        }
        for (size_t i = 0; i < compartments.size(); ++i)
            compartments[i]->m_fWater = water[i];
        return true;
    }
    case FULL_PROPULSION: {
        uint32_t a = 0, b = 0;
        in.ReadU32(&a), in.ReadU32(&b);
        if (in.IsExhausted())
            return Refuse(sender, NETMSG_FULL_STATE, "short"), false;
        return true;
    }
    case FULL_FIRES:
    case FULL_STATE_BYTE:
    case FULL_SMOKE: {
        uint8_t bytes[3] = { 0, 0, 0 };
        // The sender writes SHIP_SECTIONS bytes for the fires, so this 3 and the three entries of
        // burning must follow if that constant changes.
        const int n = kind == FULL_FIRES ? 3 : 1;
        for (int i = 0; i < n; ++i)
            in.ReadU8(&bytes[i]);
        if (in.IsExhausted())
            return Refuse(sender, NETMSG_FULL_STATE, "short"), false;
        for (int i = 0; i < n; ++i)
            if (bytes[i] > 1)
                return Refuse(sender, NETMSG_FULL_STATE, "flag out of range"), false;
        RShipObject* ship = NetShipModel(body);
        if (kind == FULL_FIRES) {
            if (ship != nullptr) {
                const bool burning[SHIP_SECTIONS] = { bytes[0] != 0, bytes[1] != 0, bytes[2] != 0 };
                ship->SetFires(burning);
            }
        } else if (kind == FULL_STATE_BYTE) {
            // Quiet running is accepted for submarines only; for other units the message is turned
            // down without a call to Refuse.
            if (unit->GetCategory() != UNIT_CAT_SUBMARINE)
                return false;
            unit->SetQuietRunning(bytes[0] != 0);
        } else if (bytes[0] == 1 && ship != nullptr) {
            // A smoke screen is laid once and burns out by itself.
            ship->StartSmokeScreen();
        }
        return true;
    }
    // Flooding, held depth, integrity and throttle share this branch, since each carries a single
    // four-byte value. For the throttle, value stays 0 and passes the finite test, and the word is
    // used instead.
    default: {
        float value = 0.0f;
        uint32_t word = 0;
        if (kind == FULL_THROTTLE)
            in.ReadU32(&word);
        else
            in.ReadF32(&value);
        if (in.IsExhausted())
            return Refuse(sender, NETMSG_FULL_STATE, "short"), false;
        if (!std::isfinite(value))
            return Refuse(sender, NETMSG_FULL_STATE, "not finite"), false;
        if (kind == FULL_FLOODING) {
            if (auto* ship = dynamic_cast<SObjectShip*>(body))
                ship->m_fFloodMass = value;
        } else if (kind == FULL_HELD_DEPTH) {
            if (value < -1000.0f || value > 20000.0f)
                return Refuse(sender, NETMSG_FULL_STATE, "depth out of range"), false;
            body->SetDepthHold(value, false);
        } else if (kind == FULL_INTEGRITY) {
            if (value < 0.0f || value > 1.0f)
                return Refuse(sender, NETMSG_FULL_STATE, "integrity out of range"), false;
            unit->m_fIntegrity = value;
        } else {
            // The word is read as a signed whole number, so 0xFFFFFFFF sets a throttle of -1.
            unit->SetThrottle(static_cast<float>(static_cast<int32_t>(word)));
        }
        return true;
    }
    }
}

// Gives null for a null body and for one whose render object is not a RShipObject. Callers take
// that as a unit without fires or smoke to report or show.
RShipObject* NetShipModel(SObject* body)
{
    return body != nullptr ? dynamic_cast<RShipObject*>(body->GetRenderObject()) : nullptr;
}

// Reduces each fire pointer to exactly 0 or 1. SendFullState relies on that to compare the bytes
// with memcmp, and ReadFullState refuses values above 1. The ship must not be null.
void NetReadFires(const RShipObject* ship, uint8_t out[SHIP_SECTIONS])
{
    for (int k = 0; k < SHIP_SECTIONS; ++k)
        out[k] = ship->m_apFire[k] != nullptr ? 1 : 0;
}
