/*
 * Connects the editor's unit types to one nation's units database. OpenNation opens the file and
 * fills the five code and name lists through ReadCategory; ChooseShip later scans the same open
 * database for a ship to put into a record. Both scans rewind first, because they share the one
 * read position in m_db. In a record, field 1 is the category letter, field 2 the type code and
 * field 8 the id.
 */
#include "shell/EUnitDB.h"

#include "engine/PLog.h"
#include "engine/PPath.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

// The list pair and the editor category of each database category letter.
struct CategoryKey
{
    const char* key;
    int32_t list;
    int32_t category;
};
const CategoryKey c_aCategoryKeys[] = {
    { "N", 0, EUNIT_WARSHIP },
    { "M", 1, EUNIT_MERCHANT },
    { "S", 2, EUNIT_SUBMARINE },
    { "A", 3, EUNIT_AIRCRAFT },
    { "G", 4, EUNIT_GUN },
};

const CategoryKey* FindKey(const char* key)
{
    if (key == nullptr)
        return nullptr;
    for (const CategoryKey& k : c_aCategoryKeys)
        if (strcasecmp(k.key, key) == 0)
            return &k;
    return nullptr;
}

// The database's category letter of an editor category: submarines are
// naval records of type "SS".
const char* CategoryLetter(int32_t category)
{
    if (category >= 6 && category <= 8)
        return "N";
    switch (category) {
    case EUNIT_MERCHANT:
        return "M";
    case EUNIT_SUBMARINE:
        return "N";
    case 11:
    case 12:
        return "A";
    case EUNIT_GUN:
        return "G";
    default:
        return "";
    }
}

// Turns a missing field into "", so that the comparisons and string copies never get a null
// pointer.
const char* Token(const UTokenizer& record, int i)
{
    const char* token = record.GetToken(i);
    return token ? token : "";
}

} // namespace

bool EUnitDB::OpenNation(const char* name)
{
    // Closed before the name is checked, so a failed call leaves no database open, while the lists
    // keep their earlier contents.
    m_db.Close();
    // The two letters become part of a file name.
    if (name == nullptr || !std::isalpha((unsigned char)name[0]) || !std::isalpha((unsigned char)name[1]))
        return false;
    const char code[3] = { name[0], name[1], '\0' };
    PPath folder;
    folder.ToParent();
    if (!folder.ToSubFolder("DB") || !m_db.Open(folder, code)) {
        LogPrintf("EUnitDB: no units database for %s\n", name);
        return false;
    }
    for (const CategoryKey& k : c_aCategoryKeys)
        ReadCategory(k.key);
    return true;
}

void EUnitDB::ReadCategory(const char* key)
{
    const CategoryKey* k = FindKey(key);
    if (k == nullptr)
        return;
    UStringList& codes = m_aCodes[k->list];
    UStringList& names = m_aNames[k->list];
    codes.Clear();
    names.Clear();
    // The list is fixed because submarines have just one type; their records stand under "N", so a
    // scan for "S" is not used.
    if (k->category == EUNIT_SUBMARINE) {
        codes.Add("SS");
        names.Add("Submarine");
        return;
    }
    if (!m_db.Rewind())
        return;
    UTokenizer record;
    bool matched = false;
    while (m_db.ReadRecord(record)) {
        if (strcasecmp(Token(record, 1), k->key) != 0) {
            // The category's records stand together.
            if (matched)
                break;
            continue;
        }
        matched = true;
        const char* code = Token(record, 2);
        if (k->category == EUNIT_WARSHIP && strcasecmp(code, "SS") == 0)
            continue;
        const char* typeName = CodeToName(k->category, code);
        // A code the editor has no name for cannot be offered by name.
        if (typeName[0] == '\0')
            continue;
        // Each type is listed once, in order of first appearance, and both lists grow together so
        // that one index fits both. Records DD, DD, SS, CA give "DD", "CA" and "Destroyer",
        // "Cruiser".
        bool known = false;
        for (int32_t i = 0; i < codes.GetCount() && !known; ++i)
            known = strcasecmp(codes.GetString(i), code) == 0;
        if (!known) {
            codes.Add(code);
            names.Add(typeName);
        }
    }
}

bool EUnitDB::ChooseShip(EUnitRecord& record)
{
    const char* letter = CategoryLetter(record.category);
    const UString code = record.code;
    const int32_t ownId = record.id;
    UTokenizer row;
    if (letter[0] != '\0' && !code.IsEmpty() && m_db.Rewind()) {
        while (m_db.ReadRecord(row)) {
            if (strcasecmp(Token(row, 1), letter) != 0 || strcasecmp(Token(row, 2), code.GetString()) != 0
                || row.GetInt(8) == ownId)
                continue;
            // Works on a copy, so the caller's record stays unchanged until a ship is settled. The
            // copy keeps values[0], which FindUnit compares along with the type index and id set
            // here.
            EUnitRecord chosen = record;
            chosen.code = Token(row, 2);
            chosen.typeIndex = CategoryTypeIndex(record.category, chosen.code.GetString());
            chosen.family = Token(row, 3);
            chosen.cls = Token(row, 4);
            chosen.dbName = Token(row, 5);
            chosen.id = row.GetInt(8);
            if (FindUnit(chosen) >= 0)
                continue;
            chosen.name = chosen.dbName;
            if (record.category == EUNIT_MERCHANT) {
                // Drawn only after the ship has passed the table check, since each call marks a
                // name as used.
                const char* generated = NextShipName();
                if (std::strlen(generated) >= 2)
                    chosen.name = generated;
            }
            record = chosen;
            return true;
        }
    }
    // Reached also for a category without a letter, such as 13, or an empty code; only the name is
    // changed.
    record.name = record.cls.IsEmpty() ? UString("NoEntry") : record.cls;
    return false;
}
