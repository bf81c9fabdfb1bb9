/*
 * Works out where the ships of a group belong and keeps the group moving as one body. Station
 * tables are built as distances and bearings from a guide ship and passed to SetStations, for
 * convoys, task forces and approach columns alike. Timed behaviour such as the zig-zag lives in
 * standing orders, which ProcessStandingOrder hands to the handler for their kind. Scattering, by
 * contrast, replaces the route of a division with two new legs. When the make-up of the group
 * changes, Resynchronise passes the change down the tree of subgroups and gives ships their
 * stations again.
 */
#include "ai/AITacBasicVesselGroup.h"

#include "ai/AIMessages.h"
#include "ai/AIOrderFactory.h"
#include "ai/AITacBasicVessel.h"
#include "ai/AIUnit.h"
#include "engine/RVector3.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SObjectBase.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"
#include "wwii/WWIISCodes.h"

#include <cmath>
#include <memory>
#include <new>

namespace {

constexpr float PI = 3.14159265f;

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// A station placed by its offsets from the guide: x to starboard, z ahead.
void Place(AIFormationStation* r, float x, float z, int32_t guideId, int32_t unitId, int32_t index,
    AICommander* cmdr)
{
    // Turns the offsets into the polar form that stations use: x 300 and z 400 give a distance of
    // 500, with the bearing counted from the guide's bow. A negative z lies astern.
    r->fDistance = std::sqrt(x * x + z * z);
    r->fBearing = GetVectorHeading(RVector3(x, 0.0f, z));
    r->nFormationId = guideId;
    r->nUnitId = unitId;
    r->nIndex = index;
    r->pCommander = cmdr;
}

} // namespace

// The caller's array must have room for MAX_DIVISIONS entries; further divisions are left out.
// Only direct children are looked at, and their order later decides the convoy's columns and its
// guide.
int AITacBasicVesselGroup::CollectMerchantDivisions(SUnitGroup** divisions)
{
    int n = 0;
    if (!m_pGroup)
        return 0;
    for (SUnitGroup* g = m_pGroup->GetFirstChild(); g && n < MAX_DIVISIONS; g = g->GetNextSibling()) {
        const AIObject* c = g->GetCommander();
        if (c && c->GetClassCode() == VGROUP_MERCHANT_DIV)
            divisions[n++] = g;
    }
    return n;
}

// ---------------------------------------------------------------- convoy

bool AITacBasicVesselGroup::ComputeConvoyStations(
    int32_t kind, float spacing, SUnit** units, AIFormationStation* stations, int32_t count)
{
    if (!m_pGroup || !units || !stations || count < 1)
        return false;
    SUnitGroup* divisions[MAX_DIVISIONS];
    const int n = CollectMerchantDivisions(divisions);
    if (n < 1)
        return false;
    SUnit* guide = divisions[0]->GetFirstMember();
    if (!guide)
        return false;
    m_stations.m_nFormationKind = kind;
    m_stations.m_fSpacing = spacing;
    const int32_t gid = guide->GetID();
    Place(&stations[0], 0.0f, 0.0f, gid, gid, 0, this);
    int32_t next = 1;
    // One column a division, the columns a spacing apart to starboard of the
    // guide's; the ships of a column a spacing apart astern.
    for (int c = 0; c < n; ++c) {
        // k also moves on when the guide is skipped, so the ship after it lands one spacing astern
        // and not on top of it. With a spacing of 500 the second ship of the third column gets x
        // 1000 and z -500.
        int k = 0;
        for (SUnit* u = divisions[c]->GetFirstMember(); u && next < count; u = u->GetGroupSibling(), ++k) {
            if (u == guide)
                continue;
            Place(&stations[next], c * spacing, -k * spacing, gid, u->GetID(), next, this);
            ++next;
        }
    }
    return SetStations(stations, next, gid);
}

// ---------------------------------------------------------------- zig-zag

bool AITacBasicVesselGroup::StartZigZag(float angle, float firstDelay, float legTime)
{
    for (AIOrder* o = m_orders.m_pStanding; o; o = o->m_pSibling)
        if (o->m_eOrder == ORDER_KIND_ZIGZAG)
            return false;
    AIOrder* zig = new (std::nothrow) AIOrder();
    if (!zig)
        return false;
    zig->m_eOrder = ORDER_KIND_ZIGZAG;
    zig->SetFloat1(legTime);
    // Stored as given, but ProcessZigZag turns the sign before using it, so an angle of 0.3 makes
    // the first turn -0.3.
    zig->SetFloat2(angle);
    zig->m_nValue3 = ZIGZAG_NOT_STARTED;
    zig->m_fTimeLimit = Now() + firstDelay;
    m_orders.AddStanding(zig);
    return true;
}

void AITacBasicVesselGroup::StopZigZag()
{
    for (AIOrder* o = m_orders.m_pStanding; o; o = o->m_pSibling)
        if (o->m_eOrder == ORDER_KIND_ZIGZAG) {
            // Nothing is sent here. The advancing flag is the stop signal that ProcessZigZag reads
            // on its next pass, and clearing the done flag keeps that pass from returning early.
            o->m_uFlags
                = (o->m_uFlags & ~(ORDER_STARTED | ORDER_FINISH | ORDER_DONE | ORDER_HELD)) | ORDER_ADVANCING;
            return;
        }
}

// Alternates turning legs with straight ones, which last a quarter longer. With a leg time of 240
// and an angle of 0.3 the group turns by -0.3, steadies after 240 seconds, turns by 0.3 after 300
// more, and so on.
bool AITacBasicVesselGroup::ProcessZigZag(AIOrder* order)
{
    if (order->m_uFlags & ORDER_DONE)
        return true;
    const float now = Now();
    const bool stop = (order->m_uFlags & ORDER_ADVANCING) != 0;
    if (order->m_fTimeLimit > now && !stop)
        return true;
    const float legTime = order->GetFloat1();
    float angle = order->GetFloat2();
    bool turn = false;
    if (order->m_nValue3 == ZIGZAG_ZIG) {
        order->m_fTimeLimit = now + 1.25f * legTime;
        order->m_nValue3 = ZIGZAG_STRAIGHT;
    } else {
        angle = -angle;
        order->SetFloat2(angle);
        order->m_fTimeLimit = now + legTime;
        order->m_nValue3 = ZIGZAG_ZIG;
        turn = true;
    }
    // A stop is treated like a straight leg whatever phase is due: the units get the message with
    // 0, the counterpart of the 1 sent with a turn, and then the order is done.
    if (stop)
        turn = false;
    SUnit* units[MAX_COLLECTED];
    int count = 0;
    CollectUnits(true, &count, MAX_COLLECTED, units, false);
    for (int i = 0; i < count; ++i) {
        if (turn) {
            units[i]->SendToAI(this, AIMSG_TURN_BY, Scaled(angle));
            units[i]->SendToAI(this, AIMSG_PANIC, 1);
        } else {
            units[i]->SendToAI(this, AIMSG_PANIC, 0);
        }
    }
    if (stop)
        MarkDone(order);
    return true;
}

bool AITacBasicVesselGroup::ProcessStandingOrder(AIOrder* order)
{
    if (order && order->m_eOrder == ORDER_KIND_ZIGZAG)
        return ProcessZigZag(order);
    if (order && order->m_eOrder == ORDER_KIND_HUNT_TIMER)
        return ProcessHuntTimer(order);
    if (order && order->m_eOrder == ORDER_KIND_ASSIGNMENT)
        return true;
    if (order && order->m_eOrder == ORDER_KIND_1504)
        return ProcessContactWatch(order);
    return AIGroupCmdr::ProcessStandingOrder(order);
}

// ---------------------------------------------------------------- landing

bool AITacBasicVesselGroup::OnLand(AIOrder* order)
{
    if (!order || !m_pGroup)
        return false;
    m_uFlags |= 8u;
    SUnit* units[MAX_COLLECTED];
    int count = 0;
    CollectUnits(true, &count, MAX_COLLECTED, units, true);
    if (m_stations.m_nFormationKind != FORMATION_HIT_THE_BEACH1
        && !SetFormation(FORMATION_HIT_THE_BEACH1, LANDING_SPACING, -1, 0))
        return false;
    // The waypoint is only steered for; no leg is kept past this call.
    AIOrder* beach = NewWaypointOrder(order->GetFloat2(), order->GetFloat3(), LANDING_RADIUS);
    if (!beach)
        return false;
    // The result is kept because the waypoint is freed before it is tested, which releases it on
    // both outcomes.
    const bool moving = OnWayPt(beach);
    beach->DeleteTree();
    delete beach;
    if (!moving)
        return false;
    AILandingRecord record = { (int32_t)order->m_nValue1, 60, 2 };
    for (int i = 0; i < count; ++i)
        TellCaptain(units[i], AIMSG_ARM_STOP, (intptr_t)&record);
    // The state changes only once the formation and the course are set and the messages are out;
    // an earlier failure leaves it as it was.
    m_nActionState = 15;
    m_nSubActionState = 1000;
    return true;
}

// ---------------------------------------------------------------- scatter

bool AITacBasicVesselGroup::ScatterMerchantDivisions()
{
    AIOrder* last = m_orders.m_main.Current();
    if (!last)
        return false;
    while (last->m_pNext)
        last = last->m_pNext;
    SUnitGroup* divisions[MAX_DIVISIONS];
    const int n = CollectMerchantDivisions(divisions);
    if (n < 2)
        return false;
    for (int i = 0; i < n; ++i) {
        AIScatterLeg leg;
        leg.fLongitude = last->GetFloat1();
        leg.fLatitude = last->GetFloat2();
        // Spreads the headings evenly from 45 degrees on one side to 45 on the other: three
        // divisions get -45, 0 and 45 degrees, two get -45 and 45. With fewer than two, n - 1
        // could not divide the fan.
        leg.fFanAngle = -PI / 4.0f + i * (PI / 2.0f) / (float)(n - 1);
        leg.fDistance = SCATTER_DISTANCE;
        divisions[i]->HandleEvent(this, AIEVT_SCATTER_LEG, (intptr_t)&leg);
    }
    return false;
}

bool AITacBasicVesselGroup::ScatterLeg(const AIScatterLeg* leg)
{
    SUnit* guide = nullptr;
    if (!leg || !m_pGroup || !GetGuide(&guide, nullptr) || !guide || !guide->GetPhysicsObject())
        return false;
    SObject* body = guide->GetPhysicsObject();
    SGeoPosition point = body->GetGeoPosition(true);
    const float heading = (float)body->GetHeading(false) + leg->fFanAngle;
    // Sine goes to x and cosine to z, because the angle is a heading counted from the z axis. With
    // heading 0 and a fan angle of -45 degrees, x is -0.71 and z 0.71 of the distance.
    point.AddLocal(leg->fDistance * std::sin(heading), 0.0f, leg->fDistance * std::cos(heading));
    // Old legs and interruptions go first, leaving the new route alone: out to the fan point, then
    // on to the destination the divisions share.
    m_orders.m_main.Clear(true);
    m_orders.m_interrupt.Clear(true);
    m_uFlags |= 8u;
    m_orders.Add(
        1, NewWaypointOrder((float)point.GetLongitude(), (float)point.GetLatitude(), ARRIVAL_RADIUS));
    m_orders.Add(1, NewWaypointOrder(leg->fLongitude, leg->fLatitude, ARRIVAL_RADIUS));
    return true;
}

// ---------------------------------------------------------------- task force

namespace {

constexpr int MAX_TF_DIVISIONS = 16;
constexpr float TF_SCREEN_AHEAD = 4000.0f;

// The commander of a unit's captain: the division it sails in.
AIObject* DivisionOf(SUnit* u)
{
    // Two steps up the chain of command from the unit's own AI. A gap anywhere gives null, and
    // such a ship is left out of the task force lists.
    AIObject* ai = u->GetAIObject();
    AIObject* captain = ai ? ai->m_pCmdr : nullptr;
    return captain ? captain->m_pCmdr : nullptr;
}

// Keeps divisions unique and in the order they are first met, which later sets their order in the
// column; beyond 16 they are dropped.
void AddDivision(AIObject** divisions, int* n, AIObject* division)
{
    for (int i = 0; i < *n; ++i)
        if (divisions[i] == division)
            return;
    if (*n < MAX_TF_DIVISIONS)
        divisions[(*n)++] = division;
}

} // namespace

// Sorts the ships by type, picks a guide, and then lays out one of three patterns: a column by
// division, a ring, or a block with a screen ahead. Units that find the table full get no station.
bool AITacBasicVesselGroup::ComputeTaskForceStations(
    int32_t kind, float spacing, SUnit** units, AIFormationStation* stations, int32_t count)
{
    if (!m_pGroup || !units || !stations || count < 1)
        return false;
    SUnit* carriers[MAX_COLLECTED];
    SUnit* heavies[MAX_COLLECTED];
    SUnit* cruisers[MAX_COLLECTED];
    SUnit* destroyers[MAX_COLLECTED];
    int nCarriers = 0, nHeavies = 0, nCruisers = 0, nDestroyers = 0;
    AIObject* cruiserDivs[MAX_TF_DIVISIONS];
    AIObject* destroyerDivs[MAX_TF_DIVISIONS];
    int nCruiserDivs = 0, nDestroyerDivs = 0;
    SUnit* guide = nullptr;
    const int n = count < MAX_COLLECTED ? count : MAX_COLLECTED;
    for (int i = 0; i < n; ++i) {
        SUnit* u = units[i];
        AIObject* division = u ? DivisionOf(u) : nullptr;
        if (!division)
            continue;
        switch (u->GetType()) {
        case UNIT_TYPE_CARRIER:
            carriers[nCarriers++] = u;
            // A carrier overrides any guide chosen before, so the last carrier in the list leads:
            // battleship, carrier A, carrier B ends with B. Heavy ships count only while no guide
            // is set, and cruisers and destroyers only after the loop.
            guide = u;
            break;
        case UNIT_TYPE_BATTLECRUISER:
        case UNIT_TYPE_BATTLESHIP:
            heavies[nHeavies++] = u;
            if (!guide)
                guide = u;
            break;
        case UNIT_TYPE_LT_CRUISER:
        case UNIT_TYPE_CRUISER:
            cruisers[nCruisers++] = u;
            AddDivision(cruiserDivs, &nCruiserDivs, division);
            break;
        case UNIT_TYPE_ESCORT:
        case UNIT_TYPE_DESTROYER:
            destroyers[nDestroyers++] = u;
            AddDivision(destroyerDivs, &nDestroyerDivs, division);
            break;
        default:
            break;
        }
    }
    if (kind == FORMATION_TF_PICK)
        kind = nCarriers > 0 ? FORMATION_TF_AA_1 : 16;
    if (!guide)
        guide = nCruisers > 0 ? cruisers[0] : (nDestroyers > 0 ? destroyers[0] : nullptr);
    if (!guide)
        return false;
    m_stations.m_nFormationKind = kind;
    m_stations.m_fSpacing = spacing;
    const float s = spacing;
    int32_t gid = guide->GetID();
    int32_t next = 1;
    auto place = [&](SUnit* u, float x, float z) {
        if (next < count) {
            Place(&stations[next], x, z, gid, u->GetID(), next, this);
            ++next;
        }
    };

    if (kind == 16 || kind == 17) {
        // Columns by division astern: destroyer and cruiser divisions by
        // turns, then the cruiser divisions left over.
        AIObject* order[2 * MAX_TF_DIVISIONS];
        int nOrder = 0, d = 0, c = 0;
        // Two destroyer and three cruiser divisions come out as D1, C1, D2, C2, C3.
        while (d < nDestroyerDivs) {
            order[nOrder++] = destroyerDivs[d++];
            if (c < nCruiserDivs)
                order[nOrder++] = cruiserDivs[c++];
        }
        while (c < nCruiserDivs)
            order[nOrder++] = cruiserDivs[c++];
        SUnit* first = nullptr;
        float range = s;
        // The table starts at entry 0 here because the guide is not placed on its own: the first
        // ship of the column gives the formation its id, and carriers and heavy ships get no
        // station.
        next = 0;
        for (int k = 0; k < nOrder; ++k)
            for (int i = 0; i < n && next < count; ++i) {
                const uint32_t type = units[i]->GetType();
                const bool screen = type == UNIT_TYPE_LT_CRUISER || type == UNIT_TYPE_CRUISER
                    || type == UNIT_TYPE_ESCORT || type == UNIT_TYPE_DESTROYER;
                if (!screen || DivisionOf(units[i]) != order[k])
                    continue;
                if (!first) {
                    first = units[i];
                    gid = first->GetID();
                }
                AIFormationStation& r = stations[next];
                r.fDistance = range;
                r.fBearing = PI;
                r.nFormationId = gid;
                r.nUnitId = units[i]->GetID();
                r.nIndex = next++;
                r.pCommander = this;
                range += s;
            }
        if (!first)
            return false;
        return SetStations(stations, next, gid);
    }

    Place(&stations[0], 0.0f, 0.0f, gid, gid, 0, this);
    // Carriers in a column astern of the guide (the first a spacing astern,
    // not on the guide's own station), heavy ships in pairs abreast.
    float carrierZ = 0.0f;
    for (int i = 0; i < nCarriers; ++i)
        if (carriers[i] != guide) {
            carrierZ -= s;
            place(carriers[i], 0.0f, carrierZ);
        }
    // Leaves one more spacing behind the last carrier. With two carriers following the guide at -s
    // and -2s this becomes -3s; with none it stays 0.
    if (carrierZ < 0.0f)
        carrierZ -= s;
    int pair = 0;
    for (int i = 0; i < nHeavies; ++i)
        if (heavies[i] != guide) {
            // Pairs fill row by row: the first ship goes to -s, the second to s, the third to -s
            // one row astern.
            place(heavies[i], (pair % 2) ? s : -s, -(float)(pair / 2) * s);
            ++pair;
        }
    // The first free row behind the heavy ships: three placed ships fill two rows, so 4 / 2 gives
    // -2s.
    const float heavyZ = -(float)((pair + 1) / 2) * s;
    if (kind == FORMATION_TF_AA_1) {
        // A ring of screen ships, destroyers and cruisers by turns.
        const int screen = nCruisers + nDestroyers;
        // The step counts a guide that is itself a cruiser or destroyer, and the bearing moves on
        // past it, so its slot in the ring stays open. Eight ships stand 45 degrees apart.
        const float step = screen > 0 ? 2.0f * PI / (float)screen : 0.0f;
        float bearing = PI;
        int d = 0, c = 0;
        bool destroyerTurn = true;
        while (d < nDestroyers || c < nCruisers) {
            SUnit* u = nullptr;
            if ((destroyerTurn && d < nDestroyers) || c >= nCruisers)
                u = destroyers[d++];
            else
                u = cruisers[c++];
            destroyerTurn = !destroyerTurn;
            if (u != guide && next < count) {
                AIFormationStation& r = stations[next];
                r.fDistance = 4.0f * s;
                r.fBearing = bearing;
                r.nFormationId = gid;
                r.nUnitId = u->GetID();
                r.nIndex = next++;
                r.pCommander = this;
            }
            bearing += step;
        }
    } else if (kind == FORMATION_TF_ASW_1) {
        // Cruisers start behind whichever reaches further astern: with carriers to -3s and heavy
        // ships to -2s the first row is at -4.5s.
        float z = carrierZ;
        if (nHeavies > 0 && heavyZ < z)
            z = heavyZ;
        z -= 1.5f * s;
        int placed = 0;
        for (int i = 0; i < nCruisers; ++i) {
            if (cruisers[i] == guide)
                continue;
            // More than four cruisers sail in pairs, four or fewer in a single column; a guide
            // cruiser counts towards the number but takes no place.
            if (nCruisers > 4) {
                place(cruisers[i], (placed % 2) ? s : -s, z - (float)(placed / 2) * s);
            } else {
                place(cruisers[i], 0.0f, z - (float)placed * s);
            }
            ++placed;
        }
        for (int i = 0; i < nDestroyers; ++i) {
            // Destroyers spread outwards in a line ahead of the guide: -s, s, -2s, 2s.
            const float out = (float)(i / 2 + 1) * s;
            place(destroyers[i], (i % 2) ? out : -out, TF_SCREEN_AHEAD);
        }
    } else {
        return false;
    }
    return SetStations(stations, next, gid);
}

// ---------------------------------------------------------------- approach columns

bool AITacBasicVesselGroup::ComputeApproachColumns(int32_t kind, const AIApproachPair* pairs, int32_t count)
{
    if (!m_pGroup || !pairs || count < 1 || (kind != 19 && kind != 20))
        return false;
    // The destroyers lead, the guide the first ship of their first group.
    SUnit* guide = nullptr;
    // Role 2 is searched only when no destroyer group has a ship.
    for (int32_t role = 1; role <= 2 && !guide; ++role)
        for (int32_t i = 0; i < count && !guide; ++i)
            if (pairs[i].nRole == role && pairs[i].pGroup)
                guide = pairs[i].pGroup->GetFirstMember();
    if (!guide)
        return false;
    const int32_t gid = guide->GetID();
    float bearing = kind == 19 ? APPROACH_BEARING_19 : APPROACH_BEARING_20;
    const float bend = kind == 19 ? -APPROACH_BEND : APPROACH_BEND;
    float range = 0.0f;
    AIFormationStation records[MAX_STATIONS];
    // Each destroyer group's ships one behind the other, the column bending
    // away a little after each group.
    int n = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (pairs[i].nRole != 1 || !pairs[i].pGroup)
            continue;
        for (SUnit* u = pairs[i].pGroup->GetFirstMember(); u && n < MAX_STATIONS; u = u->GetGroupSibling()) {
            records[n] = { range, bearing, gid, u->GetID(), n, this };
            ++n;
            range += APPROACH_DESTROYER_STEP;
        }
        // n counts the ships of all groups so far, so empty groups at the start add no gap or
        // bend, while one after a filled group does.
        if (n > 0) {
            range += APPROACH_GROUP_GAP;
            bearing += bend;
        }
    }
    SetStations(records, n, gid);
    // With two groups of two, a step D and a gap G, the destroyers stand at 0, D, 2D+G and 3D+G.
    // The loop's last gap and this extra one put the first heavy ship at 4D+3G. With no destroyers
    // the range is still 0 and the heavy ships start at the guide.
    if (range > 0.0f) {
        range += APPROACH_GROUP_GAP;
        bearing += bend;
    }
    // The heavy ships beyond them; their stations replace the table's, the
    // destroyers keep the ones they were sent.
    n = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (pairs[i].nRole != 2 || !pairs[i].pGroup)
            continue;
        for (SUnit* u = pairs[i].pGroup->GetFirstMember(); u && n < MAX_STATIONS; u = u->GetGroupSibling()) {
            records[n] = { range, bearing, gid, u->GetID(), n, this };
            ++n;
            range += APPROACH_HEAVY_STEP;
        }
    }
    SetStations(records, n, gid);
    return true;
}

// ---------------------------------------------------------------- forming up

void AITacBasicVesselGroup::ResynchroniseMembers()
{
    // The first member that follows a guide decides it for all; -1 marks that none was found. The
    // caller has already tested m_pGroup.
    int32_t guideId = -1;
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling()) {
        AIUnit* ai = dynamic_cast<AIUnit*>(u->GetAIObject());
        int32_t id = 0;
        if (ai && ai->GetNavigatorTarget(&id)) {
            guideId = id;
            break;
        }
    }
    // Nobody follows a guide: the formation's own guide, if it has one.
    if (guideId == -1)
        guideId = m_stations.m_nFormationId;
    if (guideId == -1)
        return;
    SUnit* guide = FindMemberDeep(guideId);
    if (!guide && g_pWorld)
        guide = g_pWorld->FindUnit(guideId);
    SObject* guideBody = guide ? guide->GetPhysicsObject() : nullptr;
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling()) {
        AIFormationStation r;
        int32_t formationId = 0;
        int index = 0;
        if (!m_stations.FindEntry(u->GetID(), &r.fDistance, &r.fBearing, &formationId, &index)) {
            // A ship new to the formation keeps the place it is in.
            SObject* body = u->GetPhysicsObject();
            // Without a guide's body only the ships that already have an entry can be served,
            // because a new place must be measured from it.
            if (!guideBody || !body)
                continue;
            double range = 0.0, bearing = 0.0;
            RelativeRangeBearing(guideBody->GetGeoPosition(true), body->GetGeoPosition(true),
                guideBody->GetHeading(false), &bearing, &range);
            r.fDistance = (float)range;
            r.fBearing = (float)bearing;
            // The measured place is entered in the table as well, so that the ship has an entry
            // from then on and keeps the same place.
            index = m_stations.SetStationFor(u->GetID(), r.fDistance, r.fBearing);
            if (index < 0)
                continue;
        }
        r.nFormationId = guideId;
        r.nUnitId = u->GetID();
        r.nIndex = index;
        r.pCommander = nullptr;
        u->SendToAI(this, AIEVT_STATION_RECORD, (intptr_t)&r);
    }
}

// Works by cases: the own group forms a column, a group without subgroups gives its members their
// stations, and otherwise a leading subgroup is sought. Subgroups not yet handled get the same
// call, so the change moves down the tree.
bool AITacBasicVesselGroup::Resynchronise(SUnitGroup* group)
{
    if (!m_pGroup)
        return false;
    AdoptMembers();
    // The own group: a column behind its guide.
    if (group == m_pGroup)
        if (SUnit* guide = GetGuideUnit()) {
            m_uFlags |= 8u;
            SetFormation(FORMATION_COLUMN, FORM_UP_SPACING, guide->GetID(), 0);
            return true;
        }
    if (!m_pGroup->GetFirstChild()) {
        ResynchroniseMembers();
        return true;
    }
    SUnitGroup* subs[MAX_FORM_UP_SUBGROUPS];
    int n = 0;
    for (SUnitGroup* g = m_pGroup->GetFirstChild(); g && n < MAX_FORM_UP_SUBGROUPS; g = g->GetNextSibling()) {
        // Only the other subgroups are stored and count towards the limit; the changed one is
        // dealt with at once and plays no part in leading.
        if (g != group) {
            subs[n++] = g;
            continue;
        }
        // The group that changed forms up on its own.
        if (AIBasicCmdr* sub = OfGroup(g)) {
            sub->SetFlag8(true);
            sub->Resynchronise(group);
        }
    }
    if (n == 1) {
        AIBasicCmdr* sub = OfGroup(subs[0]);
        if (SUnit* guide = sub ? sub->GetGuideUnit() : nullptr)
            SetFormation(FORMATION_FORM_AS_ARE, FORM_UP_SPACING, guide->GetID(), 0);
        return true;
    }
    bool done[MAX_FORM_UP_SUBGROUPS] = {};
    if (!group) {
        // Subgroups on their own that keep to a ship outside the group lead
        // the formation as they are, their guide taking over the route.
        for (int i = 0; i < n; ++i) {
            AIBasicCmdr* sub = OfGroup(subs[i]);
            AIObject* followed = nullptr;
            // Needs both flag 8 and an outside guide; other subgroups wait for the last loop,
            // which passes them the null group.
            if (!sub || !(sub->GetFlags() & 8u) || !sub->GetOutsideGuide(&followed))
                continue;
            SUnit* guide = sub->GetGuideUnit();
            if (guide) {
                SetFormation(FORMATION_FORM_AS_ARE, FORM_UP_SPACING, guide->GetID(), 0);
                AIUnit* ai = dynamic_cast<AIUnit*>(guide->GetAIObject());
                AIUnit* from = dynamic_cast<AIUnit*>(followed);
                if (ai && from && ai != from)
                    ai->TakeOverNavigation(from);
            }
            sub->Resynchronise(nullptr);
            done[i] = true;
        }
    } else {
        // A subgroup holding a ship of the given group leads, its guide
        // taking over that ship's route.
        for (SUnit* member = group->GetFirstMember(); member; member = member->GetGroupSibling())
            for (int i = 0; i < n; ++i) {
                AIBasicCmdr* sub = OfGroup(subs[i]);
                // Once a subgroup has been handled for one ship, further ships of the group found
                // in it change nothing.
                if (done[i] || !sub || !subs[i]->Contains(member))
                    continue;
                if (SUnit* guide = sub->GetGuideUnit()) {
                    SetFormation(FORMATION_FORM_AS_ARE, FORM_UP_SPACING, guide->GetID(), 0);
                    AIUnit* ai = dynamic_cast<AIUnit*>(guide->GetAIObject());
                    AIUnit* from = dynamic_cast<AIUnit*>(member->GetAIObject());
                    if (ai && from && ai != from)
                        ai->TakeOverNavigation(from);
                }
                sub->Resynchronise(group);
                done[i] = true;
            }
    }
    for (int i = 0; i < n; ++i)
        if (!done[i])
            if (AIBasicCmdr* sub = OfGroup(subs[i]))
                sub->Resynchronise(group);
    return true;
}
