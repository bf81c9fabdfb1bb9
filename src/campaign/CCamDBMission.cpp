// The campaign mission: the current patrol's template through the template
// processor and the preprocessor, then every unit given a real ship of its
// family, the player's unit the career's boat, into CamScen.sdf.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "campaign/CCamDB.h"
#include "campaign/CScenProcess.h"
#include "campaign/CamMission.h"
#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PUserTree.h"
#include "engine/TArray.h"
#include "engine/UFileProfile.h"
#include "engine/UStringList.h"
#include "sim/game/CUnitDB.h"

namespace {

// Positions of the columns in a ship database record, counted from 0 and read through Field.
constexpr int FIELD_CLASS = 4;
constexpr int FIELD_NAME = 5;
constexpr int FIELD_UNIT_FILE = 7;
constexpr int FIELD_ID = 8;
constexpr uint32_t SCENARIO_SIZE_MAX = 4u << 20;
constexpr const char* MISSION_FILE = "Sim/Scenarios/CamScen.sdf";

struct NationKeyword
{
    const char* keyword;
    int nation;
};
// Several spellings share one number. None of them uses 0, which NationOfKeyword returns for a
// word that is not in the table.
const NationKeyword c_aNationKeywords[] = {
    { "AMERICAN", 1 },
    { "USA", 1 },
    { "JAPANESE", 2 },
    { "JAPAN", 2 },
    { "GERMAN", 3 },
    { "GERMANY", 3 },
    { "BRITISH", 4 },
    { "ENGLAND", 4 },
    { "BRITAIN", 4 },
    { "FRENCH", 5 },
    { "FRANCE", 5 },
    { "ITALIAN", 6 },
    { "ITALY", 6 },
    { "DUTCH", 7 },
    { "NETHERLANDS", 7 },
    { "POLISH", 8 },
    { "POLAND", 8 },
    { "NORWEGIAN", 9 },
    { "NORWAY", 9 },
    { "SWEDISH", 10 },
    { "SWEDEN", 10 },
    { "DANISH", 11 },
    { "DENMARK", 11 },
    { "FINNISH", 12 },
    { "FINLAND", 12 },
    { "SOVIET", 13 },
    { "USSR", 13 },
    { "ROMANIAN", 14 },
    { "ROMANIA", 14 },
    { "BRAZILIAN", 15 },
    { "BRAZIL", 15 },
    { "CANADIAN", 16 },
    { "CANADA", 16 },
};

// Compares only as many characters as the prefix has; a line shorter than the prefix does not
// match, because its closing zero differs.
bool StartsWithNoCase(const std::string& line, const char* prefix)
{
    return strncasecmp(line.c_str(), prefix, std::strlen(prefix)) == 0;
}

// "Name = X" gives "Name", with the blanks before the equals sign removed. A line without one
// gives an empty key, so it matches neither Name nor Class in WriteCampaignScenario. Blanks in
// front of the key are kept.
std::string KeyOf(const std::string& line)
{
    const size_t eq = line.find('=');
    std::string key = line.substr(0, eq == std::string::npos ? 0 : eq);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
        key.pop_back();
    return key;
}

// A record with too few columns yields an empty string, so callers need not check the token count.
std::string Field(const UTokenizer& record, int i)
{
    return i < record.GetTokenCount() ? record.GetToken(i) : "";
}

// The class a mission unit names is the unit file the sim loads; the
// databases keep it beside the class's display name.
std::string UnitFileOf(const UTokenizer& record)
{
    const std::string file = Field(record, FIELD_UNIT_FILE);
    // Falls back to the display name when the unit file column is empty or says "n/a".
    return file.empty() || strcasecmp(file.c_str(), "n/a") == 0 ? Field(record, FIELD_CLASS) : file;
}

// The id of the record of a class (its display name or its unit file) and a
// ship name.
bool FindShip(CUnitDB& db, const std::string& cls, const std::string& name, int& id)
{
    // The class may be given in either form. The index lookup tries the display name first; only
    // when that fails are the records read one by one and compared by unit file, without regard to
    // case.
    unsigned number = 0;
    if (db.FindClassIndex(UString(name.c_str()), UString(cls.c_str()), number)) {
        id = static_cast<int>(number);
        return true;
    }
    UTokenizer record;
    // The scan has to see the whole database, so it starts again from the first record whatever
    // was read before.
    if (!db.Rewind())
        return false;
    while (db.ReadRecord(record)) {
        if (strcasecmp(Field(record, FIELD_UNIT_FILE).c_str(), cls.c_str()) == 0
            && strcasecmp(Field(record, FIELD_NAME).c_str(), name.c_str()) == 0) {
            id = std::atoi(Field(record, FIELD_ID).c_str());
            return true;
        }
    }
    return false;
}

// Leaves name and cls as they were when the id is unknown. Both are cut to 63 characters, the same
// limit PreparseUnits puts on the template's texts.
bool ShipOfID(CUnitDB& db, int id, std::string& name, std::string& cls)
{
    UTokenizer record;
    if (!db.FindByID(id, record))
        return false;
    name = Field(record, FIELD_NAME).substr(0, 63);
    cls = UnitFileOf(record).substr(0, 63);
    return true;
}

// Collects pointers into the groups' own unit vectors, so no unit may be added to the forest while
// the list is in use.
void CollectUnits(CamGroupNode& group, std::vector<CamUnitNode*>& out)
{
    for (CamUnitNode& unit : group.m_aUnits)
        out.push_back(&unit);
    for (auto& sub : group.m_aSubgroups)
        CollectUnits(*sub, out);
}

CamGroupNode* FindIn(CamGroupNode& node, uint32_t id)
{
    if (node.m_uID == id)
        return &node;
    for (auto& sub : node.m_aSubgroups)
        if (CamGroupNode* found = FindIn(*sub, id))
            return found;
    return nullptr;
}

// The unit's class, name and condition are passed by reference, so ChooseShipName changes the
// forest in place. WriteCampaignScenario later reads the results from there.
void AssignIn(CamGroupNode& group, CCamDatabase& db)
{
    for (CamUnitNode& unit : group.m_aUnits)
        db.ChooseShipName(unit.m_sClass, unit.m_bHuman, group.m_nNation, unit.m_sName, unit.m_nCondition);
    for (auto& sub : group.m_aSubgroups)
        AssignIn(*sub, db);
}

} // namespace

// Packs up to four dotted numbers into one value, the first in the highest byte: "1.2.3" becomes
// 0x01020300. Parts that are absent stay 0, so a group and its subgroups get different ids as long
// as the numbers start at 1. Null gives 0.
uint32_t ParseGroupID(const char* text)
{
    if (text == nullptr)
        return 0;
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    uint32_t id = 0;
    const char* p = buffer;
    for (int i = 0; i < 4 && *p != '\0'; ++i) {
        const unsigned value = static_cast<unsigned>(std::strtoul(p, nullptr, 10));
        // The shift is 24, 16, 8 and 0 for the four parts, and each part is held to its own 8 bits
        // so that it cannot spill into its neighbour.
        id |= (value & 0xFF) << (24 - 8 * i);
        p = std::strchr(p, '.');
        if (p == nullptr)
            break;
        ++p;
    }
    return id;
}

int NationOfKeyword(const char* keyword)
{
    if (keyword == nullptr)
        return 0;
    for (const NationKeyword& k : c_aNationKeywords)
        if (strcasecmp(k.keyword, keyword) == 0)
            return k.nation;
    return 0;
}

// ---- the group forest

void ReadGroup(CamGroupNode& node, UFileProfile& profile, const char* section, int depth)
{
    // Steps over the five letters of "GROUP": the section "GROUP1.2" yields "1.2" and the id
    // 0x01020000. These ids are what the Group lines of the units are matched against.
    node.m_uID = ParseGroupID(section + 5);
    char text[256];
    if (profile.GetString(section, "Nationality", text, "", sizeof text)) {
        const int nation = NationOfKeyword(text);
        // An unknown nationality leaves the node's value as it was.
        if (nation != 0)
            node.m_nNation = nation;
    }
    if (profile.GetString(section, "Commander", text, "", sizeof text) && strcasecmp(text, "HUMAN") == 0)
        node.m_bHuman = true;
    // Top groups come in at depth 1. A group at the greatest depth still gets its own fields, but
    // no subgroups are looked for, which bounds the recursion.
    if (depth >= CAM_MISSION_DEPTH_MAX)
        return;
    for (int k = 1; k <= CAM_MISSION_SUBGROUP_MAX; ++k) {
        char sub[160];
        std::snprintf(sub, sizeof sub, "%s.%d", section, k);
        // The Type key serves only to show that the section exists; its text is not used.
        // Numbering must run without gaps: with .1, .2 and .4 present, .4 is never reached.
        if (!profile.GetString(sub, "Type", text, "", sizeof text))
            break;
        auto child = std::make_unique<CamGroupNode>();
        ReadGroup(*child, profile, sub, depth + 1);
        // A subgroup sails under its group's flag and commander.
        child->m_pParent = &node;
        child->m_nNation = node.m_nNation;
        child->m_bHuman = node.m_bHuman;
        // Each node lives in its own allocation, so moving the pointer into the list does not move
        // the node, and the m_pParent links of the nodes below it stay valid.
        node.m_aSubgroups.push_back(std::move(child));
    }
}

// Reads GROUP1, GROUP2 and so on up to the first number that is missing. An empty forest means the
// mission has no groups, which BuildCampaignMission treats as a failure.
CamGroupForest ReadGroups(UFileProfile& profile)
{
    CamGroupForest groups;
    char text[256];
    for (int n = 1; n <= CAM_MISSION_GROUP_MAX; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "GROUP%d", n);
        if (!profile.GetString(section, "Type", text, "", sizeof text))
            break;
        auto node = std::make_unique<CamGroupNode>();
        ReadGroup(*node, profile, section, 1);
        groups.push_back(std::move(node));
    }
    return groups;
}

// Searches each top group and everything below it, and returns the first match or null. The node
// still belongs to the forest.
CamGroupNode* FindGroup(CamGroupForest& groups, uint32_t id)
{
    for (auto& group : groups)
        if (CamGroupNode* found = FindIn(*group, id))
            return found;
    return nullptr;
}

// Hangs each unit on the group it names, so ReadGroups must have built the forest first. A unit
// whose group does not exist ends the whole build.
bool PreparseUnits(UFileProfile& profile, CamGroupForest& groups)
{
    char text[256];
    char name[256];
    char cls[256];
    for (int n = 1; n <= CAM_MISSION_UNIT_MAX; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "UNIT%d", n);
        // The first missing number ends the search, so units have to be numbered from 1 without
        // gaps.
        if (!profile.GetString(section, "Group", text, "", sizeof text))
            break;
        size_t length = std::strlen(text);
        while (length > 0 && text[length - 1] == ' ')
            text[--length] = '\0';
        const uint32_t id = ParseGroupID(text);
        CamGroupNode* group = FindGroup(groups, id);
        if (group == nullptr) {
            LogPrintf("CCamDatabase::PreparseUnits() - Bad group ID: %s %x\n", text, id);
            return false;
        }
        const bool hasName = profile.GetString(section, "Name", name, "", sizeof name);
        const bool hasClass = profile.GetString(section, "Class", cls, "", sizeof cls);
        // Such a unit is passed over here, but WriteCampaignScenario then finds no node for its
        // section and refuses the mission.
        if (!hasName || !hasClass)
            continue;
        CamUnitNode unit;
        // The number from the section name is kept because it is the only link from this node back
        // to its [UNITn] lines in the text.
        unit.m_nNumber = n;
        unit.m_bHuman = group->m_bHuman;
        unit.m_sName = std::string(name).substr(0, 63);
        unit.m_sClass = std::string(cls).substr(0, 63);
        group->m_aUnits.push_back(unit);
    }
    return true;
}

// Belongs between PreparseUnits, which supplies the units, and WriteCampaignScenario, which writes
// the names chosen here.
void AssignShipNames(CamGroupForest& groups, CCamDatabase& db)
{
    for (auto& group : groups)
        AssignIn(*group, db);
}

bool WriteCampaignScenario(const std::vector<std::string>& source, CamGroupForest& groups, std::string& out)
{
    // A flat list for looking units up by number; the forest must keep its shape until this
    // function returns.
    std::vector<CamUnitNode*> units;
    for (auto& group : groups)
        CollectUnits(*group, units);
    // Null outside unit sections, so a Name or Class line in any other section is copied
    // unchanged.
    const CamUnitNode* unit = nullptr;
    bool skip = false;
    int written = 0;
    for (const std::string& line : source) {
        if (!line.empty() && line[0] == '[') {
            unit = nullptr;
            skip = false;
            if (StartsWithNoCase(line, "[UNIT")) {
                // Skips the five characters of "[UNIT"; atoi stops at the bracket, so "[UNIT7]"
                // gives 7.
                const int n = std::atoi(line.c_str() + 5);
                auto found = std::find_if(
                    units.begin(), units.end(), [n](const CamUnitNode* u) { return u->m_nNumber == n; });
                if (found == units.end()) {
                    LogPrintf("CCamDB: [UNIT%d] has no group, name or class (pUnit == 0)\n", n);
                    return false;
                }
                unit = *found;
                // A unit in too poor a condition is left out with all its lines up to the next
                // section header.
                if (unit->m_nCondition < CAM_FIT_CONDITION) {
                    skip = true;
                    continue;
                }
                char header[32];
                // Numbers are given out afresh to the units that stay, so that no gap opens: if
                // UNIT2 of three is unfit, UNIT1 stays and UNIT3 is written as [UNIT2].
                std::snprintf(header, sizeof header, "[UNIT%d]", ++written);
                out += header;
                out += "\r\n";
                // The new header is already out; going on would copy the old one behind it.
                continue;
            }
        }
        if (skip)
            continue;
        // Only these two keys are replaced, with the ship that ChooseShipName settled on. The
        // other lines of the unit are kept as they are in the template.
        if (unit != nullptr && strcasecmp(KeyOf(line).c_str(), "Name") == 0)
            out += "Name = " + unit->m_sName;
        else if (unit != nullptr && strcasecmp(KeyOf(line).c_str(), "Class") == 0)
            out += "Class = " + unit->m_sClass;
        else
            out += line;
        out += "\r\n";
    }
    return true;
}

// ---- the database's part

void CCamDatabase::ChooseShipName(std::string& cls, bool human, int nation, std::string& name, int& condition)
{
    // Turns the class and name of a template unit into a ship the career can still send out.
    // Without a current entry or a database for the nation, the template's values are left alone.
    CUnitDB db;
    CCamHistoryEntry* entry = GetEntry(m_nCurrent);
    if (entry == nullptr || !db.OpenDB(nation))
        return;
    // The player's unit always takes the career's boat, whatever the template names. If the boat's
    // id is not in the database, the names stay but the condition is still the boat's.
    if (human) {
        std::string boat, boatClass;
        if (ShipOfID(db, entry->m_PlayerBoat.m_nID, boat, boatClass)) {
            name = boat;
            cls = boatClass;
        }
        condition = entry->GetStatusCondition(entry->m_PlayerBoat.m_nID);
        return;
    }
    int id = 0;
    UString shipName, family, klass;
    if (!FindShip(db, cls, name, id)) {
        // A ship the database does not know keeps its template name and class and counts as
        // undamaged, so it is not dropped later.
        condition = 100;
        return;
    }
    if (!db.LookupID(id, shipName, family, klass))
        return;
    std::vector<std::string> tried;
    // Works along a chain of ship families until one has a free ship. It gives up when a family
    // has no ships, has no successor, or leads back to one already tried; the unit then keeps what
    // the template gave it.
    for (;;) {
        UStringList names;
        TArray<int> ids(16, 16);
        if (db.ReadShipNames(names, family, &ids, 0) <= 0) {
            LogPrintf("CCamDB: family %s has no ships (shipList.Size() <= 0)\n", family.GetString());
            return;
        }
        std::vector<int> candidates;
        for (int i = 0; i < ids.GetCount(); ++i) {
            const int candidate = ids[i];
            // A ship with a recorded condition of 80 or less is held back, while 81 is good
            // enough. A ship with no status in the current entry is not held back.
            const bool damaged = std::any_of(
                entry->m_aUnits.begin(), entry->m_aUnits.end(), [candidate](const CCamUnitStatus& s) {
                    return s.m_nID == candidate && s.m_nCondition <= 80;
                });
            // m_aUsedShips belongs to the database object and outlasts this call, so two units of
            // a mission are not given the same ship.
            const bool used
                = std::find(m_aUsedShips.begin(), m_aUsedShips.end(), candidate) != m_aUsedShips.end();
            if (!damaged && !used)
                candidates.push_back(candidate);
        }
        if (!candidates.empty()) {
            // The list was just found not to be empty, which the remainder needs, since dividing
            // by zero is undefined. With 5 candidates the index runs from 0 to 4.
            const int pick = candidates[GetRandom() % static_cast<int>(candidates.size())];
            std::string ship, shipClass;
            if (!ShipOfID(db, pick, ship, shipClass))
                return;
            name = ship;
            cls = shipClass;
            m_aUsedShips.push_back(pick);
            condition = entry->GetStatusCondition(pick);
            return;
        }
        // Remembered so that families which name each other as successors, A to B and back to A,
        // cannot keep the loop running for ever.
        tried.push_back(family.GetString());
        UString successor;
        if (!db.NextFamily(family, successor))
            return;
        if (std::any_of(tried.begin(), tried.end(),
                [&](const std::string& t) { return strcasecmp(t.c_str(), successor.GetString()) == 0; }))
            return;
        family = successor;
    }
}

// Each step reads what the one before it left in the work folder: Intermed.sdf from the template,
// then Temp.SDF from that. The mission file is written last, so a failure on the way leaves an
// earlier one in place.
bool CCamDatabase::BuildCampaignMission()
{
    UString scenario;
    if (!GetScenarioFile(m_nCurrent, scenario) || scenario.IsEmpty()
        || !PUserTree::IsPlainFileName(scenario.GetString())) {
        LogPrintf("CCamDB: the current patrol has no scenario\n");
        return false;
    }
    // The install tree is read-only: the steps between go to the cache's
    // copy of the campaign folder.
    PPath work(PPath::EmptyTag {});
    if (!UFileProfile::GetCacheFolder(m_CampaignFolder, &work, true))
        return false;
    // ToSubFolder changes the path it is called on, so it works on a copy and m_CampaignFolder
    // stays as it is.
    PPath templates(m_CampaignFolder);
    templates.ToSubFolder("Templates");
    const std::string input = std::string(scenario.GetString()) + ".sdf";
    {
        // The inner block ends the processor's life before Intermed.sdf is opened for the next
        // step.
        CScenProcess1 process(m_CampaignFolder, input.c_str(), templates, "Intermed.sdf", &work);
        if (!process.Process())
            return false;
    }
    {
        UFileProfile intermediate(work, "Intermed.sdf");
        if (!intermediate.Open())
            return false;
        intermediate.WritePreprocessed(m_CampaignFolder, "Temp.SDF");
    }
    std::vector<std::string> lines;
    CamGroupForest groups;
    {
        UFileProfile temp(work, "Temp.SDF");
        if (!temp.Open())
            return false;
        // The groups have to be complete before PreparseUnits looks up the units' groups in them.
        groups = ReadGroups(temp);
        if (groups.empty()) {
            LogPrintf("CCamDB: %s has no groups\n", input.c_str());
            return false;
        }
        if (!PreparseUnits(temp, groups))
            return false;
    }
    AssignShipNames(groups, *this);
    // The same file is read a second time, now as plain text, because WriteCampaignScenario needs
    // each line in its order and not just the keys looked up above.
    PFile source(work, "Temp.SDF");
    if (!source.Open(FILE_PERM_READ))
        return false;
    const uint32_t size = source.GetSize();
    std::string text(size <= SCENARIO_SIZE_MAX ? size : 0, '\0');
    // The text is cut to the number of bytes actually read, so that a short read leaves no zeros
    // at its end.
    if (!text.empty())
        text.resize(source.Read(&text[0], size));
    source.Close();
    SplitScenarioLines(text, lines);
    std::string out;
    if (!WriteCampaignScenario(lines, groups, out))
        return false;
    if (!PUserTree::WriteFile(PUserTree::USER_DATA, MISSION_FILE, out.data(), out.size())) {
        LogPrintf("CCamDB: %s cannot be written\n", MISSION_FILE);
        return false;
    }
    return true;
}
