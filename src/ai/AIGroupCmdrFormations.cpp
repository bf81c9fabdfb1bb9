// Formation layouts of a group commander, and the delivery of stations to
// the members.
#include "ai/AIGroupCmdr.h"

#include "ai/AIMessages.h"
#include "engine/RVector3.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SObjectBase.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <cmath>

namespace {

// Bearings in the layouts are radians measured from the guide's heading: 0 is ahead and PI is
// astern.
constexpr float PI = 3.14159265f;
// Station of the boat that shadows a submarine, and the fan of the others.
constexpr float SHADOW_DISTANCE = 1600.0f;
// This is 30 degrees, and the fan step below is 20 degrees.
constexpr float SHADOW_BEARING = 0.523599f;
constexpr float FAN_STEP = 0.3490659f;
// Side offset of a loose attack column.
constexpr float LOOSE_SIDE = 5.0f;
// Members in one row of the beach layout; the row count is rounded up, so 11 members make two
// rows.
constexpr int BEACH_ROW = 10;

// Turns an offset into the polar form that stations use, with x to the side and z ahead, so a
// negative z lies astern.
void FromOffset(AIFormationStation& r, float x, float z)
{
    r.fDistance = std::sqrt(x * x + z * z);
    r.fBearing = GetVectorHeading(RVector3(x, 0.0f, z));
}

} // namespace

// Fills the records with places only; the caller assigns the unit ids. It also changes the station
// table's kind, spacing and reform flag, even when it then returns false for a kind it does not
// lay out. False therefore tells SetFormation to try the layouts that need the actual units.
bool AIGroupCmdr::ComputeStations(
    int32_t kind, float spacing, int32_t count, AIFormationStation* records, int32_t formationId)
{
    if (!records || count < 1 || count > MAX_STATIONS)
        return false;
    if (kind == 0)
        kind = FORMATION_COLUMN;
    m_stations.m_nFormationKind = kind;
    m_stations.m_fSpacing = spacing;
    m_stations.m_uFlags &= ~AIStationTable::STATION_REFORM;
    for (int32_t i = 0; i < count; ++i) {
        records[i] = AIFormationStation();
        records[i].nFormationId = formationId;
        records[i].nUnitId = 0;
        records[i].nIndex = i;
        records[i].pCommander = this;
    }
    const float s = spacing;
    switch (kind) {
    case FORMATION_COLUMN:
        // Index 0 is the guide and keeps its default record; the loop starts at 1 and strings the
        // others out astern.
        for (int32_t i = 1; i < count; ++i) {
            records[i].fDistance = (float)i * s;
            records[i].fBearing = PI;
        }
        return true;
    case FORMATION_LINE_ABREAST:
    case FORMATION_WEDGE:
    case FORMATION_INVERT_WEDGE: {
        const float pair[3][2]
            = { { PI / 2.0f, 3.0f * PI / 2.0f }, { 2.356195f, 3.926991f }, { PI / 4.0f, 5.497787f } };
        const float* b = pair[kind == FORMATION_LINE_ABREAST ? 0 : (kind == FORMATION_WEDGE ? 1 : 2)];
        // Members go out in pairs, odd indices on the first bearing and even ones on the second.
        // Indices 1 and 2 stand at one spacing, 3 and 4 at two. In a wedge the bearings are 135
        // and 225 degrees, in an inverted wedge 45 and 315.
        for (int32_t i = 1; i < count; ++i) {
            records[i].fDistance = (float)((i + 1) / 2) * s;
            records[i].fBearing = b[(i - 1) % 2];
        }
        return true;
    }
    case FORMATION_ECHELON_LEFT:
    case FORMATION_ECHELON_RIGHT:
        for (int32_t i = 1; i < count; ++i) {
            records[i].fDistance = (float)i * s;
            // 225 degrees is the left quarter astern and 135 degrees the right one.
            records[i].fBearing = kind == FORMATION_ECHELON_LEFT ? 3.926991f : 2.356195f;
        }
        return true;
    case FORMATION_RING: {
        // A single member would make the divisor zero, so its step is set to 0.
        const float step = count < 2 ? 0.0f : (360.0f / (float)(count - 1)) * PI / 180.0f;
        for (int32_t i = 0; i < count; ++i) {
            records[i].fDistance = s;
            records[i].fBearing = WrapTwoPi(step / 2.0f + (float)i * step);
        }
        return true;
    }
    case FORMATION_HIT_THE_BEACH1: {
        const int32_t rows = (count + BEACH_ROW - 1) / BEACH_ROW;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t r = i / BEACH_ROW, k = i % BEACH_ROW;
            // Each row is shifted one spacing to the side and one ahead, and its members stand a
            // whole row count apart, so no two share a side offset. With 25 members there are
            // three rows, and index 12 (row 1, place 2) gets x = 7 spacings and z = 1.
            FromOffset(records[i], (float)r * s + (float)k * (float)rows * s, (float)r * s);
        }
        return true;
    }
    case FORMATION_LOOSE_ATK_COLUMN:
        // Odd members stand slightly to one side of the guide's track and even ones to the other,
        // each a further spacing astern.
        for (int32_t i = 1; i < count; ++i)
            FromOffset(records[i], (i % 2) ? LOOSE_SIDE : -LOOSE_SIDE, -(float)i * s);
        return true;
    case 7:
    case 8:
    case FORMATION_FORM_AS_ARE:
    case FORMATION_CONVOY_LINE:
    case FORMATION_CONVOY_BENT:
    case FORMATION_TF_AA_1:
    case FORMATION_TF_ASW_1:
    case FORMATION_TF_PICK:
        // Laid out elsewhere; the kind stays.
        return false;
    default:
        // FORMATION_ASW_SHADOW also ends up here, which is why SetFormation stores that kind again
        // before laying it out.
        m_stations.m_nFormationKind = 0;
        return false;
    }
}

// Picks the guide, lays the group out round it and delivers the result through SetStations. The
// guide's unit id serves as the formation id throughout.
bool AIGroupCmdr::SetFormation(int32_t kind, float spacing, int32_t guideId, int32_t shadowedId)
{
    if (!m_pGroup)
        return false;
    SUnit* units[MAX_COLLECTED];
    int count = 0;
    CollectUnits(true, &count, MAX_COLLECTED, units, true);
    if (count < 1)
        return false;
    SUnit* guide = nullptr;
    // With no guide named, the present guide is kept, and the first collected unit steps in when
    // there is none.
    if (guideId < 1) {
        guide = GetGuideUnit();
        if (!guide)
            guide = units[0];
    } else {
        for (int i = 0; i < count && !guide; ++i)
            if (units[i]->GetID() == guideId)
                guide = units[i];
        // A group may form on a unit outside it that its members track.
        for (int i = 0; i < count && !guide; ++i)
            if (SPlot* plot = units[i]->GetPlot())
                if (SContact* c = plot->FindContactByUnitId(guideId, 0))
                    guide = c->GetUnit();
    }
    if (!guide)
        return false;
    const int32_t gid = guide->GetID();
    AIFormationStation records[MAX_STATIONS];
    // The guide takes record 0 and the others follow in the order they were collected: units A, B,
    // C with guide B give B, A, C.
    if (ComputeStations(kind == 0 ? FORMATION_COLUMN : kind, spacing, count, records, gid)) {
        records[0].nUnitId = gid;
        int32_t next = 1;
        for (int i = 0; i < count && next < count; ++i)
            if (units[i] != guide)
                records[next++].nUnitId = units[i]->GetID();
        return SetStations(records, count, gid);
    }
    switch (kind) {
    case FORMATION_FORM_AS_ARE: {
        m_stations.m_nFormationKind = FORMATION_FORM_AS_ARE;
        SObject* guideBody = guide->GetPhysicsObject();
        if (!guideBody)
            return false;
        // The present places become the stations: each range and bearing is taken relative to the
        // guide's position and heading, so the shape turns with the guide.
        const SGeoPosition from = guideBody->GetGeoPosition(true);
        const double heading = guideBody->GetHeading(false);
        records[0] = AIFormationStation();
        records[0].nFormationId = gid;
        records[0].nUnitId = gid;
        records[0].pCommander = this;
        int32_t next = 1;
        for (int i = 0; i < count && next < count; ++i) {
            SObject* body = units[i] == guide ? nullptr : units[i]->GetPhysicsObject();
            // A unit without a physics object has no position to keep and gets no station; next
            // counts only the records filled.
            if (!body)
                continue;
            double bearing = 0.0, range = 0.0;
            RelativeRangeBearing(from, body->GetGeoPosition(true), heading, &bearing, &range);
            AIFormationStation& r = records[next];
            r.fDistance = (float)range;
            r.fBearing = (float)bearing;
            r.nFormationId = gid;
            r.nUnitId = units[i]->GetID();
            r.nIndex = next++;
            r.pCommander = this;
        }
        return SetStations(records, next, gid);
    }
    case FORMATION_CONVOY_LINE:
    case FORMATION_CONVOY_BENT:
        return ComputeConvoyStations(kind, spacing, units, records, count);
    case FORMATION_TF_AA_1:
    case FORMATION_TF_ASW_1:
    case FORMATION_TF_PICK:
        return ComputeTaskForceStations(kind, spacing, units, records, count);
    case FORMATION_ASW_SHADOW: {
        m_stations.m_nFormationKind = FORMATION_ASW_SHADOW;
        // Record 0 stays empty when no member shadows.
        records[0] = AIFormationStation();
        records[0].nFormationId = gid;
        records[0].pCommander = this;
        int32_t next = 1;
        // The others fan out to alternate sides at the same distance: 20, -20, 40, -40 degrees and
        // so on. The angle grows only after the negative side is used.
        float magnitude = FAN_STEP;
        bool positive = true;
        bool shadowTaken = false;
        for (int i = 0; i < count; ++i) {
            if (!shadowTaken && units[i]->GetID() == shadowedId) {
                records[0].fDistance = SHADOW_DISTANCE;
                records[0].fBearing = SHADOW_BEARING;
                records[0].nUnitId = shadowedId;
                shadowTaken = true;
                continue;
            }
            if (next >= count)
                continue;
            AIFormationStation& r = records[next];
            r.fDistance = spacing;
            r.fBearing = positive ? magnitude : -magnitude;
            r.nFormationId = gid;
            r.nUnitId = units[i]->GetID();
            r.nIndex = next++;
            r.pCommander = this;
            if (!positive)
                magnitude += FAN_STEP;
            positive = !positive;
        }
        return SetStations(records, count, gid);
    }
    default:
        return false;
    }
}

// Every delivery of a new layout passes through here: the table is prepared and filled, and each
// record goes to its member. A unit id that is not a member's still gets its entry, but nothing is
// sent for it.
bool AIGroupCmdr::SetStations(AIFormationStation* records, int32_t count, int32_t formationId)
{
    if (!records || count < 1)
        return false;
    // Set before the table is prepared, so the tick counts as having had its delivery even if
    // Prepare fails.
    m_uCmdrFlags |= CMDR_STATIONS_DELIVERED;
    if (!m_stations.Prepare(formationId, count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const AIFormationStation& r = records[i];
        m_stations.SetEntry(i, r.fDistance, r.fBearing, r.nUnitId);
        // The member gets a pointer into the caller's array, which is good only until the caller
        // returns.
        if (SUnit* member = FindMember(r.nUnitId))
            member->SendToAI(this, AIEVT_STATION_RECORD, (intptr_t)&r);
    }
    // Called last, when the whole table is filled.
    PlaceOnStations();
    return true;
}

// Rebuilds one member's record from the table without changing the table; false when the unit is
// not a member or has no entry.
bool AIGroupCmdr::ResendStation(int32_t unitId)
{
    SUnit* member = FindMember(unitId);
    float distance = 0.0f, bearing = 0.0f;
    int32_t formationId = 0;
    int index = 0;
    if (!member || !m_stations.FindEntry(unitId, &distance, &bearing, &formationId, &index))
        return false;
    AIFormationStation r;
    r.fDistance = distance;
    r.fBearing = bearing;
    r.nFormationId = formationId;
    r.nUnitId = unitId;
    r.nIndex = index;
    r.pCommander = this;
    member->SendToAI(this, AIEVT_STATION_RECORD, (intptr_t)&r);
    return true;
}

bool AIGroupCmdr::ResendStations()
{
    if (!m_pGroup)
        return false;
    AIBasicCmdr* owner = this;
    // A group that is not independent takes its stations from the table of the commander above,
    // and the records name that commander as their owner. An independent group, or one with no
    // such commander, uses its own.
    if (!(m_uFlags & 8u))
        if (AIBasicCmdr* above = dynamic_cast<AIBasicCmdr*>(m_pCmdr))
            owner = above;
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling()) {
        float distance = 0.0f, bearing = 0.0f;
        int32_t formationId = 0;
        int index = 0;
        // Members without an entry are passed over, and the result is still true.
        if (!owner->m_stations.FindEntry(u->GetID(), &distance, &bearing, &formationId, &index))
            continue;
        AIFormationStation r;
        r.fDistance = distance;
        r.fBearing = bearing;
        r.nFormationId = formationId;
        r.nUnitId = u->GetID();
        r.nIndex = index;
        r.pCommander = owner;
        u->SendToAI(this, AIEVT_STATION_RECORD, (intptr_t)&r);
    }
    return true;
}

// Passes the guide role from the given unit to the first collected one, and does nothing unless
// that unit is the present guide. The new guide's id becomes the formation id, so every record is
// sent out again.
SUnit* AIGroupCmdr::HandOverGuide(SUnit* unit)
{
    if (!m_pGroup || !unit || unit != GetFormationGuide(true))
        return nullptr;
    SUnit* units[MAX_COLLECTED];
    int count = 0;
    CollectUnits(true, &count, MAX_COLLECTED, units, true);
    if (count < 1)
        return nullptr;
    SUnit* guide = units[0];
    const int32_t gid = guide->GetID();
    AIFormationStation records[MAX_STATIONS];
    records[0] = AIFormationStation();
    records[0].nFormationId = gid;
    records[0].nUnitId = gid;
    records[0].pCommander = this;
    for (int i = 1; i < count; ++i) {
        AIFormationStation& r = records[i];
        r = AIFormationStation();
        int32_t formationId = 0;
        int index = i;
        // The others keep the distance and bearing they had, now counted from the new guide. The
        // index is reset on failure because a unit without an entry takes its place in the
        // collection order.
        if (!m_stations.FindEntry(units[i]->GetID(), &r.fDistance, &r.fBearing, &formationId, &index)) {
            r.fDistance = 0.0f;
            r.fBearing = 0.0f;
            index = i;
        }
        r.nFormationId = gid;
        r.nUnitId = units[i]->GetID();
        r.nIndex = index;
        r.pCommander = this;
    }
    return SetStations(records, count, gid) ? guide : nullptr;
}

bool AIGroupCmdr::GetGuide(SUnit** unit, SUnitGroup** group)
{
    if (unit)
        *unit = nullptr;
    if (group)
        *group = nullptr;
    if (!m_pGroup)
        return false;
    // Outside a formation the group steers by the tracked group alone, and no unit is returned.
    if (!(m_uCmdrFlags & CMDR_IN_FORMATION)) {
        SUnitGroup* tracked = m_stations.m_pTrackedGroup;
        if (group)
            *group = tracked;
        return tracked != nullptr;
    }
    SUnit* guide = GetFormationGuide(true);
    // The guide is sought in steps: the own formation's, then that of the commander above for a
    // group that is not independent, then a new column at spacing 1000, and last the plain guide
    // unit. The column step changes the station table and sends records to members, so this is
    // more than a query.
    if (!guide && m_pCmdr && !(m_uFlags & 8u))
        if (AIBasicCmdr* above = dynamic_cast<AIBasicCmdr*>(m_pCmdr))
            guide = above->GetFormationGuide(true);
    if (!guide) {
        SetFormation(FORMATION_COLUMN, 1000.0f, -1, 0);
        guide = GetFormationGuide(true);
    }
    if (!guide)
        guide = GetGuideUnit();
    if (unit)
        *unit = guide;
    return guide != nullptr;
}

// Finds the slowest and fastest full-throttle speeds among the members. Both result pointers are
// required, while flag may be null. A group that is not independent gives the answer of the group
// commander above, which may pass it further up.
bool AIGroupCmdr::GetSpeedRange(float* lowest, float* highest, bool* flag)
{
    *lowest = 10000.0f;
    *highest = 0.0f;
    if (flag)
        *flag = false;
    if (!(m_uFlags & 8u))
        if (AIGroupCmdr* above = dynamic_cast<AIGroupCmdr*>(m_pCmdr))
            return above->GetSpeedRange(lowest, highest, flag);
    if (!m_pGroup)
        return false;
    SUnit* units[MAX_COLLECTED];
    int count = 0;
    CollectUnits(true, &count, MAX_COLLECTED, units, true);
    // Units without propulsion are left out. A destroyed one counts as 0 and so pulls the lowest
    // speed down to 0. If no unit counts, the starting values 10000 and 0 remain.
    for (int i = 0; i < count; ++i) {
        SPropulsion* p = dynamic_cast<SPropulsion*>(units[i]->GetPropulsion());
        if (!p)
            continue;
        const float top = units[i]->IsDestroyed() ? 0.0f : p->ThrottleToSpeed(1.0f);
        if (top < *lowest)
            *lowest = top;
        if (top > *highest)
            *highest = top;
    }
    return true;
}

// Codes 1 to 5 are ahead and 6 to 9 astern, as fractions of full speed: with a full speed of 20,
// code 3 gives 12 and code 7 gives -6. Any other code means stop.
float AIGroupCmdr::TelegraphSpeed(int32_t code, float fullSpeed)
{
    static const float fractions[] = { 0.0f, 0.15f, 0.3f, 0.6f, 0.9f, 1.0f, -0.15f, -0.3f, -0.6f, -0.9f };
    if (code < 1 || code > 9)
        return 0.0f;
    return fullSpeed * fractions[code];
}
