#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class UFileProfile;
class CCamDatabase;

// The groups and units of a scenario as the campaign mission builder sees
// them: a forest of groups (top-level groups side by side, subgroups under
// their group), each with the units that name it.
struct CamUnitNode
{
    int m_nNumber = 0; // n of [UNIT<n>]
    bool m_bHuman = false;
    std::string m_sName;
    std::string m_sClass;
    int m_nCondition = 100;
};

struct CamGroupNode
{
    int m_nNation = 0; // units-database nation 1..16, 0 unknown
    uint32_t m_uID = 0;
    bool m_bHuman = false;
    CamGroupNode* m_pParent = nullptr;
    std::vector<CamUnitNode> m_aUnits;
    std::vector<std::unique_ptr<CamGroupNode>> m_aSubgroups;
};

using CamGroupForest = std::vector<std::unique_ptr<CamGroupNode>>;

// Limits on what a scenario's sections may build.
constexpr int CAM_MISSION_GROUP_MAX = 128;
constexpr int CAM_MISSION_SUBGROUP_MAX = 64;
constexpr int CAM_MISSION_DEPTH_MAX = 4;
constexpr int CAM_MISSION_UNIT_MAX = 256;

// "3.2" as 3 << 24 | 2 << 16: up to four dot-separated numbers, one a byte.
uint32_t ParseGroupID(const char* text);
// The units-database nation of a Nationality keyword ("BRITISH", "USA" ...);
// 0 for none.
int NationOfKeyword(const char* keyword);

// Empty when [GROUP1] has no Type.
CamGroupForest ReadGroups(UFileProfile& profile);
void ReadGroup(CamGroupNode& node, UFileProfile& profile, const char* section, int depth);
// False, with a log line, for a unit whose group is not in the forest.
bool PreparseUnits(UFileProfile& profile, CamGroupForest& groups);
CamGroupNode* FindGroup(CamGroupForest& groups, uint32_t id);
void AssignShipNames(CamGroupForest& groups, CCamDatabase& db);
// The scenario's text with every unit's ship and the too damaged left out;
// false for a unit section the forest does not know.
bool WriteCampaignScenario(const std::vector<std::string>& source, CamGroupForest& groups, std::string& out);
