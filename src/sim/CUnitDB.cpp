/*
 * Looks up units in comma-separated text databases. A file is read whole, split into lines and
 * kept in a cache shared by every CUnitDB, so opening the same path again costs no disk read. Each
 * search rewinds the object's one line cursor and walks the records in file order, splitting each
 * line into fields only as it is reached. Searches on one object therefore disturb each other's
 * position and cannot be interleaved.
 */
#include "sim/CUnitDB.h"

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UStringList.h"
#include "ui/IMenu.h"

#include <cctype>
#include <cstring>
#include <map>

namespace {

// Ordered by nation number, starting from 1: nation 3 is UnitsGe.db.
const char* const c_aNationFiles[UNIT_DB_NATION_MAX] = { "UnitsAm.db", "UnitsJa.db", "UnitsGe.db",
    "UnitsBr.db", "UnitsFr.db", "UnitsIt.db", "UnitsNe.db", "UnitsPo.db", "UnitsNo.db", "UnitsSw.db",
    "UnitsDe.db", "UnitsFi.db", "UnitsSo.db", "UnitsRo.db", "UnitsBz.db", "UnitsCa.db" };

// A database larger than this is not a database; it reads as missing.
constexpr uint32_t UNIT_DB_FILE_MAX = 16u << 20;

// The files read this mission, by full path.
std::map<std::string, std::shared_ptr<const CUnitDB::Lines>>& Cache()
{
    static std::map<std::string, std::shared_ptr<const CUnitDB::Lines>> cache;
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
        // The switch is program-wide, so the destructor puts it back on every way out of a search,
        // early returns included.
        g_bStringCaseSensitive = false;
    }
    ~CaseFree() { g_bStringCaseSensitive = m_bSaved; }

private:
    bool m_bSaved;
};

// Field i, "" when the record has fewer fields (an empty text equals nothing).
const char* Field(const UTokenizer& record, int i)
{
    const char* token = record.GetToken(i);
    return token ? token : "";
}

bool FieldEquals(const UTokenizer& record, int i, const UString& key)
{
    return key == Field(record, i);
}

// Field 8 as a record number: decimal digits only, within 32 bits.
bool RecordNumber(const UTokenizer& record, unsigned& number)
{
    if (record.GetTokenCount() < 9)
        return false;
    const char* text = record.GetToken(8);
    uint64_t value = 0;
    if (!*text)
        return false;
    for (const char* c = text; *c; ++c) {
        // isdigit is undefined for negative values, which a plain char above 127 can be, hence the
        // cast.
        if (!std::isdigit((unsigned char)*c))
            return false;
        value = value * 10 + (unsigned)(*c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // 4294967295 passes; 4294967296 fails on its last digit. The caller's number is written
        // only on success.
        if (value > 0xFFFFFFFFu)
            return false;
    }
    number = (unsigned)value;
    return true;
}

} // namespace

// Appends to out without clearing it. "A\r\nB\r\n" gives "A" and "B": the CR ends a line, and the
// LF left behind is dropped at the start of the next.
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
        // Text that reaches UNIT_DB_LINE_LENGTH is cut there, and what remains starts the next
        // line.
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
        // Only the LF of the final CR LF was left, so no empty record is added. A last line
        // without an ending still has text and is kept.
        if (ended && line.empty())
            break;
        out.push_back(line);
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

std::shared_ptr<const CUnitDB::Lines> CUnitDB::Load(const PPath& folder, const char* name)
{
    PFile file(folder, name);
    std::map<std::string, std::shared_ptr<const Lines>>& cache = Cache();
    auto found = cache.find(file.GetPath());
    if (found != cache.end())
        return found->second;
    // Failures are not cached, so a file that was missing is tried again on the next call.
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
    auto lines = std::make_shared<Lines>();
    SplitUnitDBLines(bytes.data(), bytes.size(), *lines);
    // The cache and the open databases share ownership of the lines, so ClearCache does not pull
    // them from under a database still in use.
    cache[file.GetPath()] = lines;
    return lines;
}

bool CUnitDB::OpenDB(int nation)
{
    const char* name = NationFileName(nation);
    // An unknown nation leaves the database already open as it was; a failure further down leaves
    // it closed.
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
    // The units file alone decides success; a missing classes file only leaves m_pClasses null.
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

bool CUnitDB::ReadRecord(UTokenizer& record)
{
    // At the end, or with nothing open, the caller's record is left untouched.
    if (!m_pMain || m_nNextLine >= m_pMain->size())
        return false;
    record.SetDelimiters(",");
    record.Set((*m_pMain)[m_nNextLine++].c_str());
    return true;
}

bool CUnitDB::Contains(const UString& key)
{
    CaseFree caseFree;
    if (!Rewind())
        return false;
    UTokenizer record;
    while (ReadRecord(record))
        if (FieldEquals(record, 2, key))
            return true;
    return false;
}

bool CUnitDB::FindRecord(const UString& name, UTokenizer& out)
{
    CaseFree caseFree;
    if (!Rewind())
        return false;
    UTokenizer record;
    while (ReadRecord(record)) {
        if (FieldEquals(record, 3, name)) {
            // The cursor now stands just past the match, and out is written only when there is
            // one.
            out = record;
            return true;
        }
    }
    return false;
}

bool CUnitDB::LookupName(const UString& name, UString& first, UString* second)
{
    UTokenizer record;
    // FindRecord matches field 3; the answers are the two fields after it. Neither output changes
    // when the name is not found.
    if (!FindRecord(name, record))
        return false;
    first = Field(record, 4);
    if (second)
        *second = Field(record, 5);
    return true;
}

void CUnitDB::CollectNames(UStringList& out, const UString& key1, const UString& key2)
{
    CaseFree caseFree;
    m_sPrevious = "no name";
    if (!Rewind())
        return;
    const bool anyKey2 = key2 == "*";
    UTokenizer record;
    while (ReadRecord(record)) {
        if (!FieldEquals(record, 1, key1) || (!anyKey2 && !FieldEquals(record, 2, key2)))
            continue;
        const char* name = Field(record, 3);
        // Only a repeat of the last name added is dropped, without regard to case: A, a, B, A
        // gives A, B, A. Records of other keys in between do not reset the comparison.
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
    UTokenizer record;
    bool more = ReadRecord(record);
    // The record that ends a run is already read, so the outer loop tests that one before reading
    // on.
    while (more) {
        if (!FieldEquals(record, 4, className)) {
            more = ReadRecord(record);
            continue;
        }
        // A run of the class: the first of the name gives the number. When
        // the run ends without one, the search goes on past it, since a class
        // can come back further down.
        while (more && FieldEquals(record, 4, className)) {
            // A record with the right name but no valid number in field 8 is passed over, and the
            // search continues.
            if (FieldEquals(record, 5, unitName) && RecordNumber(record, number))
                return true;
            more = ReadRecord(record);
        }
    }
    return false;
}
