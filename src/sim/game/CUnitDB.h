#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/PPath.h"
#include "engine/UString.h"

class IMenu;
class UStringList;
template <class T> class TArray;

// One record of a units database as kept in memory: the line, and its fields
// split at commas the way a tokenizer splits them.
struct UnitDBRecord
{
    explicit UnitDBRecord(const std::string& line);

    // Field i; "" past the last one.
    const char* Field(int i) const { return i < m_nFieldCnt ? m_sFields.data() + m_aStart[i] : ""; }
    int FieldCount() const { return m_nFieldCnt; }

    std::string m_sLine;
    std::string m_sFields; // the line with its commas as terminators
    int m_nFieldCnt = 0;
    uint16_t m_aStart[TOKENIZER_MAX_TOKENS] = { 0 };
};

// Nations of the units databases (the world's nation table).
constexpr int UNIT_DB_NATION_MIN = 1;
constexpr int UNIT_DB_NATION_MAX = 16;
constexpr int EDB_US = 1;
constexpr int EDB_GERMANY = 3;
// A record is one line of at most this many characters.
constexpr int UNIT_DB_LINE_LENGTH = 120;

// The units databases: plain text files, one comma-separated record a line,
// one file per nation, with the class, the name and the record number of every
// ship (and other unit) of the nation. Fields are numbered from 0; the reader
// uses 1 and 2 (the keys of the name menus), 3 (a unit name), 4 (the class),
// 5 (the unit's own name) and 8 (the record number). Every search compares
// without regard to letter case and puts the program's case switch back.
//
// The files are read once and kept for the mission: a search runs over the
// lines in memory. ClearCache drops them when a new mission starts.
class CUnitDB
{
public:
    CUnitDB();
    ~CUnitDB();
    CUnitDB(const CUnitDB&) = delete;
    CUnitDB& operator=(const CUnitDB&) = delete;

    // The nation number 1..16 of a unit's Origin: the country names of the
    // nation table ("England", "US", "Germany"...) or the adjectives the
    // unit files give ("British", "American", "German"...); 0 for neither.
    static int NationOfOrigin(const char* origin);
    // The nation's file in the DB folder beside the program's home folder;
    // false for a nation outside 1..16 or a file that cannot be read.
    bool OpenDB(int nation);
    // "Units<name>.db" and "Classes<name>.db" in the folder; whether the
    // first opened.
    bool Open(const PPath& folder, const char* name);
    void Close();
    bool IsOpen() const { return m_pMain != nullptr; }
    // False when nothing is open.
    bool Rewind();
    // The next record split at commas; false at the end.
    bool ReadRecord(UTokenizer& record);

    // Whether a record's field 2 equals key.
    bool Contains(const UString& key);
    // The first record whose field 3 equals name, copied to out.
    bool FindRecord(const UString& name, UTokenizer& out);
    // FindRecord, then first = field 4 and second (when given) = field 5.
    bool LookupName(const UString& name, UString& first, UString* second);
    // Field 3 of the records whose field 1 equals key1 and field 2 equals
    // key2 ("*": any), once per run of equal names, in file order.
    void CollectNames(UStringList& out, const UString& key1, const UString& key2);
    // CollectNames into the menu's items; nothing without a menu.
    void FillMenu(IMenu* menu, const UString& key1, const UString& key2);
    // The record number (field 8) of the unit of that name within the records
    // of its class. A record of fewer than 9 fields, or whose field 8 is not a
    // decimal number, never matches.
    bool FindClassIndex(const UString& unitName, const UString& className, unsigned& number);

    // The front end's lookups. The first record whose field 8 is the decimal
    // text of id, copied to out.
    bool FindByID(int id, UTokenizer& out);
    // FindByID; name = field 5, family = field 3, cls = field 4. False, and
    // the outputs untouched, for an id the database does not hold.
    bool LookupID(int id, UString& name, UString& family, UString& cls);
    // Field 5 (and field 8 as a number into ids, when given) of the run of
    // records from the family's (class's) first on while field 3 (4) still
    // equals it, each taken when limit is 0 or its field 6 is below limit.
    // Returns the list's count, names it held before included.
    int ReadShipNames(UStringList& names, const UString& family, TArray<int>* ids, int limit);
    int ReadClassNames(UStringList& names, const UString& cls, TArray<int>* ids, int limit);
    // successor = field 9 of the family's first record; false without one
    // or when it says "n/a".
    bool NextFamily(const UString& family, UString& successor);

    // "UnitsGe.db" for 3 ...; null outside 1..16.
    static const char* NationFileName(int nation);
    // The files read so far are read again on their next opening.
    static void ClearCache();

    // The lines of one file as read.
    using Lines = std::vector<std::string>;
    using Records = std::vector<UnitDBRecord>;

private:
    static std::shared_ptr<const Records> Load(const PPath& folder, const char* name);
    // The next record of the main file; null at the end.
    const UnitDBRecord* Next();
    // The walk of ReadShipNames and ReadClassNames over key field keyField.
    int ReadRun(int keyField, UStringList& names, const UString& key, TArray<int>* ids, int limit);
    // The first record whose field equals key, from the start; null for none.
    const UnitDBRecord* FindFirst(int field, const UString& key);

    PPath m_folder { PPath::EmptyTag {} };
    UString m_sPrevious; // the last name CollectNames added
    std::shared_ptr<const Records> m_pMain;
    std::shared_ptr<const Records> m_pClasses;
    size_t m_nNextLine = 0;
};

// Splits a file's bytes into records as the reader sees them: CR or LF ends a
// line, a line feed after a carriage return is part of the same end, and a
// line longer than 120 characters goes on as the next record.
void SplitUnitDBLines(const char* data, size_t size, CUnitDB::Lines& out);
