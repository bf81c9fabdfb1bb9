/*
 * Answers the editor's questions about unit types, nations, sides and groups from constant tables,
 * and keeps the scenario's unit table, the merchant name generator and the group level slots. The
 * static lookups share no state: a category number picks a type table, and an index, code or name
 * picks the row in it. The unit table is a packed array filled from the front, while the name
 * generator carries its position, step, direction and used marks from one call to the next.
 */
#include "shell/EUnitDB.h"

#include "engine/PLog.h"
#include "shell/EIcons.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

struct TypeRow
{
    const char* code;
    const char* name;
};
// The codes "FF" and "TB" also stand in c_aAircraft with other meanings, so a code can be read
// only together with its category.
const TypeRow c_aWarships[] = { { "BB", "Battleship" }, { "BC", "Battlecruiser" }, { "CA", "Cruiser" },
    { "CL", "Light Cruiser" }, { "CV", "Carrier" }, { "CVE", "Carrier Escort" }, { "DD", "Destroyer" },
    { "DE", "Destroyer Escort" }, { "FF", "Frigate" }, { "PT", "Patrol Boat" }, { "TB", "Torpedo Boat" } };
const TypeRow c_aMerchants[] = { { "FC", "Fast Cargo Ship" }, { "LL", "Liberty Ship" },
    { "OT", "Oil Tanker" }, { "PP", "Passenger Ship" }, { "TC", "Slow Cargo Ship" } };
const TypeRow c_aSubmarines[] = { { "SS", "Submarine" } };
const TypeRow c_aAircraft[] = { { "FF", "Fighter" }, { "HB", "Bomber" }, { "TB", "Torpedo Bomber" },
    { "DB", "Dive Bomber" }, { "SC", "Scout Plane" } };
const TypeRow c_aAirstrips[] = { { "AF", "Airstrip" } };
const TypeRow c_aGuns[] = { { "GE", "Gun Emplacement" }, { "BK", "Coastal Emplacement" } };

struct TypeTable
{
    const TypeRow* rows;
    int32_t count;
};

// Takes the row count from the array's type, so adding a row needs no other change. The result
// points at the array, which must therefore outlive it; the constant tables do.
template <size_t N> TypeTable Table(const TypeRow (&rows)[N])
{
    return TypeTable { rows, static_cast<int32_t>(N) };
}

// The category numbers match the EIconType values, e.g. 9 is EICON_MSHIP. An unknown category gets
// a count of 0, so the callers' range checks and loops never touch the null rows.
TypeTable CategoryTable(int32_t category)
{
    switch (category) {
    case 6:
    case 7:
    case 8:
        return Table(c_aWarships);
    case 9:
        return Table(c_aMerchants);
    case 10:
        return Table(c_aSubmarines);
    case 11:
    case 12:
        return Table(c_aAircraft);
    case 13:
        return Table(c_aAirstrips);
    case 14:
        return Table(c_aGuns);
    default:
        return TypeTable { nullptr, 0 };
    }
}

struct KindRow
{
    const char* typeName;
    const char* kind;
};
// Keyed by the full type name, which is unique across the categories where the code is not.
// Airstrips and gun emplacements have no row, so UnitKind gives "" for them.
const KindRow c_aKinds[] = { { "Battleship", "Battleship" }, { "Battlecruiser", "Battleship" },
    { "Cruiser", "Cruiser" }, { "Light Cruiser", "Cruiser" }, { "Carrier", "Carrier" },
    { "Carrier Escort", "Carrier" }, { "Destroyer", "Destroyer" }, { "Destroyer Escort", "Destroyer" },
    { "Frigate", "Destroyer" }, { "Patrol Boat", "Destroyer" }, { "Torpedo Boat", "Destroyer" },
    { "Fast Cargo Ship", "Merchant" }, { "Liberty Ship", "Merchant" }, { "Oil Tanker", "Merchant" },
    { "Passenger Ship", "Merchant" }, { "Slow Cargo Ship", "Merchant" }, { "Fighter", "Fighter" },
    { "Bomber", "Bomber" }, { "Torpedo Bomber", "Torpedo" }, { "Dive Bomber", "DiveBomber" },
    { "Scout Plane", "Aircraft" }, { "Submarine", "Submarine" } };

// A nation's number is its row plus 1, so the order of the rows fixes the numbers that NationCode,
// NationName and NationSide use.
const TypeRow c_aNations[] = { { "Am", "America" }, { "Br", "Britain" }, { "Fr", "France" },
    { "Gx", "Germany" }, { "It", "Italy" }, { "Ja", "Japan" }, { "Ne", "Netherlands" } };

const char* const c_aGroupTypes[]
    = { "TASKFORCE", "TASKGROUP", "SHIPSQUADRON", "SHIPDIVISION", "AIRWING", "SUBWOLFPACK" };

// Rows follow EIconType. The fields are borrowed here: code holds the description and name the map
// letter, which is why the two accessors below read them that way round.
const TypeRow c_aEditorTypeTexts[EICON_TYPE_CNT] = { { " ", "" }, { "Way point", "" }, { "Nation", "" },
    { "Group", "" }, { "Sub Group", "" }, { "Top Level Group", "" }, { "Naval Ships", "N" },
    { "Naval Ships", "N" }, { "Naval Ships", "N" }, { "Merchant Ships", "M" }, { "Submarines", "N" },
    { "Aircraft", "A" }, { "Aircraft", "A" }, { "Airstrip", "G" }, { "Guns", "G" } };

} // namespace

const char* const EUnitDB::c_aUnitKinds[13] = { "Destroyer", "Cruiser", "Battleship", "Carrier", "Submarine",
    "Transport", "Merchant", "Landing", "DiveBomber", "Torpedo", "Bomber", "Fighter", "Aircraft" };

#include "shell/EUnitDBShipNames.inc"

// ---- construction

EUnitDB::EUnitDB()
    : EUnitDB(std::rand() % SHIP_NAME_CNT, 0)
{
}

// Halves the clock down to a step of at most 5 and, separately, to a direction value of at most
// 50. For 1000 the step runs 500, 250, 125, 62, 31, 15, 7, 3 and ends at 3; the direction value
// ends at 31, above 20, so the names run forward. A clock of 0 gives step 1, backward.
EUnitDB::EUnitDB(int32_t nameStart, uint32_t clockMs)
{
    // The second addition and remainder bring a negative start into range: -1 becomes 324.
    m_nNameIndex = ((nameStart % SHIP_NAME_CNT) + SHIP_NAME_CNT) % SHIP_NAME_CNT;
    uint32_t step = clockMs;
    while (step > 5)
        step /= 2;
    // A step of nothing would give the same name again and again.
    m_nNameStep = step == 0 ? 1 : static_cast<int32_t>(step);
    uint32_t direction = clockMs;
    while (direction > 50)
        direction /= 2;
    m_bNameForward = direction > 20;
}

EUnitDB::~EUnitDB() = default;

// ---- types

const char* EUnitDB::CategoryTypeName(int32_t category, int32_t index)
{
    const TypeTable table = CategoryTable(category);
    return index >= 0 && index < table.count ? table.rows[index].name : "";
}

const char* EUnitDB::CategoryTypeCode(int32_t category, int32_t index)
{
    const TypeTable table = CategoryTable(category);
    return index >= 0 && index < table.count ? table.rows[index].code : "";
}

// The longest code, "CVE", has 3 characters and the shortest name more, so the length alone tells
// which column to compare. Letter case is ignored.
int32_t EUnitDB::CategoryTypeIndex(int32_t category, const char* codeOrName)
{
    if (codeOrName == nullptr || codeOrName[0] == '\0')
        return -1;
    const TypeTable table = CategoryTable(category);
    const bool byName = std::strlen(codeOrName) > 3;
    for (int32_t i = 0; i < table.count; ++i)
        if (strcasecmp(byName ? table.rows[i].name : table.rows[i].code, codeOrName) == 0)
            return i;
    return -1;
}

// Since CategoryTypeIndex also accepts names, a full type name passed as code comes back in the
// table's own spelling. NameToCode likewise accepts a code.
const char* EUnitDB::CodeToName(int32_t category, const char* code)
{
    const int32_t index = CategoryTypeIndex(category, code);
    return index >= 0 ? CategoryTypeName(category, index) : "";
}

const char* EUnitDB::NameToCode(int32_t category, const char* name)
{
    const int32_t index = CategoryTypeIndex(category, name);
    return index >= 0 ? CategoryTypeCode(category, index) : "";
}

const char* EUnitDB::UnitKind(const char* typeName)
{
    if (typeName == nullptr)
        return "";
    for (const KindRow& row : c_aKinds)
        if (strcasecmp(row.typeName, typeName) == 0)
            return row.kind;
    return "";
}

// ---- nations, sides and groups

int32_t EUnitDB::NationCode(const char* name)
{
    if (name == nullptr || std::strlen(name) < 2)
        return 0;
    // Only the first two letters count: "Germany" gives "Ge", becomes "Gx" and returns 4. An input
    // already starting with "Gx" gives the same.
    char code[3] = { name[0], name[1], '\0' };
    // The editor writes Germany "Gx".
    if (strcasecmp(code, "Ge") == 0)
        std::strcpy(code, "Gx");
    for (int32_t i = 0; i < 7; ++i)
        if (strcasecmp(c_aNations[i].code, code) == 0)
            return i + 1;
    return 0;
}

const char* EUnitDB::NationName(int32_t number)
{
    return number >= 1 && number <= 7 ? c_aNations[number - 1].name : "";
}

void EUnitDB::NationLists(UStringList& codes, UStringList& names)
{
    codes.Clear();
    names.Clear();
    for (int32_t i = 0; i < 7; ++i) {
        char number[4];
        std::snprintf(number, sizeof(number), "%d", i + 1);
        // The codes list holds the nation numbers as text, "1" to "7", not the two-letter codes.
        codes.Add(number);
        names.Add(c_aNations[i].name);
    }
}

int32_t EUnitDB::NationSide(int32_t number)
{
    if (number == 1 || number == 2 || number == 7)
        return 1;
    // Numbers 3 to 6 are France, Germany, Italy and Japan.
    if (number >= 3 && number <= 6)
        return 2;
    return 0;
}

const char* EUnitDB::SideName(int32_t side)
{
    return side == 1 ? "Allied" : side == 2 ? "Axis" : "Not Found";
}

void EUnitDB::GroupTypeLists(UStringList& first, UStringList& second)
{
    first.Clear();
    second.Clear();
    for (const char* type : c_aGroupTypes) {
        first.Add(type);
        second.Add(type);
    }
}

const char* EUnitDB::GroupTypeName(int32_t index)
{
    return index >= 0 && index < 6 ? c_aGroupTypes[index] : "";
}

int32_t EUnitDB::EditorTypeFromName(const UString& name)
{
    return EIcons::TypeFromName(name);
}

const char* EUnitDB::EditorTypeName(int32_t type)
{
    return EIcons::NameOfType(type);
}

const char* EUnitDB::EditorTypeDescription(int32_t type)
{
    return type >= 0 && type < EICON_TYPE_CNT ? c_aEditorTypeTexts[type].code : " ";
}

const char* EUnitDB::EditorTypeLetter(int32_t type)
{
    return type >= 0 && type < EICON_TYPE_CNT ? c_aEditorTypeTexts[type].name : "";
}

// ---- the scenario's units

int32_t EUnitDB::AddUnit(const EUnitRecord& record)
{
    if (m_nUnitCnt >= EUNIT_MAX)
        return -1;
    // Stores a copy and returns its index. That index holds only until a unit at a lower place is
    // removed, as RemoveUnit closes the gap.
    m_aUnits[m_nUnitCnt] = record;
    return m_nUnitCnt++;
}

// Two records are the same unit when category, type index, id and values[0] agree; names and codes
// are not compared. A caller must therefore fill these four fields before asking.
int32_t EUnitDB::FindUnit(const EUnitRecord& record) const
{
    for (int32_t i = 0; i < m_nUnitCnt; ++i) {
        const EUnitRecord& unit = m_aUnits[i];
        if (unit.category == record.category && unit.typeIndex == record.typeIndex && unit.id == record.id
            && unit.values[0] == record.values[0])
            return i;
    }
    return -1;
}

void EUnitDB::RemoveUnit(int32_t index)
{
    if (index < 0 || index >= m_nUnitCnt)
        return;
    // Moves the later units down one place to keep their order and leave no gap, then resets the
    // vacated last entry so that no old strings stay in it.
    for (int32_t i = index; i + 1 < m_nUnitCnt; ++i)
        m_aUnits[i] = m_aUnits[i + 1];
    --m_nUnitCnt;
    m_aUnits[m_nUnitCnt] = EUnitRecord();
}

// ---- merchant names

const char* EUnitDB::NextShipName()
{
    // Going backward is written as adding the list length minus the step, which keeps the index
    // from turning negative: with step 3, 322 is added, so index 10 becomes 332 % 325 = 7.
    const int32_t move = m_bNameForward ? m_nNameStep : SHIP_NAME_CNT - m_nNameStep;
    m_nNameIndex = (m_nNameIndex + move) % SHIP_NAME_CNT;
    // A used name: on by the step, and when the step's cycle is used up
    // (it shares a factor with the list's length), name by name.
    for (int32_t tries = 0; tries < SHIP_NAME_CNT && m_aNameUsed[m_nNameIndex]; ++tries)
        m_nNameIndex = (m_nNameIndex + move) % SHIP_NAME_CNT;
    // A step of 5 divides 325 and reaches only 65 names, so the first loop can end on a used one;
    // moving by 1 reaches the rest. Once all names are used, both loops run out and a used name is
    // returned again.
    for (int32_t tries = 0; tries < SHIP_NAME_CNT && m_aNameUsed[m_nNameIndex]; ++tries)
        m_nNameIndex = (m_nNameIndex + 1) % SHIP_NAME_CNT;
    m_aNameUsed[m_nNameIndex] = true;
    return c_aShipNames[m_nNameIndex];
}

// ---- level slots

int32_t EUnitLevels::UsedCount() const
{
    // Stops at the first value of 0, so used slots behind a zero are not counted.
    int32_t n = 0;
    while (n < EUNIT_LEVEL_SLOTS && slots[n].value != 0)
        ++n;
    return n;
}

bool EUnitLevels::SetValue(int32_t slot, int32_t value)
{
    if (slot < 0 || slot >= EUNIT_LEVEL_SLOTS || value < 0)
        return false;
    Slot& s = slots[slot];
    // The count is the number of values opened so far, and they open one at a time. On a fresh
    // slot 1 is refused; 0 must be set first, raising the count to 1, then 1 is accepted. With the
    // count at 5, the highest value is 4.
    if (value < s.count) {
        s.value = value;
        return true;
    }
    if (value == s.count && s.count < EUNIT_LEVEL_MAX) {
        s.value = value;
        ++s.count;
        return true;
    }
    return false;
}

int32_t EUnitLevels::NextValue(int32_t slot) const
{
    if (slot < 0 || slot >= EUNIT_LEVEL_SLOTS)
        return 0;
    // Only computes the value and stores nothing; at the top value of 4 it stays there.
    return slots[slot].value < 4 ? slots[slot].value + 1 : slots[slot].value;
}

void EUnitLevels::Remove(int32_t slot)
{
    if (slot < 0 || slot >= EUNIT_LEVEL_SLOTS)
        return;
    // Later slots move down so that the used ones stay in one run, and the last is cleared, as it
    // would otherwise remain as a duplicate.
    for (int32_t i = slot; i + 1 < EUNIT_LEVEL_SLOTS; ++i)
        slots[i] = slots[i + 1];
    slots[EUNIT_LEVEL_SLOTS - 1] = Slot();
}
