/*
 * Holds an array of pointers to separately allocated strings and builds sorting, word wrapping and
 * text file input and output on top of it. Elements fill the slots below the count, and growing or
 * reordering the list moves pointers while the strings stay where they are. The loaders feed lines
 * through Add or AddWrapped, and wrapping measures characters with the render engine's fonts. An
 * element pointer may be null after a failed allocation, so code that touches elements directly
 * tests for it.
 */
#include "engine/UStringList.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "port/PortFile.h"
#include "render/BEngine.h"

// Longest line LoadFile takes as one element, and longest line LoadText reads.
static constexpr uint32_t LOAD_FILE_LINE = 127;
static constexpr uint32_t LOAD_TEXT_LINE = 2048;
// Read buffer of the text loaders.
static constexpr uint32_t TEXT_READ_BUFFER = 4096;

UStringList::UStringList()
{
    // The trailing parentheses set every slot to null.
    m_elems = new (std::nothrow) UString*[STRING_LIST_GROW]();
    if (!m_elems)
        KV_FATALF("(m_elems==NULL)");
    m_nCapacity = STRING_LIST_GROW;
}

UStringList::UStringList(const UStringList& other)
{
    // The capacity is copied along with the elements; LoadFile and LoadText also use it as their
    // line limit.
    m_nCapacity = other.m_nCapacity > 0 ? other.m_nCapacity : STRING_LIST_GROW;
    m_elems = new (std::nothrow) UString*[static_cast<size_t>(m_nCapacity)]();
    if (!m_elems)
        KV_FATALF("(m_elems==NULL)");
    for (int i = 0; i < other.m_nCount; ++i)
        m_elems[m_nCount++] = NewElement(other.GetString(i));
}

UStringList::~UStringList()
{
    Clear();
    delete[] m_elems;
}

UStringList& UStringList::operator=(const UStringList& other)
{
    if (this == &other)
        return *this;
    Clear();
    // Growth goes in fixed steps: from 128 slots, a source of 300 elements leads to 256 and then
    // 384. A larger array is never shrunk.
    while (m_nCapacity < other.m_nCount)
        Grow();
    for (int i = 0; i < other.m_nCount; ++i)
        m_elems[m_nCount++] = NewElement(other.GetString(i));
    return *this;
}

UString* UStringList::NewElement(const char* text)
{
    // A failed allocation leaves a null element; every reader copes with it.
    return new (std::nothrow) UString(text);
}

// Only the pointers move, so a UString obtained from GetAt, and its text, stay valid across
// growth. A capacity beyond the 32-bit range leaves pNewList null and ends in the same fatal error
// as a failed allocation.
void UStringList::Grow()
{
    int64_t newCapacity = static_cast<int64_t>(m_nCapacity) + STRING_LIST_GROW;
    UString** pNewList = nullptr;
    if (newCapacity <= INT32_MAX)
        pNewList = new (std::nothrow) UString*[static_cast<size_t>(newCapacity)]();
    if (!pNewList)
        KV_FATALF("(pNewList==NULL)");
    for (int i = 0; i < m_nCount; ++i)
        pNewList[i] = m_elems[i];
    delete[] m_elems;
    m_elems = pNewList;
    m_nCapacity = static_cast<int32_t>(newCapacity);
}

// The slot array and its capacity are kept for reuse; pointers and texts obtained from the
// elements become invalid.
void UStringList::Clear()
{
    for (int i = 0; i < m_nCount; ++i) {
        delete m_elems[i];
        m_elems[i] = nullptr;
    }
    m_nCount = 0;
}

int UStringList::Add(const char* text)
{
    if (m_nCount >= m_nCapacity)
        Grow();
    m_elems[m_nCount++] = NewElement(text);
    return m_nCount;
}

int UStringList::Insert(const char* text, int index)
{
    if (index < 0 || index > m_nCount)
        return 0;
    if (m_nCount >= m_nCapacity)
        Grow();
    // Shifts from the top down so that no pointer is overwritten before it has moved. Inserting at
    // 1 in a list of three moves slot 2 to 3, then 1 to 2. An index equal to the count moves
    // nothing and appends.
    for (int i = m_nCount; i > index; --i)
        m_elems[i] = m_elems[i - 1];
    m_elems[index] = NewElement(text);
    return ++m_nCount;
}

int UStringList::Remove(int index)
{
    if (!InBounds(index))
        return m_nCount;
    delete m_elems[index];
    for (int i = index; i + 1 < m_nCount; ++i)
        m_elems[i] = m_elems[i + 1];
    // The last pointer now also sits one slot lower, so the vacated slot is nulled to leave a
    // single owner.
    m_elems[--m_nCount] = nullptr;
    return m_nCount;
}

bool UStringList::Set(int index, const char* text)
{
    // Null is refused instead of emptying the element; pass "" for that.
    if (!text || !InBounds(index))
        return false;
    // Assigning in place keeps the UString object, so pointers from GetAt survive while its text
    // buffer changes.
    if (m_elems[index])
        *m_elems[index] = text;
    else
        m_elems[index] = NewElement(text);
    return true;
}

void UStringList::Swap(int i, int j)
{
    if (!InBounds(i) || !InBounds(j))
        return;
    UString* t = m_elems[i];
    m_elems[i] = m_elems[j];
    m_elems[j] = t;
}

UString* UStringList::GetAt(int index)
{
    if (!InBounds(index))
        KV_FATALF("! InBounds(index)");
    // Can be null for an element whose allocation failed, even though the index is valid.
    return m_elems[index];
}

const char* UStringList::GetString(int index) const
{
    if (!InBounds(index))
        return nullptr;
    // Within bounds the result is never null, so null means only a bad index.
    return m_elems[index] ? m_elems[index]->GetString() : "";
}

char* UStringList::CopyString(int index, char* out, int outSize) const
{
    if (!out || outSize <= 0)
        return out;
    const char* text = GetString(index);
    if (!text)
        text = "";
    // One byte is reserved for the terminator: "abcdef" into a buffer of 4 becomes "abc".
    size_t n = strnlen(text, static_cast<size_t>(outSize) - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
    return out;
}

void UStringList::Sort(int mode)
{
    SortWith(mode, *this);
}

void UStringList::SortWith(int mode, UStringList& other)
{
    // Any other mode leaves both lists untouched.
    if (m_nCount < 2 || (mode != 0 && mode != 1) || other.m_nCount != m_nCount)
        return;
    // Stands in for null elements, so that they compare like empty strings.
    static const UString empty;
    bool swapped;
    do {
        swapped = false;
        for (int i = 0; i + 1 < m_nCount; ++i) {
            const UString& a = m_elems[i] ? *m_elems[i] : empty;
            const UString& b = m_elems[i + 1] ? *m_elems[i + 1] : empty;
            // The strict comparison leaves equal texts in their order and lets the passes come to
            // an end. Comparisons with an empty string are false both ways, so an empty element
            // keeps its place and the texts on either side are sorted separately.
            if (mode == 0 ? a > b : a < b) {
                Swap(i, i + 1);
                // When Sort passes the list itself, a second swap would undo the first.
                if (&other != this)
                    other.Swap(i, i + 1);
                swapped = true;
            }
        }
    } while (swapped);
}

int UStringList::Find(const UString& text) const
{
    // An empty text is never found, not even in a list with empty elements, because equality is
    // false for empties.
    for (int i = 0; i < m_nCount; ++i)
        if (m_elems[i] && *m_elems[i] == text)
            return i;
    return -1;
}

int UStringList::GetInt(int index) const
{
    const char* text = GetString(index);
    return text ? std::atoi(text) : 0;
}

// ---------------------------------------------------------------------------
// Word wrapping

static int CharWidth(char c, int font)
{
    // Without an engine characters have no width, so for a positive width only line ends break the
    // text.
    if (!g_pEngine)
        return 0;
    char text[2] = { c, 0 };
    return g_pEngine->GetTextWidth(text, font);
}

static bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Where one output line stops. The gap between end and next is the blank or line end that is
// dropped; both are equal when a word is cut.
struct LineBreak
{
    int end; // the line is text[start..end)
    int next; // where the next line begins
    bool rest; // no break: the rest of the text fits
};

// Sums character widths from start until the width is reached or the line
// is forced to end.
static LineBreak FindLineBreak(const char* text, int length, int start, int width, int font)
{
    // Each break returns a next beyond start, which keeps the loop in AddWrapped moving. With
    // characters 10 wide and a width of 40, "ab cd" reaches 40 at 'c' and breaks at the blank,
    // giving "ab" and then "cd".
    int sum = 0;
    int lastBlank = -1;
    for (int i = start; i < length; ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            int next = i + 1;
            // A CR LF pair counts as one line end; otherwise it would add an empty line.
            if (c == '\r' && next < length && text[next] == '\n')
                ++next;
            return { i, next, false };
        }
        // Noted before the width test, so a blank that itself reaches the width can serve as the
        // break.
        if (IsBlank(c))
            lastBlank = i;
        sum += CharWidth(c, font);
        if (sum >= width) {
            if (lastBlank >= 0)
                return { lastBlank, lastBlank + 1, false };
            // A word without a blank is cut after the character that reaches the width, so even a
            // very narrow width takes one character per line.
            return { i + 1, i + 1, false };
        }
    }
    return { length, length, true };
}

int UStringList::AddWrapped(const char* text, int width, int font, int firstLine, bool separate)
{
    if (!text || !text[0]) {
        Add("");
        return m_nCount;
    }

    // The work line: the continued last element, a blank when one is needed,
    // and the new text.
    const char* last = "";
    // The last line is taken back and wrapped again with the new text, since it may still have
    // room.
    bool continueLast = !separate && firstLine < m_nCount && m_nCount > 0;
    if (continueLast && GetString(m_nCount - 1))
        last = GetString(m_nCount - 1);
    size_t lastLength = std::strlen(last);
    // Joins "ab" and "cd" as "ab cd", but adds nothing if either side already has a blank at the
    // seam or the last line is empty.
    bool blank = lastLength > 0 && !IsBlank(last[lastLength - 1]) && !IsBlank(text[0]);
    size_t textLength = std::strlen(text);
    size_t length = lastLength + (blank ? 1 : 0) + textLength;
    char* sLine = new (std::nothrow) char[length + 1];
    if (!sLine)
        KV_FATALF("(sLine==NULL)");
    std::memcpy(sLine, last, lastLength);
    if (blank)
        sLine[lastLength] = ' ';
    std::memcpy(sLine + lastLength + (blank ? 1 : 0), text, textLength + 1);
    // Must follow the copy into sLine, because last points into the element being deleted.
    if (continueLast)
        Remove(m_nCount - 1);

    int pos = 0;
    int end = static_cast<int>(length);
    // A line end at the very end of the text moves pos to end, so "ab\n" adds one line and no
    // empty one after it.
    while (pos < end) {
        LineBreak b = FindLineBreak(sLine, end, pos, width, font);
        if (b.rest) {
            Add(sLine + pos);
            break;
        }
        // Cut the piece out in place for the copy, then put the byte back.
        char kept = sLine[b.end];
        sLine[b.end] = 0;
        Add(sLine + pos);
        sLine[b.end] = kept;
        pos = b.next;
    }
    delete[] sLine;
    return m_nCount;
}

// ---------------------------------------------------------------------------
// Files

int UStringList::AddFiles(PPath& folder, const char* extension, bool clear, bool cutExtension)
{
    constexpr int FILES_MAX = 128;
    if (clear)
        Clear();
    std::string spec = "*.";
    spec += extension != nullptr ? extension : "";
    char name[FILE_NAME_LENGTH];
    int added = 0;
    // The limit counts names added; skipped entries do not use it up.
    for (bool found = folder.FindFirst(spec.c_str(), name); found && added < FILES_MAX;
         found = folder.FindNext(name)) {
        // Work files ('~') are the programs' own, never the player's.
        if (name[0] == '~')
            continue;
        if (cutExtension) {
            // Cuts at the last dot only: "a.b.txt" becomes "a.b".
            if (char* dot = std::strrchr(name, '.'))
                *dot = '\0';
        }
        // A name such as ".txt" has nothing left after the cut.
        if (name[0] == '\0')
            continue;
        Add(name);
        ++added;
    }
    folder.EndFind();
    // Counts the whole list, including elements that were there before the call.
    return GetCount();
}

int UStringList::LoadFile(const PPath& folder, const char* name, bool clear)
{
    // Clearing comes before the name and open checks, so a failed load with clear set still leaves
    // the list empty.
    if (clear)
        Clear();
    if (!name || !name[0])
        return 0;
    PFile file(folder, name);
    if (!file.Open(FILE_PERM_READ, TEXT_READ_BUFFER))
        return 0;
    char line[LOAD_FILE_LINE + 1];
    // Taken once, because Add can raise the capacity during the loop. A new list therefore reads
    // at most 128 lines per call.
    int limit = m_nCapacity;
    for (int added = 0; added < limit && file.ReadLine(line, LOAD_FILE_LINE) >= 0; ++added)
        Add(line);
    file.Close();
    return m_nCount;
}

int UStringList::LoadText(
    const PPath& folder, const char* name, int width, int font, bool clear, bool separate)
{
    if (clear)
        Clear();
    if (!name || !name[0])
        return 0;
    PFile file(folder, name);
    if (!file.Open(FILE_PERM_READ, TEXT_READ_BUFFER))
        return 0;
    char* line = new (std::nothrow) char[LOAD_TEXT_LINE + 1];
    if (!line)
        KV_FATALF("(line==NULL)");
    // Limits the lines read, not the elements, since one line can wrap into several.
    int limit = m_nCapacity;
    for (int read = 0; read < limit && file.ReadLine(line, LOAD_TEXT_LINE) >= 0; ++read) {
        // With firstLine 0, a load that is not separate continues whatever element is last,
        // including one from before the call. The lines "a", "" and "b" give "a" and two empties,
        // then "b" replaces the second empty.
        AddWrapped(line, width, font, 0, separate);
        // Between paragraphs one empty element stays: the next text line takes
        // this one back to continue it.
        if (!separate && !line[0])
            Add("");
    }
    delete[] line;
    file.Close();
    return m_nCount;
}

bool UStringList::SaveFile(const PPath& folder, const char* name) const
{
    if (!name || !name[0])
        return false;
    std::string text;
    for (int i = 0; i < m_nCount; ++i) {
        // The index is in range, so GetString gives a text and never null. Each element ends with
        // a line end, the last one too, and an empty list saves as an empty file.
        text += GetString(i);
        text += "\r\n";
    }
    // Written beside and renamed over the old file, so a reader never sees
    // half a list.
    PFile file(folder, name);
    // The PFile is never opened here; it only supplies the full path.
    return port::WriteFileAtomically(file.GetPath(), text.data(), text.size());
}
