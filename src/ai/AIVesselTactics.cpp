// The vessel AI's tactical answers: how its batteries see their targets,
// which depth-charge battery and which torpedo mount to use, and which course
// to steer for a manoeuvre against a contact.
#include "ai/AIVessel.h"

#include "ai/AICommander.h"
#include "ai/AIDepthChargeGunner.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AITorpedoOfficer.h"
#include "systems/SWeapon.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

#include <algorithm>
#include <cmath>

namespace {

// Answers the vessel AI's tactical questions by asking the officers of its batteries; the only
// vessel members it writes are the depth-charge choice and index. FindDepthChargeOfficer and
// PlanDepthChargePattern record that choice, and GetDepthChargeTargetId and StartDepthChargeDrop
// act on it, so one of the first two has to run before them. The torpedo searches weigh each
// mount's loaded tubes against its fire arcs. ChooseManeuverCourse lists candidate courses and
// takes the cheapest in land ahead and turning. Angles are in radians.
constexpr float PI = 3.14159265f;
constexpr float HALF_PI = 1.5707964f;
constexpr float DEG30 = 0.5235988f;
constexpr uint32_t WEAPON_TYPE_TORPEDO_MOUNT = 32;

// The depth-charge director a gunner works; null when it has none that
// counts its charges.
AIDepthChargeDirector* DirectorOf(AIWeaponOfficer* officer)
{
    // A dynamic_cast of null gives null, so callers may pass the result of GetOfficer unchecked.
    AIDirectorOfficer* gunner = dynamic_cast<AIDirectorOfficer*>(officer);
    return gunner ? dynamic_cast<AIDepthChargeDirector*>(gunner->GetDirector()) : nullptr;
}

// Gives 0 for a null officer or one without such a director, so a caller cannot tell that case
// from an empty battery.
int32_t ChargesReady(AIWeaponOfficer* officer)
{
    AIDepthChargeDirector* director = DirectorOf(officer);
    return director ? director->CountChargesReady() : 0;
}

// Null for a null officer too; the torpedo searches rely on this and test the mount before they
// touch the officer.
AITorpedoMount* MountOf(AIWeaponOfficer* officer)
{
    AITorpedoOfficer* torpedo = dynamic_cast<AITorpedoOfficer*>(officer);
    return torpedo ? torpedo->GetMount() : nullptr;
}

// The fire arcs of a mount: at most as many as it has room for.
int ArcCount(const SWeapon* weapon)
{
    // A negative count becomes 0, so the loops over the arcs simply do not run.
    return std::min(std::max(weapon->m_nNumFireArcs, 0), MAX_WEAPON_FIRE_ARCS);
}

// Whether a mount has an arc on that side: 1 port (centre below 0), 2
// starboard (above 0), any other value any arc.
bool HasArcOnSide(const SWeapon* weapon, int32_t side)
{
    for (int k = 0; k < ArcCount(weapon); ++k) {
        const float centre = weapon->m_afFireArcCentre[k];
        // A centre of exactly 0 lies on neither side, so such an arc counts only when side is
        // neither 1 nor 2.
        if (side == 1 ? centre < 0.0f : side == 2 ? centre > 0.0f : true)
            return true;
    }
    return false;
}

} // namespace

// Batteries 2 and 3 are judged by their first officer alone, battery 4 by the best of its
// officers. The function itself never writes bEngaged, so the caller has to set it beforehand: the
// paths without an officer leave it as it was.
float AIVessel::AssessBattery(int32_t* targetId, bool* bEngaged, int32_t battery, int32_t rangeMode)
{
    *targetId = 0;
    switch (battery) {
    case 2:
    case 3: {
        AIDirectorBattery* b = battery == 2 ? m_pMainDirectors : m_pSecondaryDirectors;
        AIWeaponOfficer* officer = b ? b->GetOfficer(0) : nullptr;
        if (!officer)
            return 0.0f;
        *targetId = officer->GetTargetUnitId();
        return officer->AssessTgt(bEngaged, rangeMode);
    }
    case 4: {
        AIWeaponBattery* b = GetTorpedoBattery();
        float best = 0.0f;
        // The target id stays 0 for torpedoes, since the best value may come from any mount.
        // Because best starts at 0, a negative assessment comes out as 0.
        for (int32_t i = 0; b && i < b->GetCount(); ++i)
            if (AIWeaponOfficer* officer = b->GetOfficer(i))
                best = std::max(best, officer->AssessTgt(bEngaged, rangeMode));
        return best;
    }
    default:
        return 0.0f;
    }
}

// Null means an unknown battery, a missing officer or an officer without a target; the caller
// cannot tell these apart.
SContact* AIVessel::GetBatteryTarget(int32_t battery)
{
    AIWeaponOfficer* officer = nullptr;
    switch (battery) {
    case 2:
        officer = m_pMainDirectors ? m_pMainDirectors->GetOfficer(0) : nullptr;
        break;
    case 3:
        officer = m_pSecondaryDirectors ? m_pSecondaryDirectors->GetOfficer(0) : nullptr;
        break;
    case 4:
        // The first mount in battery order that has a target speaks for the whole battery, even
        // when later mounts aim elsewhere.
        if (AIWeaponBattery* b = GetTorpedoBattery())
            for (int32_t i = 0; i < b->GetCount(); ++i)
                if (AIWeaponOfficer* o = b->GetOfficer(i))
                    if (o->GetTarget())
                        return o->GetTarget();
        return nullptr;
    default:
        return nullptr;
    }
    return officer ? officer->GetTarget() : nullptr;
}

AIDepthChargeGunner* AIVessel::FindDepthChargeOfficer()
{
    struct Side
    {
        AIDirectorBattery* battery;
        int32_t choice;
    };
    // Racks are searched before throwers, so a thrower is picked only when no rack gunner
    // qualifies.
    for (const Side& side : { Side { m_pDepthChargeRacks, DC_CHOICE_RACKS },
             Side { m_pDepthChargeThrowers, DC_CHOICE_THROWERS } }) {
        for (int32_t i = 0; side.battery && i < side.battery->GetCount(); ++i) {
            AIDepthChargeGunner* gunner = dynamic_cast<AIDepthChargeGunner*>(side.battery->GetOfficer(i));
            // One charge left is not enough here, while PlanDepthChargePattern accepts a single
            // one. When nobody qualifies, the earlier choice and index stay as they were.
            if (gunner && ChargesReady(gunner) > 1) {
                m_nDepthChargeChoice = side.choice;
                m_nDepthChargeIndex = i;
                return gunner;
            }
        }
    }
    return nullptr;
}

// Two results mean no target id: 0 when the chosen battery or its officer is missing, -1 when
// nothing was chosen or the officer has no target.
int32_t AIVessel::GetDepthChargeTargetId()
{
    if (m_nDepthChargeChoice != DC_CHOICE_RACKS && m_nDepthChargeChoice != DC_CHOICE_THROWERS)
        return -1;
    AIDirectorBattery* b
        = m_nDepthChargeChoice == DC_CHOICE_RACKS ? m_pDepthChargeRacks : m_pDepthChargeThrowers;
    if (!b)
        return 0;
    // The index was recorded earlier and may not fit the battery; outside its range the first
    // officer is used instead.
    const int32_t index
        = m_nDepthChargeIndex >= 0 && m_nDepthChargeIndex < b->GetCount() ? m_nDepthChargeIndex : 0;
    AIWeaponOfficer* officer = b->GetOfficer(index);
    if (!officer)
        return 0;
    return officer->GetTarget() ? officer->GetTargetUnitId() : -1;
}

// Returns half the length of the pattern. With maxCount 10, 6 charges ready in the racks and a
// spacing of 40, n is 6 and the result 6 * 40 * 0.5 = 120. With no charges ready it returns 0 and
// keeps the earlier choice.
float AIVessel::PlanDepthChargePattern(int32_t maxCount, float spacing, int32_t* count)
{
    const int32_t racks = m_pDepthChargeRacks ? ChargesReady(m_pDepthChargeRacks->GetOfficer(0)) : 0;
    const int32_t throwers = m_pDepthChargeThrowers ? ChargesReady(m_pDepthChargeThrowers->GetOfficer(0)) : 0;
    int32_t n = 0;
    // Racks win as soon as they have one charge, even if the throwers have more; the two counts
    // are never added.
    if (racks > 0) {
        n = std::min(maxCount, racks);
        m_nDepthChargeChoice = DC_CHOICE_RACKS;
        m_nDepthChargeIndex = 0;
    } else if (throwers > 0) {
        n = std::min(maxCount, throwers);
        m_nDepthChargeChoice = DC_CHOICE_THROWERS;
        m_nDepthChargeIndex = 0;
    }
    if (count)
        *count = n;
    return (float)n * spacing * 0.5f;
}

bool AIVessel::StartDepthChargeDrop(int32_t count, float interval, float depth)
{
    auto first = [](AIDirectorBattery* b) {
        return b ? dynamic_cast<AIDepthChargeGunner*>(b->GetOfficer(0)) : nullptr;
    };
    AIDepthChargeGunner* racks = first(m_pDepthChargeRacks);
    AIDepthChargeGunner* throwers = first(m_pDepthChargeThrowers);
    switch (m_nDepthChargeChoice) {
    case DC_CHOICE_RACKS: {
        // The throwers add their charges to a pattern from the racks.
        const bool dropped = racks && racks->PlanDrop(0.0f, count, interval, depth);
        if (throwers)
            throwers->PlanDrop(0.0f, count, interval, depth);
        // Only the racks' answer is reported; whether the throwers joined in does not change the
        // result.
        return dropped;
    }
    case DC_CHOICE_THROWERS:
        return throwers && throwers->PlanDrop(0.0f, count, interval, depth);
    default:
        return false;
    }
}

// Looks for the mount that bears on the intercept course, or failing that the one whose arc edge
// is nearest to it. Mounts without loaded tubes are passed over, so null can also mean that every
// mount is empty.
AIWeaponOfficer* AIVessel::FindTorpedoOfficerFor(SContact* contact)
{
    if (!m_pTorpedoBattery || !m_pUnit || !contact || m_pTorpedoBattery->GetCount() < 1)
        return nullptr;
    SObject* body = m_pUnit->GetPhysicsObject();
    const float heading = body ? body->GetHeading(false) : 0.0f;
    AIWeaponOfficer* chosen = nullptr;
    float distance = PI;
    int32_t chosenLoaded = 0;
    for (int32_t i = 0; i < m_pTorpedoBattery->GetCount(); ++i) {
        AIWeaponOfficer* officer = m_pTorpedoBattery->GetOfficer(i);
        AITorpedoMount* mount = MountOf(officer);
        if (!mount || !officer->m_pWeapon)
            continue;
        // The setting has to come before GetTorpedoSpeed, as the intercept is solved with the
        // speed read there. It stays changed on each mount visited, chosen or not.
        mount->SetSpeedSetting(0);
        float course = 0.0f, pitch = 0.0f, time = 0.0f;
        m_pUnit->SolveInterceptWithPitch(contact, mount->GetTorpedoSpeed(), &course, &pitch, &time);
        const int32_t loaded = mount->CountLoadedTubes();
        if (loaded <= 0)
            continue;
        // Arc centres are relative to the bow, so the own heading is taken off the intercept
        // course before comparing.
        const float relative = course - heading;
        const SWeapon* weapon = officer->m_pWeapon;
        for (int k = 0; k < ArcCount(weapon); ++k) {
            const float angle = std::fabs(WrapPi(relative - weapon->m_afFireArcCentre[k]));
            const float halfWidth = weapon->m_afFireArcHalfWidth[k];
            if (angle <= halfWidth) {
                // A mount with a full spread ready and the target in its arc
                // is taken at once.
                if (loaded > 2)
                    return officer;
                // A distance of 0 shuts out later mounts that do not bear, because angle -
                // halfWidth is above 0 for them. From then on only a bearing mount with more
                // loaded tubes takes over.
                if (loaded > chosenLoaded) {
                    chosen = officer;
                    distance = 0.0f;
                    chosenLoaded = loaded;
                }
            } else if (angle - halfWidth < distance) {
                // Here the gap to the arc's edge counts. With centre 1.5, half width 1.0 and a
                // relative course of 2.9, the angle is 1.4 and the gap 0.4.
                chosen = officer;
                distance = angle - halfWidth;
                chosenLoaded = loaded;
            }
        }
    }
    return chosen;
}

// The side is read as in HasArcOnSide. The mount with the most loaded tubes wins, and on a tie the
// earlier one keeps its place.
AIWeaponOfficer* AIVessel::FindTorpedoOfficerBySide(int32_t side)
{
    AIWeaponOfficer* best = nullptr;
    int32_t bestLoaded = 0;
    for (int32_t i = 0; m_pTorpedoBattery && i < m_pTorpedoBattery->GetCount(); ++i) {
        AIWeaponOfficer* officer = m_pTorpedoBattery->GetOfficer(i);
        AITorpedoMount* mount = MountOf(officer);
        if (!mount || !officer->m_pWeapon)
            continue;
        const int32_t loaded = mount->CountLoadedTubes();
        if (loaded > 0 && loaded > bestLoaded && HasArcOnSide(officer->m_pWeapon, side)) {
            best = officer;
            bestLoaded = loaded;
        }
    }
    return best;
}

// Takes kinds 201 to 205. Both outputs are zeroed first, so a false return leaves 0 in them, which
// must not be read as a course of north.
bool AIVessel::ChooseManeuverCourse(int32_t kind, SContact* contact, float* course, float* second)
{
    *course = 0.0f;
    *second = 0.0f;
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!body || kind < 201 || kind > 205)
        return false;
    const float heading = body->GetHeading(false);
    const SGeoPosition own = body->GetGeoPosition(true);
    if (kind == 205) {
        // The captain's present target: its picture's first battery target,
        // else its second.
        AICommander* captain = dynamic_cast<AICommander*>(m_pCmdr);
        SPlot* plot = m_pUnit->GetPlot();
        // The caller's contact is dropped for this kind, so if neither target is found in the plot
        // the test below ends the manoeuvre.
        contact = nullptr;
        if (captain && plot)
            for (int32_t id :
                { captain->GetTacSit().m_aBatteryTargets[0], captain->GetTacSit().m_aBatteryTargets[1] })
                if (id > 0 && (contact = plot->FindContactByUnitId(id, 0)) != nullptr)
                    break;
    }
    // Kind 203 alone can do without a contact; its courses are then laid out from the own heading.
    if (!contact && kind != 203)
        return false;
    const float start = contact ? BearingTo(own, contact->GetPosition()) : heading;

    float candidates[12];
    int n = 0;
    switch (kind) {
    case 201:
        candidates[n++] = start + HALF_PI;
        candidates[n++] = start + 3.0f * HALF_PI;
        break;
    case 202: {
        bool starboard = false, port = false;
        // Loaded torpedo mounts alone decide which courses are offered. Both may be, and with
        // neither the manoeuvre is refused.
        for (SSystem* s = m_pUnit->m_pWeapons; s; s = s->GetNext()) {
            SWeapon* weapon = dynamic_cast<SWeapon*>(s);
            AITorpedoMount* mount = dynamic_cast<AITorpedoMount*>(s);
            if (!weapon || !mount || weapon->GetType() != WEAPON_TYPE_TORPEDO_MOUNT)
                continue;
            mount->SetSpeedSetting(0);
            if (mount->CountLoadedTubes() <= 0)
                continue;
            starboard = starboard || HasArcOnSide(weapon, 2);
            port = port || HasArcOnSide(weapon, 1);
        }
        if (starboard)
            candidates[n++] = start + HALF_PI;
        if (port)
            candidates[n++] = start + 3.0f * HALF_PI;
        if (n == 0)
            return false;
        break;
    }
    default:
        // Twelve steps of 30 degrees cover the full circle and fill the candidates array exactly,
        // so more steps need a larger array.
        for (int i = 0; i < 12; ++i)
            candidates[n++] = start + (float)i * DEG30;
        break;
    }
    const float weight = kind <= 202 ? 6000.0f : 12000.0f;
    // Kinds 201 to 203 favour a small turn from the present heading, 204 and 205 a course close to
    // the contact's bearing.
    const float reference = kind <= 203 ? heading : start;
    int best = 0;
    float bestCost = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float c = WrapTwoPi(candidates[i]);
        // A turn of half a circle costs about 3142, so at weight 12000 a difference of about 0.26
        // in the land factor outweighs any turn; at 6000 it takes about 0.52. For kind 201 with
        // bearing 1.0, heading 2.0 and equal land factors, the candidates 2.57 and 5.71 cost 571
        // and 2571 for turning, and 2.57 is taken.
        const float cost = LandAheadFactor(c, 10.0f) * weight + std::fabs(WrapPi(c - reference)) * 1000.0f;
        if (i == 0 || cost < bestCost) {
            best = i;
            bestCost = cost;
        }
    }
    *course = WrapTwoPi(candidates[best]);
    return true;
}
