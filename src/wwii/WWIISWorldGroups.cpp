// The scenario's groups: GROUPn sections with their subgroups GROUPn.j,
// GROUPn.j.k and so on, each with a packed id that holds its path one byte a
// level (GROUP3.2.5 is 3 + 2 x 256 + 5 x 65536).

#include "wwii/WWIISWorld.h"

#include "ai/AICommander.h"
#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"
#include "world/SUnitGroup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// One byte of the packed id per level: the top level and three levels of
// subgroups, at most 255 subgroups under one group.
constexpr int GROUP_LEVEL_MAX = 4;
constexpr int SUBGROUP_MAX = 255;
// A group is never put closer than this to the sea floor or the ground.
constexpr float GROUND_CLEARANCE = 20.0f;
constexpr float RADIANS_PER_DEGREE = 0.017453294f;
constexpr float MPS_PER_KNOT = 0.5556f;

} // namespace

bool WWIISWorld::LoadGroup(UProfile* profile, const char* section, int32_t packedId, int32_t depth,
    SUnitGroup* parent, int32_t alignment)
{
    char name[PROFILE_VALUE_LENGTH];
    if (!profile->GetString(section, "Name", name, "", (int)sizeof name))
        return false;
    char type[PROFILE_VALUE_LENGTH];
    profile->GetString(section, "Type", type, "", (int)sizeof type);
    if (LookUpGroupCategory(type) == 0) {
        ReportLoadFault(profile, section, "Type", "eCat = UNIT_GROUP_UNKNOWN");
        return false;
    }
    const int category = GetGroupCategory(type);

    int side = 0;
    if (!parent) {
        profile->GetInt(section, "Side", &side, 1);
        if (side < 0 || side >= WORLD_SIDE_MAX) {
            ReportLoadFault(profile, section, "Side", "no such side");
            return false;
        }
        alignment = g_aSideInfo[side].nAlignment;
        if (alignment < UNIT_ALIGN_NEUTRAL || alignment >= WORLD_SIDE_MAX) {
            ReportLoadFault(
                profile, section, "Side", "eAlign < UNIT_ALIGN_NEUTRAL || eAlign >= UNIT_ALIGN_MAX");
            return false;
        }
    } else {
        side = parent->GetSide();
    }
    AICommander* sideCommander = dynamic_cast<AICommander*>(g_aSideInfo[side].pCommander);
    if (!sideCommander) {
        ReportLoadFault(profile, section, "Side", "pSideCmdr == 0");
        return false;
    }

    if (!CheckLocation(profile, section))
        return false;
    float entry = 0.0f, interval = 0.0f;
    ReadDelayedEntry(profile, section, &entry, &interval);
    if (entry > 0.0f && parent && parent->GetDelayedEntryTime() > 0.0f) {
        // A subgroup enters with its parent; it cannot have a time of its own.
        ReportLoadFault(profile, section, "EntryTime", "a subgroup of a group that enters later");
        return false;
    }
    name[63] = '\0';
    SUnitGroup* group = new SUnitGroup(category, name, packedId, side, parent == nullptr);
    group->SetDelayedEntryTime(entry);
    group->SetDelayedEntryInterval(interval);
    RegisterGroup(group, parent);
    PlaceGroup(profile, section, group);
    CreateGroupCommander(profile, section, group, sideCommander);
    return LoadSubgroups(profile, section, packedId, depth, group, alignment);
}

bool WWIISWorld::LoadSubgroups(UProfile* profile, const char* section, int32_t packedId, int32_t depth,
    SUnitGroup* group, int32_t alignment)
{
    char sub[PROFILE_VALUE_LENGTH];
    char name[PROFILE_VALUE_LENGTH];
    for (int j = 1;; ++j) {
        std::snprintf(sub, sizeof sub, "%s.%d", section, j);
        if (depth >= GROUP_LEVEL_MAX || j > SUBGROUP_MAX) {
            // The packed id has no byte left for this one.
            if (profile->GetString(sub, "Name", name, "", (int)sizeof name))
                LogPrintf("Scenario %s [%s]: subgroup skipped, groups nest four deep with 255 under one\n",
                    profile->GetFileName(), sub);
            return true;
        }
        const uint32_t id = (uint32_t)packedId + (uint32_t)j * (1u << (8 * depth));
        if (!LoadGroup(profile, sub, (int32_t)id, depth + 1, group, alignment))
            return !m_bLoadFault;
    }
}

void WWIISWorld::PlaceGroup(UProfile* profile, const char* section, SUnitGroup* group)
{
    double lon = 0.0, lat = 0.0;
    if (profile->GetDoublePair(section, "Location", &lon, &lat, 1.0)) {
        // Negative elevations are the depth of the water.
        const float e = g_pEnviroMgr ? g_pEnviroMgr->GetElevation(lon, lat, nullptr) : 0.0f;
        float depth = 0.0f, altitude = 0.0f, height;
        if (profile->GetFloat(section, "Depth", &depth, 0.0f))
            height = std::max(-depth, e + GROUND_CLEARANCE);
        else if (profile->GetFloat(section, "Altitude", &altitude, 0.0f))
            height = std::max(altitude, std::max(e, 0.0f) + GROUND_CLEARANCE);
        else
            height = std::max(e, 0.0f);
        group->SetPosition(SGeoPosition(lon, lat, height), false);
    }
    // Course and speed belong to the whole tree: a subgroup that names none
    // leaves its top group's as they are.
    const bool top = group->GetParent() == nullptr;
    float heading = 0.0f, speed = 0.0f;
    if (profile->GetFloat(section, "Heading", &heading, 0.0f) || top)
        group->SetCourse(heading * RADIANS_PER_DEGREE);
    if (profile->GetFloat(section, "Speed", &speed, 0.0f) || top)
        group->SetSpeed(speed * MPS_PER_KNOT);
}

SUnitGroup* WWIISWorld::FindUnitGroup(SUnit*, UProfile* profile, const char* section)
{
    char text[PROFILE_VALUE_LENGTH];
    if (!profile->GetString(section, "Group", text, "", (int)sizeof text))
        return nullptr;
    const int32_t id = ParseGroupId(profile, text);
    if (id == -1)
        return nullptr;
    if (SUnitGroup* group = FindGroup(id))
        return group;
    return FindDelayedGroup(id);
}

int32_t WWIISWorld::ParseGroupId(UProfile* profile, const char* text)
{
    char list[PROFILE_VALUE_LENGTH];
    std::snprintf(list, sizeof list, "%s", text ? text : "");
    for (char* p = list; *p; ++p)
        if (*p == '.')
            *p = ',';
    uint32_t id = 0;
    for (int k = 0; k < GROUP_LEVEL_MAX; ++k) {
        int n = -1;
        if (!profile->GetListInt(list, k, &n))
            return k == 0 ? -1 : (int32_t)id;
        // A number that is none, or that a byte cannot hold, names no group.
        if (n < 0 || n > SUBGROUP_MAX)
            return -1;
        id |= (uint32_t)n << (8 * k);
    }
    // A fifth level cannot be packed.
    int extra = 0;
    return profile->GetListInt(list, GROUP_LEVEL_MAX, &extra) ? -1 : (int32_t)id;
}
