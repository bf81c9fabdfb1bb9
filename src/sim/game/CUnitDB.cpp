#include "sim/game/CUnitDB.h"

#include <strings.h>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/TArray.h"
#include "engine/UStringList.h"
#include "ui/IMenu.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

const char* const c_aNationFiles[UNIT_DB_NATION_MAX] = { "UnitsAm.db", "UnitsJa.db", "UnitsGe.db",
    "UnitsBr.db", "UnitsFr.db", "UnitsIt.db", "UnitsNe.db", "UnitsPo.db", "UnitsNo.db", "UnitsSw.db",
    "UnitsDe.db", "UnitsFi.db", "UnitsSo.db", "UnitsRo.db", "UnitsBz.db", "UnitsCa.db" };

// A database larger than this is not a database; it reads as missing.
constexpr uint32_t UNIT_DB_FILE_MAX = 16u << 20;

// The files read this mission, by full path.
std::map<std::string, std::shared_ptr<const CUnitDB::Records>>& Cache()
{
    static std::map<std::string, std::shared_ptr<const CUnitDB::Records>> cache;
    return cache;
}

// Every search compares without regard to case and leaves the program's
// switch as it found it.
class CaseFree
{
public:
    CaseFree()
        : m_bSaved(g_bStringCaseSensitive)
    {
        g_bStringCaseSensitive = false;
    }
    ~CaseFree() { g_bStringCaseSensitive = m_bSaved; }

private:
    bool m_bSaved;
};

// An empty field equals nothing.
bool FieldEquals(const UnitDBRecord& record, int i, const UString& key)
{
    return key == record.Field(i);
}

// Field 8 as a record number: decimal digits only, within 32 bits.
bool RecordNumber(const UnitDBRecord& record, unsigned& number)
{
    if (record.FieldCount() < 9)
        return false;
    const char* text = record.Field(8);
    uint64_t value = 0;
    if (!*text)
        return false;
    for (const char* c = text; *c; ++c) {
        if (!std::isdigit((unsigned char)*c))
            return false;
        value = value * 10 + (unsigned)(*c - '0');
        if (value > 0xFFFFFFFFu)
            return false;
    }
    number = (unsigned)value;
    return true;
}

// A number field as the C library's atoi reads it (leading blanks, a sign,
// digits up to the first other character), but held to the int range: the
// databases come from outside and a run of digits must not overflow.
int FieldInt(const UnitDBRecord& record, int i)
{
    const long long value = std::strtoll(record.Field(i), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return (int)value;
}

} // namespace

void SplitUnitDBLines(const char* data, size_t size, CUnitDB::Lines& out)
{
    size_t pos = 0;
    std::string line;
    while (pos < size) {
        line.clear();
        char c = data[pos++];
        if (c == '\r') {
            out.push_back(line);
            continue;
        }
        // A line feed first is the tail of the previous line's CR LF.
        if (c != '\n')
            line.push_back(c);
        bool ended = false;
        while ((int)line.size() < UNIT_DB_LINE_LENGTH) {
            if (pos >= size) {
                ended = true;
                break;
            }
            c = data[pos++];
            if (c == '\r' || c == '\n')
                break;
            line.push_back(c);
        }
        if (ended && line.empty())
            break;
        out.push_back(line);
    }
}

UnitDBRecord::UnitDBRecord(const std::string& line)
    : m_sLine(line.substr(0, line.find('\0'))) // a line is a text: it ends at a zero byte
    , m_sFields(m_sLine)
{
    // As the tokenizer splits: a run of commas is one break, and fields past
    // its table are not recorded. A line holds at most 120 characters, so the
    // starts fit their 16 bits.
    bool inField = false;
    for (size_t i = 0; i < m_sFields.size(); ++i) {
        if (m_sFields[i] == ',') {
            m_sFields[i] = '\0';
            inField = false;
        } else if (!inField) {
            inField = true;
            if (m_nFieldCnt < TOKENIZER_MAX_TOKENS)
                m_aStart[m_nFieldCnt++] = (uint16_t)i;
        }
    }
}

CUnitDB::CUnitDB() = default;

CUnitDB::~CUnitDB()
{
    Close();
}

const char* CUnitDB::NationFileName(int nation)
{
    if (nation < UNIT_DB_NATION_MIN || nation > UNIT_DB_NATION_MAX)
        return nullptr;
    return c_aNationFiles[nation - 1];
}

void CUnitDB::ClearCache()
{
    Cache().clear();
}

std::shared_ptr<const CUnitDB::Records> CUnitDB::Load(const PPath& folder, const char* name)
{
    PFile file(folder, name);
    std::map<std::string, std::shared_ptr<const Records>>& cache = Cache();
    auto found = cache.find(file.GetPath());
    if (found != cache.end())
        return found->second;
    if (!file.Open(FILE_PERM_READ))
        return nullptr;
    const uint32_t size = file.GetSize();
    if (size > UNIT_DB_FILE_MAX) {
        LogPrintf("Units database %s: %u bytes is too large\n", file.GetPath(), size);
        return nullptr;
    }
    std::string bytes(size, '\0');
    if (size && file.Read(&bytes[0], size) != size)
        return nullptr;
    file.Close();
    Lines lines;
    SplitUnitDBLines(bytes.data(), bytes.size(), lines);
    auto records = std::make_shared<Records>();
    records->reserve(lines.size());
    for (const std::string& line : lines)
        records->emplace_back(line);
    cache[file.GetPath()] = records;
    return records;
}

bool CUnitDB::OpenDB(int nation)
{
    const char* name = NationFileName(nation);
    if (!name)
        return false;
    m_pMain.reset();
    m_folder = PPath();
    m_folder.ToParent();
    if (!m_folder.ToSubFolder("DB"))
        return false;
    m_pMain = Load(m_folder, name);
    m_nNextLine = 0;
    return m_pMain != nullptr;
}

bool CUnitDB::Open(const PPath& folder, const char* name)
{
    Close();
    m_folder = folder;
    const std::string units = std::string("Units") + name + ".db";
    const std::string classes = std::string("Classes") + name + ".db";
    m_pMain = Load(folder, units.c_str());
    m_pClasses = Load(folder, classes.c_str());
    m_nNextLine = 0;
    return m_pMain != nullptr;
}

void CUnitDB::Close()
{
    m_pMain.reset();
    m_pClasses.reset();
    m_nNextLine = 0;
}

bool CUnitDB::Rewind()
{
    if (!m_pMain)
        return false;
    m_nNextLine = 0;
    return true;
}

const UnitDBRecord* CUnitDB::Next()
{
    if (!m_pMain || m_nNextLine >= m_pMain->size())
        return nullptr;
    return &(*m_pMain)[m_nNextLine++];
}

bool CUnitDB::ReadRecord(UTokenizer& record)
{
    const UnitDBRecord* next = Next();
    if (!next)
        return false;
    record.SetDelimiters(",");
    record.Set(next->m_sLine.c_str());
    return true;
}

bool CUnitDB::Contains(const UString& key)
{
    CaseFree caseFree;
    if (!Rewind())
        return false;
    while (const UnitDBRecord* record = Next())
        if (FieldEquals(*record, 2, key))
            return true;
    return false;
}

bool CUnitDB::FindRecord(const UString& name, UTokenizer& out)
{
    CaseFree caseFree;
    if (!Rewind())
        return false;
    while (const UnitDBRecord* record = Next()) {
        if (FieldEquals(*record, 3, name)) {
            out.SetDelimiters(",");
            out.Set(record->m_sLine.c_str());
            return true;
        }
    }
    return false;
}

bool CUnitDB::LookupName(const UString& name, UString& first, UString* second)
{
    UTokenizer record;
    if (!FindRecord(name, record))
        return false;
    const char* cls = record.GetToken(4);
    const char* unit = record.GetToken(5);
    first = cls ? cls : "";
    if (second)
        *second = unit ? unit : "";
    return true;
}

void CUnitDB::CollectNames(UStringList& out, const UString& key1, const UString& key2)
{
    CaseFree caseFree;
    m_sPrevious = "no name";
    if (!Rewind())
        return;
    const bool anyKey2 = key2 == "*";
    while (const UnitDBRecord* record = Next()) {
        if (!FieldEquals(*record, 1, key1) || (!anyKey2 && !FieldEquals(*record, 2, key2)))
            continue;
        const char* name = record->Field(3);
        if (m_sPrevious == name)
            continue;
        out.Add(name);
        m_sPrevious = name;
    }
}

void CUnitDB::FillMenu(IMenu* menu, const UString& key1, const UString& key2)
{
    if (!menu)
        return;
    UStringList names;
    CollectNames(names, key1, key2);
    menu->SetItems(names);
}

bool CUnitDB::FindClassIndex(const UString& unitName, const UString& className, unsigned& number)
{
    CaseFree caseFree;
    if (!Rewind())
        return false;
    const UnitDBRecord* record = Next();
    while (record) {
        if (!FieldEquals(*record, 4, className)) {
            record = Next();
            continue;
        }
        // A run of the class: the first of the name gives the number. When
        // the run ends without one, the search goes on past it, since a class
        // can come back further down.
        while (record && FieldEquals(*record, 4, className)) {
            if (FieldEquals(*record, 5, unitName) && RecordNumber(*record, number))
                return true;
            record = Next();
        }
    }
    return false;
}

const UnitDBRecord* CUnitDB::FindFirst(int field, const UString& key)
{
    if (!Rewind())
        return nullptr;
    while (const UnitDBRecord* record = Next())
        if (FieldEquals(*record, field, key))
            return record;
    return nullptr;
}

bool CUnitDB::FindByID(int id, UTokenizer& out)
{
    CaseFree caseFree;
    char text[16];
    snprintf(text, sizeof text, "%d", id);
    const UnitDBRecord* record = FindFirst(8, text);
    if (!record)
        return false;
    out.SetDelimiters(",");
    out.Set(record->m_sLine.c_str());
    return true;
}

bool CUnitDB::LookupID(int id, UString& name, UString& family, UString& cls)
{
    UTokenizer record;
    if (!FindByID(id, record))
        return false;
    const char* unit = record.GetToken(5);
    const char* fam = record.GetToken(3);
    const char* klass = record.GetToken(4);
    name = unit ? unit : "";
    family = fam ? fam : "";
    cls = klass ? klass : "";
    return true;
}

int CUnitDB::ReadRun(int keyField, UStringList& names, const UString& key, TArray<int>* ids, int limit)
{
    CaseFree caseFree;
    const UnitDBRecord* record = FindFirst(keyField, key);
    // Only the run that starts at the first record counts: records of the key
    // further down, after another one, are not part of it.
    for (; record && FieldEquals(*record, keyField, key); record = Next()) {
        if (limit != 0 && FieldInt(*record, 6) >= limit)
            continue;
        names.Add(record->Field(5));
        if (ids) {
            const int at = ids->Reserve(1);
            (*ids)[at] = FieldInt(*record, 8);
            ++ids->m_nCount;
        }
    }
    return names.GetCount();
}

int CUnitDB::ReadShipNames(UStringList& names, const UString& family, TArray<int>* ids, int limit)
{
    return ReadRun(3, names, family, ids, limit);
}

int CUnitDB::ReadClassNames(UStringList& names, const UString& cls, TArray<int>* ids, int limit)
{
    return ReadRun(4, names, cls, ids, limit);
}

bool CUnitDB::NextFamily(const UString& family, UString& successor)
{
    CaseFree caseFree;
    const UnitDBRecord* record = FindFirst(3, family);
    if (!record)
        return false;
    // A short record has no field 9: no successor either, rather than an
    // empty family name the caller would go looking for.
    const char* next = record->Field(9);
    successor = next;
    return *next && !(successor == "n/a");
}

int CUnitDB::NationOfOrigin(const char* origin)
{
    struct Prefix
    {
        const char* text;
        size_t length;
        int nation;
    };
    // The country names over their leading characters, "USSR" before "US",
    // which would take it; then the adjectives of the unit files, which
    // also name the units' sensor files and so cannot be changed to suit.
    static const Prefix c_aNations[] = {
        { "USSR", 4, 13 },
        { "US", 2, 1 },
        { "Japan", 5, 2 },
        { "Germany", 7, 3 },
        { "England", 7, 4 },
        { "France", 6, 5 },
        { "Italy", 5, 6 },
        { "Netherlands", 7, 7 },
        { "Poland", 6, 8 },
        { "Norway", 6, 9 },
        { "Sweden", 6, 10 },
        { "Denmark", 7, 11 },
        { "Finland", 7, 12 },
        { "Romania", 7, 14 },
        { "Brazil", 6, 15 },
        { "Canada", 6, 16 },
        { "American", 8, 1 },
        { "Japanese", 8, 2 },
        { "German", 6, 3 },
        { "British", 7, 4 },
        { "French", 6, 5 },
        { "Italian", 7, 6 },
        { "Dutch", 5, 7 },
        { "Polish", 6, 8 },
        { "Norwegian", 9, 9 },
        { "Swedish", 7, 10 },
        { "Danish", 6, 11 },
        { "Finnish", 7, 12 },
        { "Soviet", 6, 13 },
        { "Russian", 7, 13 },
        { "Romanian", 8, 14 },
        { "Brazilian", 9, 15 },
        { "Canadian", 8, 16 },
    };
    if (origin == nullptr)
        return 0;
    for (const Prefix& n : c_aNations)
        if (strncasecmp(origin, n.text, n.length) == 0)
            return n.nation;
    return 0;
}
