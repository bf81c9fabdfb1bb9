// The mission's objectives: read from the OBJECTIVE sections, judged while
// the mission runs where they hang on positions, identification and time,
// revealed when their triggers fire. The game's own world judges the rest
// (losses, tonnage, radio) when the mission ends.

#include "wwii/WWIISWorld.h"

#include "engine/PNetwork.h"
#include "engine/UFileProfile.h"
#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SDateTime.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "wwii/WWIISCodes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Applies to SURVIVE and DESTROY objectives that count many units. The forms that name one unit or
// a group read no percentage.
constexpr int32_t DEFAULT_PERCENTAGE = 90;
// Used only for DAMAGE objectives, which are about a single unit.
constexpr int32_t DEFAULT_DAMAGE_PERCENTAGE = 50;
// Stands in when a location gives neither Range nor Radius.
constexpr float DEFAULT_RANGE = 200.0f;
// A unit of a subgroup of the player's group counts as arrived this close.
constexpr float SUBGROUP_ARRIVAL = 200.0f;
constexpr float SECONDS_PER_HOUR = 3600.0f;
constexpr double SECONDS_PER_DAY = 86400.0;
// The home base counts as reached within 5 km.
constexpr double HOME_BASE_RANGE_SQUARED = 25000000.0;
// The contact flag that marks a contact as known for what it is.
constexpr uint32_t CONTACT_KNOWN = 0x1;

// A target keeps one 32-bit word for ids, codes and floats alike, so a float goes in by its bit
// pattern, not by its value: 1.0 is stored as 0x3F800000, not as 1. memcpy does this without
// breaking the aliasing rules.
uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float BitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Keywords in a scenario match in upper or lower case alike.
bool Is(const char* keyword, const char* name)
{
    return strcasecmp(keyword, name) == 0;
}

// Only the presence of the key matters here. The value is read into a scratch buffer and dropped,
// so the caller reads it again in the type it needs.
bool HasKey(UProfile* profile, const char* section, const char* key)
{
    char value[PROFILE_VALUE_LENGTH];
    return profile->GetString(section, key, value, "", (int)sizeof value);
}

// Seconds from the start to the date of the section's Date<suffix> and
// Time<suffix> keys; false without the date.
bool ReadSecondsAfter(
    UProfile* profile, const char* section, const char* suffix, const SDateTime& start, float* seconds)
{
    // Dates can be read only from a file profile. On any failure *seconds is left untouched, so
    // each caller sets its own default. A date before the start gives a negative number.
    UFileProfile* file = dynamic_cast<UFileProfile*>(profile);
    SDateTime date = start;
    if (!file || !date.Read(*file, section, suffix))
        return false;
    *seconds = (float)(date.DaysSince(start) * SECONDS_PER_DAY);
    return true;
}

// Whether the unit is in the group or in a group below it.
bool InGroupTree(const SUnit* unit, const SUnitGroup* group)
{
    // Climbs from the unit's own group through the parents. A null unit, a unit without a group
    // and a null group all end in false.
    for (SUnitGroup* g = unit ? unit->GetGroup() : nullptr; g; g = g->GetParent())
        if (g == group)
            return true;
    return false;
}

} // namespace

// ---- Targets ------------------------------------------------------------------

void WWIISObjectiveTarget::SetUnit(const SUnit* unit)
{
    // The target holds the unit's id and not its pointer, so it cannot dangle if the unit goes
    // away. A null unit is stored as NO_UNIT, which GetUnit turns back into null.
    m_uTag = UNIT;
    m_uWord = (uint32_t)(unit ? unit->GetID() : NO_UNIT);
}

void WWIISObjectiveTarget::SetGroup(const SUnitGroup* group)
{
    m_uTag = GROUP;
    m_uWord = (uint32_t)(group ? group->GetID() : NO_GROUP);
}

// Longitudes, tonnages and durations in seconds are stored this way.
void WWIISObjectiveTarget::SetFloat(float value)
{
    m_uTag = VALUE;
    m_uWord = FloatBits(value);
}

// There is no check of the tag, unlike in GetUnit and GetGroup. The caller must know from the
// objective's kind that the word holds a float; an id read this way would give a meaningless
// number.
float WWIISObjectiveTarget::GetFloat() const
{
    return BitsFloat(m_uWord);
}

// Looks the unit up afresh on each call, first among the units in the world and then among the
// delayed ones, so the target holds good before and after a late entry. Callers must expect null:
// for another tag, for NO_UNIT, without a world, or when neither list has the id.
SUnit* WWIISObjectiveTarget::GetUnit() const
{
    const int32_t id = GetId();
    if (m_uTag != UNIT || id == NO_UNIT || !g_pWorld)
        return nullptr;
    if (SUnit* unit = g_pWorld->FindUnit(id))
        return unit;
    return g_pWorld->FindDelayedUnit(id);
}

// Works as GetUnit does, for a target tagged GROUP.
SUnitGroup* WWIISObjectiveTarget::GetGroup() const
{
    const int32_t id = GetId();
    if (m_uTag != GROUP || id == NO_GROUP || !g_pWorld)
        return nullptr;
    if (SUnitGroup* group = g_pWorld->FindGroup(id))
        return group;
    return g_pWorld->FindDelayedGroup(id);
}

// A position is split in two: the longitude lies in the target's word and the latitude here, again
// as float bits. SetLatitude is the matching writer.
float WWIISObjective::GetLatitude() const
{
    return BitsFloat(m_uSecond);
}

void WWIISObjective::SetLatitude(float latitude)
{
    m_uSecond = FloatBits(latitude);
}

// ---- Reading ------------------------------------------------------------------

bool WWIISWorld::ParseObjective(UProfile* profile, const char* section, WWIISObjective* o)
{
    // Dates in the section count from the scenario's start: the
    // environment's present date while the scenario is read.
    const SDateTime start;
    // Must come before the target is read, since only a REACH section with a known Group replaces
    // it.
    o->m_nReachGroup = WWIISObjectiveTarget::NO_GROUP;
    char keyword[PROFILE_VALUE_LENGTH];
    // This is the one failure that reports no load fault: a section without the key simply holds
    // no objective. Each later return of false follows a reported fault.
    if (!profile->GetString(section, "Objective", keyword, "", (int)sizeof keyword))
        return false;
    if (!ReadObjectiveTarget(profile, section, keyword, o))
        return false;

    profile->GetBool(section, "Primary", &o->m_bPrimary, false);
    profile->GetBool(section, "Hidden", &o->m_bHidden, false);
    profile->GetBool(section, "PlayerMust", &o->m_bPlayerMust, false);
    profile->GetInt(section, "Score", &o->m_nScore, 0);
    char trigger[PROFILE_VALUE_LENGTH];
    // Naming a trigger hides the objective even where Hidden is false or absent.
    if (profile->GetString(section, "Trigger", trigger, "", (int)sizeof trigger))
        o->m_bHidden = true;
    o->m_trigger = WWIISTrigger();
    // Runs for a Hidden objective without a Trigger key too. The keyword is then empty and falls
    // through to the time trigger below.
    if (o->m_bHidden) {
        WWIISTrigger& t = o->m_trigger;
        if (Is(trigger, "CONTACT")) {
            t.m_nKind = TRIGGER_CONTACT;
            profile->GetInt(section, "TriggerGroup", &t.m_nGroup, 0);
        } else if (Is(trigger, "REACH")) {
            t.m_nKind = TRIGGER_REACH;
            profile->GetFloat(section, "TriggerLongitude", &t.m_fLongitude, 0.0f);
            profile->GetFloat(section, "TriggerLatitude", &t.m_fLatitude, 0.0f);
            profile->GetFloat(section, "TriggerRange", &t.m_fRange, 0.0f);
        } else {
            // Any keyword other than CONTACT and REACH ends here. Without a trigger date the time
            // is 0, which TriggerFires takes as reached as soon as the mission time is 0 or more.
            t.m_nKind = TRIGGER_TIME;
            if (!ReadSecondsAfter(profile, section, "Trigger", start, &t.m_fTime))
                t.m_fTime = 0.0f;
        }
    }
    // A missing start or end leaves that side of the time window open.
    if (!ReadSecondsAfter(profile, section, "Start", start, &o->m_fStartTime))
        o->m_fStartTime = 0.0f;
    if (!ReadSecondsAfter(profile, section, "End", start, &o->m_fEndTime))
        o->m_fEndTime = OBJECTIVE_OPEN_END;

    // Side is an index into g_aSideInfo, while the objective stores the alignment found there.
    // UpdateMission compares that with the player's alignment, so the two must not be mixed up.
    int side = -1;
    profile->GetInt(section, "Side", &side, -1);
    if (side == -1) {
        // The player's side; a scenario without units has no player, and
        // its objectives belong to nobody's side.
        SUnit* player = GetPlayerUnit();
        o->m_nAlignment = player ? player->GetAlignment() : UNIT_ALIGN_NEUTRAL;
    } else if (side >= 0 && side < WORLD_SIDE_MAX) {
        o->m_nAlignment = g_aSideInfo[side].nAlignment;
    } else {
        ReportLoadFault(profile, section, "Side", "no such side");
        return false;
    }
    // State of the running mission, which UpdateMission changes from here on.
    o->m_bMet = false;
    o->m_bExpired = false;
    return true;
}

// Sets the objective's kind and packs what it aims at into m_pUnit: a unit, a group, a code or a
// float, according to the kind. Whoever reads the target later must go by m_nKind. When it returns
// false a load fault has been reported.
bool WWIISWorld::ReadObjectiveTarget(
    UProfile* profile, const char* section, const char* keyword, WWIISObjective* o)
{
    // Shared by the unit and group lambdas below, which capture it by reference.
    int id = 0;
    // The unit of a Unit key, among the units and then the delayed ones.
    const auto unitTarget = [&](bool keepName) {
        profile->GetInt(section, "Unit", &id, 0);
        SUnit* unit = FindUnit(id);
        if (!unit)
            unit = FindDelayedUnit(id);
        // A unit that is not found is stored as NO_UNIT and returned as null. Only DESTROY treats
        // that as a fault; the other callers go on.
        o->m_pUnit.SetUnit(unit);
        o->m_sUnitName = (unit && keepName) ? unit->GetName() : "";
        return unit;
    };
    // The group of a Group key, among the groups only; -1 names none.
    const auto groupTarget = [&]() {
        profile->GetInt(section, "Group", &id, -1);
        SUnitGroup* group = id != -1 ? FindGroup(id) : nullptr;
        o->m_pUnit.SetGroup(group);
        o->m_sUnitName = group ? group->m_szName : "";
    };
    // Returns false after reporting an unknown category, and the caller must then give up the
    // section.
    const auto categoryTarget = [&]() {
        char text[PROFILE_VALUE_LENGTH];
        profile->GetString(section, "Category", text, "", (int)sizeof text);
        const uint32_t category = LookUpUnitCategory(text);
        if (!category)
            ReportLoadFault(profile, section, "Category", "return UNIT_CAT_UNKNOWN");
        o->m_pUnit.SetCode(category);
        return category != 0;
    };
    // Reports nothing and returns nothing, so a type, unlike a category, cannot make the section
    // fail here.
    const auto typeTarget = [&]() {
        char text[PROFILE_VALUE_LENGTH];
        profile->GetString(section, "Type", text, "", (int)sizeof text);
        o->m_pUnit.SetCode(UnitTypeCodeAnyCategory(text));
    };
    const auto percentage = [&](int32_t def) {
        int p = def;
        profile->GetInt(section, "Percentage", &p, def);
        o->SetPercentage(p);
    };
    // Fills three places: longitude in the target's word, latitude in the second word, range in
    // m_fRange. Radius is looked at only when Range is absent, so Range wins if both are given.
    const auto location = [&]() {
        float lon = 0.0f, lat = 0.0f, range = DEFAULT_RANGE;
        profile->GetFloat(section, "Longitude", &lon, 0.0f);
        profile->GetFloat(section, "Latitude", &lat, 0.0f);
        if (!profile->GetFloat(section, "Range", &range, DEFAULT_RANGE))
            profile->GetFloat(section, "Radius", &range, DEFAULT_RANGE);
        o->m_pUnit.SetFloat(lon);
        o->SetLatitude(lat);
        o->m_fRange = range;
    };

    // The order of the tests decides when a section has several keys: Unit comes before Category,
    // and Category before Type. The unit form returns early because a single unit needs no
    // percentage.
    if (Is(keyword, "SURVIVE")) {
        if (HasKey(profile, section, "Unit")) {
            o->m_nKind = OBJECTIVE_SURVIVE_UNIT;
            unitTarget(true);
            return true;
        }
        if (HasKey(profile, section, "Category")) {
            o->m_nKind = OBJECTIVE_SURVIVE_CATEGORY;
            if (!categoryTarget())
                return false;
        } else if (HasKey(profile, section, "Type")) {
            o->m_nKind = OBJECTIVE_SURVIVE_TYPE;
            typeTarget();
        } else {
            o->m_nKind = OBJECTIVE_SURVIVE;
        }
        // Reached by the category, type and general forms. With no Percentage key the value is 90.
        percentage(DEFAULT_PERCENTAGE);
    } else if (Is(keyword, "DESTROY")) {
        // Unit and Group return early and skip the percentage, as the unit form of SURVIVE does.
        if (HasKey(profile, section, "Unit")) {
            o->m_nKind = OBJECTIVE_DESTROY_UNIT;
            SUnit* unit = unitTarget(true);
            if (!unit) {
                ReportLoadFault(profile, section, "Unit", "objective.m_sUnitName = NULL;");
                return false;
            }
            // An aircraft cannot be the named target; the section fails to load.
            if (unit->GetCategory() == UNIT_CAT_AIRCRAFT) {
                ReportLoadFault(
                    profile, section, "Unit", "objective.m_pUnit->GetCategory() == UNIT_CAT_AIRCRAFT");
                return false;
            }
            return true;
        }
        if (HasKey(profile, section, "Group")) {
            o->m_nKind = OBJECTIVE_DESTROY_GROUP;
            groupTarget();
            return true;
        }
        if (HasKey(profile, section, "Category")) {
            o->m_nKind = OBJECTIVE_DESTROY_CATEGORY;
            if (!categoryTarget())
                return false;
        } else if (HasKey(profile, section, "Type")) {
            o->m_nKind = OBJECTIVE_DESTROY_TYPE;
            typeTarget();
        } else {
            o->m_nKind = OBJECTIVE_DESTROY;
        }
        percentage(DEFAULT_PERCENTAGE);
    } else if (Is(keyword, "DAMAGE")) {
        if (HasKey(profile, section, "Unit")) {
            o->m_nKind = OBJECTIVE_DAMAGE_UNIT;
            unitTarget(true);
            percentage(DEFAULT_DAMAGE_PERCENTAGE);
        }
    } else if (Is(keyword, "REACH")) {
        if (HasKey(profile, section, "Unit")) {
            o->m_nKind = OBJECTIVE_REACH_UNIT;
            unitTarget(true);
        } else {
            o->m_nKind = OBJECTIVE_REACH;
            location();
        }
        // In a REACH section Group names who has to arrive, not the target. It is read into a
        // variable of its own because groupTarget would overwrite m_pUnit, which already holds the
        // unit or the longitude. Without the key, or with an unknown group, m_nReachGroup stays
        // NO_GROUP and JudgeObjective falls back on the player's side.
        int group = -1;
        profile->GetInt(section, "Group", &group, -1);
        if (group != -1)
            if (SUnitGroup* g = FindGroup(group))
                o->m_nReachGroup = g->GetID();
    } else if (Is(keyword, "IDENTIFY")) {
        if (HasKey(profile, section, "Unit")) {
            o->m_nKind = OBJECTIVE_IDENTIFY_UNIT;
            unitTarget(true);
        } else if (HasKey(profile, section, "Group")) {
            o->m_nKind = OBJECTIVE_IDENTIFY_GROUP;
            groupTarget();
        }
    } else if (Is(keyword, "TONNAGE")) {
        char type[PROFILE_VALUE_LENGTH];
        profile->GetString(section, "Type", type, "", (int)sizeof type);
        // Any type other than CARGO and WARSHIP, or none, counts as general tonnage.
        o->m_nKind = Is(type, "CARGO") ? OBJECTIVE_TONNAGE_CARGO
            : Is(type, "WARSHIP")      ? OBJECTIVE_TONNAGE_WARSHIP
                                       : OBJECTIVE_TONNAGE;
        float tonnage = 0.0f;
        profile->GetFloat(section, "Tonnage", &tonnage, 0.0f);
        o->m_pUnit.SetFloat(tonnage);
    } else if (Is(keyword, "RETURN_TO_BASE")) {
        o->m_nKind = OBJECTIVE_RETURN_TO_BASE;
        // The base's name goes into the world and not into the objective. There is one home base
        // for the mission, so a later RETURN_TO_BASE section replaces the name read by an earlier
        // one. ReachedHomeBase looks it up.
        profile->GetString(section, "Home", m_szHomeBase, "", (int)sizeof m_szHomeBase);
    } else if (Is(keyword, "RADIO_CONTACT") || Is(keyword, "RADIO_WEATHER")) {
        o->m_nKind = Is(keyword, "RADIO_CONTACT") ? OBJECTIVE_RADIO_CONTACT : OBJECTIVE_RADIO_WEATHER;
        int count = 1;
        profile->GetInt(section, "Count", &count, 1);
        o->m_pUnit.SetCode((uint32_t)count);
    } else if (Is(keyword, "DURATION")) {
        o->m_nKind = OBJECTIVE_DURATION;
        float hours = 0.0f;
        profile->GetFloat(section, "Duration", &hours, 0.0f);
        // Stored in seconds because JudgeObjective compares it with the mission time: 1.5 hours
        // become 5400.
        o->m_pUnit.SetFloat(hours * SECONDS_PER_HOUR);
    } else if (Is(keyword, "SPECIAL")) {
        int special = 1;
        profile->GetInt(section, "ID", &special, 1);
        // The id is added to OBJECTIVE_SPECIAL to form the kind. The upper bound keeps that sum
        // from overflowing a signed 32-bit integer, and the lower one keeps the kind above
        // OBJECTIVE_SPECIAL itself.
        if (special < 1 || special > INT32_MAX - OBJECTIVE_SPECIAL) {
            ReportLoadFault(profile, section, "ID", "no special objective");
            return false;
        }
        o->m_nKind = OBJECTIVE_SPECIAL + special;
        if (HasKey(profile, section, "Type"))
            typeTarget();
        else if (HasKey(profile, section, "Unit"))
            unitTarget(false);
        else
            location();
    }
    return true;
}

// ---- Judging ------------------------------------------------------------------

void WWIISWorld::UpdateMission()
{
    // Without a player nothing happens at all: no reveal, no expiry and no judging.
    SUnit* player = GetPlayerUnit();
    if (!player)
        return;
    const int32_t alignment = player->GetAlignment();
    // Two clocks are in use. Start and end times are held against the world clock, triggers and
    // durations against the mission time.
    const double worldTime = m_dClock;
    const float missionTime = GetTime();
    // The order of the checks matters: met, hidden, run out, side and start, and only then the
    // judging. A met objective can therefore no longer expire, and a hidden one neither expires
    // nor is met until it has been revealed.
    for (int i = 0; i < m_nObjectiveCnt; ++i) {
        WWIISObjective& o = m_aObjectives[i];
        if (o.m_bMet)
            continue;
        if (o.m_bHidden) {
            // A hidden objective is judged from the call after its reveal.
            if (TriggerFires(o.m_trigger, player, missionTime))
                RevealObjective(i);
            continue;
        }
        // The end itself still counts as in time; the objective runs out only once the clock has
        // passed it.
        if ((double)o.m_fEndTime < worldTime) {
            // Every side's objectives run out, the player's or not.
            if (!o.m_bExpired) {
                // The flag makes the notice go out once, though this branch is taken on every
                // later call.
                o.m_bExpired = true;
                SendToTopHandler(this, EVENT_OBJECTIVE_NOTICE_A, i);
            }
            continue;
        }
        // Objectives of other sides get as far as this, so their triggers and expiry are handled,
        // but they are not judged here.
        if (o.m_nAlignment != alignment || (double)o.m_fStartTime > worldTime)
            continue;
        // Stays null for kinds that no single unit fulfils, such as DURATION and RETURN_TO_BASE.
        // Handlers of the event must allow for a null subject.
        SUnit* achievedBy = nullptr;
        if (!JudgeObjective(o, player, missionTime, achievedBy))
            continue;
        // Set before the event is posted, so that a handler already finds the objective met. It
        // also keeps later calls from posting the event again.
        o.m_bMet = true;
        SWorldEvent event;
        event.m_nKind = WORLD_EVENT_OBJECTIVE;
        event.m_pSubject = achievedBy;
        // The payload is the objective's index dressed as a pointer. It must be cast back to an
        // integer and never dereferenced.
        event.m_pPayload = reinterpret_cast<void*>((intptr_t)i);
        PostEvent(event);
    }
}

bool WWIISWorld::TriggerFires(const WWIISTrigger& t, SUnit* player, float missionTime)
{
    switch (t.m_nKind) {
    case TRIGGER_TIME:
        return t.m_fTime <= missionTime;
    case TRIGGER_REACH: {
        SUnitGroup* group = GetLocalCommandGroup();
        if (!group)
            return false;
        RVector3 where;
        SGeoPosition(t.m_fLongitude, t.m_fLatitude, 0.0).GetLocal(where);
        // FindGroupUnitInRange wants somewhere to put the unit it finds; the trigger needs only
        // the answer.
        SUnit* found = nullptr;
        return FindGroupUnitInRange(group, where, found, t.m_fRange);
    }
    case TRIGGER_CONTACT: {
        SPlot* plot = player->GetPlot();
        for (SContact* c = plot ? plot->GetFirstContact() : nullptr; c; c = c->GetNext()) {
            SUnit* unit = c->GetUnit();
            if (!(c->m_uFlags & CONTACT_KNOWN) || !unit || !unit->GetGroup())
                continue;
            // Compares top groups, so contact with a unit anywhere in the tree fires the trigger.
            // A unit of GROUP3.2.5 has the group id 328195, but its top group's id is 3, which is
            // what TriggerGroup must give. The packed id of a subgroup would not match.
            if (unit->GetGroup()->GetTopGroup()->GetID() == t.m_nGroup)
                return true;
        }
        return false;
    }
    default:
        // Without a trigger an objective stays hidden.
        return false;
    }
}

// Changes nothing in the objective; UpdateMission records the result. achievedBy is filled in only
// by the kinds that can name a unit.
bool WWIISWorld::JudgeObjective(const WWIISObjective& o, SUnit* player, float missionTime, SUnit*& achievedBy)
{
    SUnitGroup* own = GetLocalCommandGroup();
    SPlot* plot = player->GetPlot();
    switch (o.m_nKind) {
    case OBJECTIVE_REACH: {
        RVector3 where;
        SGeoPosition(o.GetLongitude(), o.GetLatitude(), 0.0).GetLocal(where);
        // A group named in the scenario is the only one that counts. If it can no longer be found
        // the objective is not met, and the player's group does not stand in for it.
        if (o.m_nReachGroup != WWIISObjectiveTarget::NO_GROUP) {
            SUnitGroup* reach = FindGroup(o.m_nReachGroup);
            return reach && FindGroupUnitInRange(reach, where, achievedBy, o.m_fRange);
        }
        const int32_t side = player->GetAlignment();
        // The alignment serves as an index into m_aGroupAlignments, hence the check of its range.
        if (IsNetworkStarted() && side >= 0 && side < WORLD_SIDE_MAX) {
            // In a mission of several players any of the side's groups will do.
            for (SUnitGroup* g = m_aGroupAlignments[side]; g; g = g->GetAlignSibling())
                if (FindGroupUnitInRange(g, where, achievedBy, o.m_fRange))
                    return true;
            return false;
        }
        if (!own)
            return false;
        // The player's own group is measured by the objective's range, its direct subgroups by the
        // fixed SUBGROUP_ARRIVAL. With a Range of 1000 a subgroup's unit must still come within
        // 200. Groups further down are not looked at by this loop.
        if (FindGroupUnitInRange(own, where, achievedBy, o.m_fRange))
            return true;
        for (SUnitGroup* g = own->GetFirstChild(); g; g = g->GetNextSibling())
            if (FindGroupUnitInRange(g, where, achievedBy, SUBGROUP_ARRIVAL))
                return true;
        return false;
    }
    case OBJECTIVE_REACH_UNIT: {
        SUnit* target = o.m_pUnit.GetUnit();
        if (!target)
            return false;
        // Follows the same order as OBJECTIVE_REACH, with a unit instead of a place and no range
        // from the objective. There is no separate case for network missions.
        if (o.m_nReachGroup != WWIISObjectiveTarget::NO_GROUP) {
            SUnitGroup* reach = FindGroup(o.m_nReachGroup);
            return reach && FindUnitAlongside(reach, target, achievedBy);
        }
        if (!own)
            return false;
        if (FindUnitAlongside(own, target, achievedBy))
            return true;
        for (SUnitGroup* g = own->GetFirstChild(); g; g = g->GetNextSibling())
            if (FindUnitAlongside(g, target, achievedBy))
                return true;
        return false;
    }
    case OBJECTIVE_IDENTIFY_UNIT: {
        SUnit* target = o.m_pUnit.GetUnit();
        // A player without a plot, or a target that cannot be found, gives no contact and so no
        // success.
        SContact* c = plot && target ? plot->FindContactForUnit(target) : nullptr;
        if (!c || !(c->m_uFlags & CONTACT_KNOWN))
            return false;
        achievedBy = target;
        return true;
    }
    case OBJECTIVE_IDENTIFY_GROUP: {
        SUnitGroup* target = o.m_pUnit.GetGroup();
        // One known contact from the group or any group below it is enough; the first one found is
        // named as the achiever.
        for (SContact* c = plot && target ? plot->GetFirstContact() : nullptr; c; c = c->GetNext())
            if ((c->m_uFlags & CONTACT_KNOWN) && InGroupTree(c->GetUnit(), target)) {
                achievedBy = c->GetUnit();
                return true;
            }
        return false;
    }
    case OBJECTIVE_RETURN_TO_BASE:
        return ReachedHomeBase();
    case OBJECTIVE_DURATION:
        return o.m_pUnit.GetFloat() <= missionTime;
    default:
        // The game world judges the rest when the mission ends.
        return false;
    }
}

void WWIISWorld::RevealObjective(int index)
{
    // An objective already revealed is left alone, so its notice is not sent twice. The check of
    // the index lets callers pass any number.
    if (index < 0 || index >= m_nObjectiveCnt || !m_aObjectives[index].m_bHidden)
        return;
    m_aObjectives[index].m_bHidden = false;
    SendToTopHandler(this, EVENT_OBJECTIVE_NOTICE_B, index);
}

bool WWIISWorld::ReachedHomeBase()
{
    // Each missing piece, whether player, base or the player's body, means not home yet.
    SUnit* player = GetPlayerUnit();
    SBase* base = player ? FindBase(m_szHomeBase) : nullptr;
    SObject* body = player ? player->GetPhysicsObject() : nullptr;
    if (!base || !body)
        return false;
    // Compares squares and so needs no root: 5000 metres squared is 25000000. Exactly 5 km does
    // not count.
    return base->m_geoPos.GetDistanceSquared(body->GetGeoPosition(true)) < HOME_BASE_RANGE_SQUARED;
}

// ---- Survival -----------------------------------------------------------------

namespace {

// Shared by the two methods below, which differ only in the match they pass. With bOtherSides
// false it counts the units of the given alignment, with true those of all others.
template <typename Match>
int32_t SurvivalPercent(const SWorld& world, int32_t alignment, bool bOtherSides, Match match)
{
    int counted = 0, alive = 0;
    for (int i = 0; i < world.GetUnitCount(); ++i) {
        const SUnit* u = world.GetUnit(i);
        // The comparison skips a unit when belonging to the alignment and bOtherSides are both
        // true or both false.
        if (!u || (u->GetAlignment() == alignment) == bOtherSides || !match(u))
            continue;
        ++counted;
        if (u->GetIntegrity() > 0.0f)
            ++alive;
    }
    // Whole-number division rounds down: 2 alive of 3 give 66, not 67. If no unit matches the
    // answer is 100, as nothing was lost, and this also avoids a division by zero.
    return counted ? 100 * alive / counted : 100;
}

} // namespace

// Matches the full type code exactly, so units of the same category but another type are left out.
int32_t WWIISWorld::SurvivalPercentByType(int32_t alignment, uint32_t typeCode, bool bOtherSides) const
{
    return SurvivalPercent(
        *this, alignment, bOtherSides, [&](const SUnit* u) { return u->GetType() == typeCode; });
}

// Counts every type within the category.
int32_t WWIISWorld::SurvivalPercentByCategory(int32_t alignment, uint32_t category, bool bOtherSides) const
{
    return SurvivalPercent(
        *this, alignment, bOtherSides, [&](const SUnit* u) { return u->GetCategory() == category; });
}
