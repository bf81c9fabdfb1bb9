#pragma once

#include <cstdint>

#include "engine/UString.h"
#include "engine/UStringList.h"
#include "sim/game/CUnitDB.h"

// The editor's categories of unit types.
enum EUnitCategory : int32_t {
    EUNIT_WARSHIP = 6, // 6 to 8
    EUNIT_MERCHANT = 9,
    EUNIT_SUBMARINE = 10,
    EUNIT_AIRCRAFT = 11, // 11 and 12
    EUNIT_GUN = 14,
};

constexpr int32_t EUNIT_MAX = 128;
constexpr int32_t EUNIT_LEVEL_SLOTS = 64;
constexpr int32_t EUNIT_LEVEL_MAX = 5;
constexpr int32_t SHIP_NAME_CNT = 325;

// One unit the editor places in a scenario.
struct EUnitRecord
{
    int32_t category = 0;
    int32_t typeIndex = 0;
    UString code;
    UString cls;
    UString family;
    UString dbName;
    UString name;
    int32_t id = 0;
    uint8_t flags[3] = { 0, 0, 0 };
    int32_t values[4] = { 0, 0, 0, 0 };
};

// The editor's group levels: 64 slots {value, count}; the used ones run from
// the first to the first whose value is 0.
struct EUnitLevels
{
    struct Slot
    {
        int32_t value = 0;
        int32_t count = 0;
    };
    Slot slots[EUNIT_LEVEL_SLOTS];

    int32_t UsedCount() const;
    // A value below the slot's count, or the count itself while below 5
    // (which raises the count); false for anything else.
    bool SetValue(int32_t slot, int32_t value);
    // The slot's value + 1 while below 4, else the value.
    int32_t NextValue(int32_t slot) const;
    void Remove(int32_t slot);
};

// The editor's vocabulary of units: type codes and names by category,
// nations and sides, group types, the table of the scenario's units and the
// names of merchant ships, over the units database of one nation.
//
// The editor numbers its nations 1 America .. 7 Netherlands (Germany 4, "Gx");
// the units database files are named by the nation's first two letters
// ("UnitsGe.db"), not by the game world's nation numbers (Germany 3).
class EUnitDB
{
public:
    // start and step of the ship-name generator; the application's clock
    // decides them (see the constructor in the .cpp).
    EUnitDB();
    EUnitDB(int32_t nameStart, uint32_t clockMs);
    virtual ~EUnitDB();

    // Types of a category: code and name by index (empty outside), index by
    // code or name (a text of more than 3 characters is a name), -1 for none.
    static const char* CategoryTypeName(int32_t category, int32_t index);
    static const char* CategoryTypeCode(int32_t category, int32_t index);
    static int32_t CategoryTypeIndex(int32_t category, const char* codeOrName);
    static const char* CodeToName(int32_t category, const char* code);
    static const char* NameToCode(int32_t category, const char* name);
    // The broad kind of a type name ("Destroyer", "Merchant" ...); empty for none.
    static const char* UnitKind(const char* typeName);
    static const char* const c_aUnitKinds[13];

    static int32_t NationCode(const char* name);
    static const char* NationName(int32_t number);
    static void NationLists(UStringList& codes, UStringList& names);
    static int32_t NationSide(int32_t number);
    static const char* SideName(int32_t side);
    static void GroupTypeLists(UStringList& first, UStringList& second);
    static const char* GroupTypeName(int32_t index);
    static int32_t EditorTypeFromName(const UString& name);
    static const char* EditorTypeName(int32_t type);
    // The description and the map letter of an editor object type.
    static const char* EditorTypeDescription(int32_t type);
    static const char* EditorTypeLetter(int32_t type);

    // Closes the files, opens <home>/../DB/Units<first two letters>.db and
    // reads the categories "N", "M", "A", "S" and "G". False for a name that
    // does not start with two letters or a database that does not open.
    bool OpenNation(const char* name);
    // Refills the code and name lists of the category of key ("N" warships,
    // "M" merchants, "S" submarines, "A" aircraft, "G" guns) from the run of
    // records with that category letter.
    void ReadCategory(const char* key);
    // The next ship of the record's type from the database that is not the
    // record's own and not in the table yet, into the record. False, with
    // the class or "NoEntry" as its name, when there is none.
    bool ChooseShip(EUnitRecord& record);
    CUnitDB& GetDB() { return m_db; }

    // The scenario's units.
    int32_t AddUnit(const EUnitRecord& record);
    int32_t FindUnit(const EUnitRecord& record) const;
    void RemoveUnit(int32_t index);
    int32_t GetUnitCount() const { return m_nUnitCnt; }
    const EUnitRecord& GetUnit(int32_t index) const { return m_aUnits[index]; }

    // The next merchant name, none used twice while unused ones remain.
    const char* NextShipName();
    static const char* const c_aShipNames[SHIP_NAME_CNT];

    UStringList m_aCodes[5];
    UStringList m_aNames[5];
    EUnitLevels m_Levels;

private:
    CUnitDB m_db;
    EUnitRecord m_aUnits[EUNIT_MAX];
    int32_t m_nUnitCnt = 0;
    int32_t m_nNameIndex = 0;
    int32_t m_nNameStep = 1;
    bool m_bNameForward = true;
    bool m_aNameUsed[SHIP_NAME_CNT] = {};
};
