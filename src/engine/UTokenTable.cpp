/*
 * Keeps a sorted array of owned token and text copies, in which used entries fill the front and
 * empty ones, with a null token, the back. Load cuts file lines into pairs and hands them to Add,
 * which keeps the order that Find's binary search depends on; GetText goes through Find.
 */
#include "engine/UTokenTable.h"

#include <cstring>
#include <new>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UString.h"

// Longest line of a string table file.
static constexpr uint32_t TOKEN_LINE_LENGTH = 255;
static constexpr uint32_t TOKEN_READ_BUFFER = 4096;

static char* CopyText(const char* text)
{
    size_t n = std::strlen(text);
    char* p = new (std::nothrow) char[n + 1];
    if (!p)
        KV_FATALF("(m_string==NULL)");
    std::memcpy(p, text, n + 1);
    return p;
}

UTokenTable::UTokenTable(int iMax)
    : nListMax(iMax)
{
    // Only a power of two halves down to 1 without a remainder.
    int n = iMax;
    while (n > 1 && (n & 1) == 0)
        n >>= 1;
    // Halving 8 gives 4, 2, 1 and passes; 12 stops at 3, and 0 or a negative size never reaches 1.
    if (n != 1)
        KV_FATALF("iMax != 1");
    m_aEntries = new (std::nothrow) Entry[static_cast<size_t>(nListMax)]();
    if (!m_aEntries)
        KV_FATALF("(m_aEntries==NULL)");
}

UTokenTable::~UTokenTable()
{
    for (int i = 0; i < nListMax; ++i) {
        delete[] m_aEntries[i].token;
        delete[] m_aEntries[i].text;
    }
    delete[] m_aEntries;
}

bool UTokenTable::Load(const PPath& folder, const char* name)
{
    PFile file(folder, name);
    if (!file.Open(FILE_PERM_READ, TOKEN_READ_BUFFER))
        return false;
    char line[TOKEN_LINE_LENGTH + 1];
    while (file.ReadLine(line, TOKEN_LINE_LENGTH) >= 0) {
        if (!line[0] || line[0] == ';')
            continue;
        // Only the first '|' splits the line, so the text may contain more of them.
        char* pSeparator = std::strchr(line, '|');
        if (pSeparator == 0)
            KV_FATALF("pSeparator == 0");
        *pSeparator = 0;
        Add(line, pSeparator + 1);
    }
    file.Close();
    return true;
}

void UTokenTable::Add(const char* token, const char* text)
{
    if (!token)
        token = "";
    if (!text)
        text = "";
    int iSlot = 0;
    for (; iSlot < nListMax && m_aEntries[iSlot].token; ++iSlot) {
        int c = StringCompareNoCase(m_aEntries[iSlot].token, token);
        if (c == 0)
            KV_FATALF("Duplicate token in table: %s", token);
        if (c > 0)
            break;
    }
    // The last entry must be free for the ones behind the slot to move up.
    if (iSlot == nListMax || m_aEntries[nListMax - 1].token)
        KV_FATALF("iSlot == nListMax");
    int last = iSlot;
    // This ends inside the table because the check above made sure its last entry is empty.
    while (m_aEntries[last].token)
        ++last;
    for (int i = last; i > iSlot; --i)
        m_aEntries[i] = m_aEntries[i - 1];
    m_aEntries[iSlot].token = CopyText(token);
    m_aEntries[iSlot].text = CopyText(text);
}

// Starts at the last entry and halves the step: with 8 entries it probes 7, then 3, then 1 or 5,
// then an even index. A token above entry 7 of a full table moves to 11 and ends as missing.
int UTokenTable::Find(const char* token, bool insist) const
{
    if (token) {
        int probe = nListMax - 1;
        int step = nListMax / 2;
        for (;;) {
            const Entry& e = m_aEntries[probe];
            // An empty entry counts as greater than every token.
            int c = e.token ? StringCompareNoCase(e.token, token) : 1;
            if (c == 0)
                return probe;
            if (step == 0)
                break;
            probe += c > 0 ? -step : step;
            // Greater than every entry of a full table.
            if (probe >= nListMax)
                break;
            step /= 2;
        }
    }
    if (insist)
        KV_FATALF("%s not found in string table", token ? token : "(null)");
    return -1;
}

// The pointer belongs to the table and stays valid after later calls of Add, which move entries
// but not the strings; an index from Find may then be out of date.
const char* UTokenTable::GetText(const char* token, bool insist) const
{
    int i = Find(token, insist);
    return i == -1 ? nullptr : m_aEntries[i].text;
}
