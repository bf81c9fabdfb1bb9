/*
 * Keeps heap-owned text, with a null pointer or a leading zero byte meaning empty, and splits such
 * text in place into tokens. Changes to the text build the new buffer before the old one is
 * released, and lengths are measured with strlen on demand instead of being stored. The tokenizer
 * writes terminators over the delimiters inside the inherited buffer, so after a split the base
 * methods see the text only up to its first delimiter. It therefore keeps its own length and the
 * address of the buffer it split, which tells whether the recorded offsets still apply. A
 * delimiter set has to be in place before text is split.
 */
#include "engine/UString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"

bool g_bStringCaseSensitive = true;

// A carriage return is not in the set, so by default it stays part of a token.
static const char* const DEFAULT_DELIMITERS = " ,\t\n";

int StringCompareNoCase(const char* a, const char* b)
{
    // Unsigned bytes make values above 127 sort after the ASCII characters, whatever the
    // signedness of char.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        int c = *p;
        int d = *q;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        if (d >= 'A' && d <= 'Z')
            d += 'a' - 'A';
        if (c != d)
            return c - d;
        // Both bytes are equal here, so one test finds the end of both texts. A shorter text has
        // already returned: "ab" against "abc" gives 0 - 'c', which is -99.
        if (!c)
            return 0;
    }
}

// The comparison under the case switch.
static int CompareTexts(const char* a, const char* b)
{
    return g_bStringCaseSensitive ? std::strcmp(a, b) : StringCompareNoCase(a, b);
}

static bool IsEmptyText(const char* text)
{
    return !text || !text[0];
}

// The length leaves out the terminator, whose byte is added after widening so that the sum cannot
// overflow an int. The buffer comes back unfilled, and the caller writes the terminator.
static char* NewText(int length)
{
    char* p = new (std::nothrow) char[static_cast<size_t>(length) + 1];
    if (!p)
        KV_FATALF("(m_string==NULL)");
    return p;
}

UString::UString() = default;

UString::UString(const char* text)
{
    *this = text;
}

UString::UString(const UString& other)
{
    *this = other.m_string;
}

UString::~UString()
{
    delete[] m_string;
    delete[] m_subString;
}

void UString::Assign(const char* text, int length)
{
    char* old = m_string;
    if (!text || length <= 0) {
        m_string = nullptr;
    } else {
        m_string = NewText(length);
        std::memcpy(m_string, text, static_cast<size_t>(length));
        m_string[length] = 0;
    }
    delete[] old;
}

UString& UString::operator=(const char* text)
{
    // Covers assigning the string's own buffer and assigning null to a string that holds null.
    if (text == m_string)
        return *this;
    Assign(text, text ? static_cast<int>(std::strlen(text)) : 0);
    return *this;
}

UString& UString::operator=(const UString& other)
{
    if (this != &other)
        *this = other.m_string;
    return *this;
}

void UString::SetChar(char c)
{
    // A lone char has no terminator behind it; Assign takes the length instead and adds its own. A
    // zero character empties the string.
    Assign(&c, c ? 1 : 0);
}

void UString::Append(const char* text)
{
    if (IsEmptyText(text))
        return;
    int oldLength = GetLength();
    int addLength = static_cast<int>(std::strlen(text));
    // The old text stays alive until both parts are copied, so text may point into this string:
    // "ab" appended to itself gives "abab".
    char* str = new (std::nothrow) char[static_cast<size_t>(oldLength) + addLength + 1];
    if (!str)
        KV_FATALF("(str==NULL)");
    if (oldLength)
        std::memcpy(str, m_string, static_cast<size_t>(oldLength));
    // The extra byte brings the terminator along.
    std::memcpy(str + oldLength, text, static_cast<size_t>(addLength) + 1);
    delete[] m_string;
    m_string = str;
}

void UString::Append(char c)
{
    // A zero c makes an empty text, which the other Append ignores.
    char text[2] = { c, 0 };
    Append(text);
}

UString::UString(int n)
{
    SetInt(n);
}

void UString::SetInt(int n)
{
    // The longest result, "-2147483648", takes 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    *this = text;
}

char UString::LastChar() const
{
    // An empty string asks for index -1, which GetAt answers with 0.
    return GetAt(GetLength() - 1);
}

char UString::GetAt(int i) const
{
    // The length is measured again on each call, so a loop over GetAt walks the whole text once
    // per character.
    if (IsEmpty() || i < 0 || i >= GetLength())
        return 0;
    return m_string[i];
}

int UString::GetLength() const
{
    return m_string ? static_cast<int>(std::strlen(m_string)) : 0;
}

bool UString::operator==(const UString& other) const
{
    return *this == other.m_string;
}

bool UString::operator==(const char* text) const
{
    if (IsEmpty() || IsEmptyText(text))
        return false;
    return CompareTexts(m_string, text) == 0;
}

bool UString::operator!=(const char* text) const
{
    // A false result does not prove the texts equal, since an empty side gives false as well; test
    // IsEmpty where that matters.
    if (IsEmpty() || IsEmptyText(text))
        return false;
    return CompareTexts(m_string, text) != 0;
}

bool UString::operator>(const UString& other) const
{
    if (IsEmpty() || other.IsEmpty())
        return false;
    return CompareTexts(m_string, other.m_string) > 0;
}

bool UString::operator<(const UString& other) const
{
    if (IsEmpty() || other.IsEmpty())
        return false;
    return CompareTexts(m_string, other.m_string) < 0;
}

const char* UString::Mid(int start, int count)
{
    if (start < 0 || count < 0 || IsEmpty())
        return nullptr;
    int length = GetLength();
    // The sum is taken in 64 bits so that large arguments cannot wrap around. With "abcd", Mid(1,
    // 2) gives "bc" and Mid(2, 2) gives null.
    if (static_cast<int64_t>(start) + count >= length)
        return nullptr;
    char* buffer = new (std::nothrow) char[static_cast<size_t>(count) + 1];
    if (!buffer)
        KV_FATALF("(m_string==NULL)");
    std::memcpy(buffer, m_string + start, static_cast<size_t>(count));
    buffer[count] = 0;
    delete[] m_subString;
    m_subString = buffer;
    return m_subString;
}

const char* UString::Right(int count)
{
    int length = GetLength();
    // Zero is accepted and gives "", while asking for the whole length gives null.
    if (count < 0 || count >= length)
        return nullptr;
    char* buffer = new (std::nothrow) char[static_cast<size_t>(count) + 1];
    if (!buffer)
        KV_FATALF("(m_string==NULL)");
    std::memcpy(buffer, m_string + length - count, static_cast<size_t>(count) + 1);
    delete[] m_subString;
    m_subString = buffer;
    return m_subString;
}

int UString::Write(PFile& file) const
{
    // For a tokenizer that has split its text, this covers only what stands before the first
    // overwritten delimiter.
    int length = GetLength();
    WriteBigEndian32(&file, static_cast<uint32_t>(length));
    if (length)
        WriteStateBytes(&file, m_string, length);
    return 4 + length;
}

int UString::Read(PFile& file)
{
    uint32_t length;
    ReadBigEndian(&file, &length);
    if (length == 0) {
        Assign(nullptr, 0);
        return 4;
    }
    // A length beyond the data left can only come from a damaged stream; it
    // must not become an allocation of gigabytes.
    if (length > StateBytesLeft(&file)) {
        Assign(nullptr, 0);
        StateReadFault(&file, "string longer than the data left", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        // Only the length word was consumed, so only its four bytes are counted.
        return 4;
    }
    char* text = NewText(static_cast<int>(length));
    ReadStateBytes(&file, text, static_cast<int>(length));
    text[length] = 0;
    delete[] m_string;
    m_string = text;
    return 4 + static_cast<int>(length);
}

// ---------------------------------------------------------------------------

UTokenizer::UTokenizer()
{
    SetDelimiters(nullptr);
}

UTokenizer::UTokenizer(const char* text)
{
    SetDelimiters(nullptr);
    Set(text);
}

// The base starts empty because the assignment copies the text together with its offsets; the null
// member initialisers give it nothing to free.
UTokenizer::UTokenizer(const UTokenizer& other)
    : UString()
{
    *this = other;
}

UTokenizer::~UTokenizer()
{
    // The text itself is freed by the base destructor; m_pSplitText only points at it.
    delete[] m_pDelimiters;
}

UTokenizer& UTokenizer::operator=(const UTokenizer& other)
{
    if (this == &other)
        return *this;
    // The split text with its terminators, so the copied offsets stay valid.
    char* old = m_string;
    if (other.m_string && other.m_pSplitText == other.m_string) {
        // GetLength would stop at the first overwritten delimiter, so the stored length is used to
        // copy all tokens.
        m_string = NewText(other.m_nTextLength);
        std::memcpy(m_string, other.m_string, static_cast<size_t>(other.m_nTextLength) + 1);
        m_nTokenCnt = other.m_nTokenCnt;
        m_nTextLength = other.m_nTextLength;
        std::memcpy(m_aTokenOffsets, other.m_aTokenOffsets, sizeof m_aTokenOffsets);
        m_pSplitText = m_string;
    } else {
        m_string = other.m_string ? NewText(other.GetLength()) : nullptr;
        if (m_string)
            std::memcpy(m_string, other.m_string, static_cast<size_t>(other.GetLength()) + 1);
        // Text that was not split, or was replaced since, is copied without tokens until Tokenize
        // runs.
        m_nTokenCnt = 0;
        m_nTextLength = other.GetLength();
        m_pSplitText = nullptr;
    }
    delete[] old;
    SetDelimiters(other.m_pDelimiters);
    return *this;
}

// Text that is already split keeps its tokens; the new set takes effect at the next Tokenize.
void UTokenizer::SetDelimiters(const char* set)
{
    if (!set)
        set = DEFAULT_DELIMITERS;
    if (set == m_pDelimiters)
        return;
    size_t n = std::strlen(set);
    char* copy = new (std::nothrow) char[n + 1];
    if (!copy)
        KV_FATALF("(m_string==NULL)");
    std::memcpy(copy, set, n + 1);
    delete[] m_pDelimiters;
    m_pDelimiters = copy;
}

void UTokenizer::Set(const char* text)
{
    // Named explicitly because the tokenizer's own assignment from text calls Set and would
    // recurse.
    UString::operator=(text);
    Tokenize();
}

// Runs of delimiters produce no empty tokens: "ab, cd" becomes two tokens at offsets 0 and 4.
// Splitting the same buffer again sees only the text before its first terminator, so assign the
// text anew to split it with another set.
void UTokenizer::Tokenize()
{
    m_nTokenCnt = 0;
    m_nTextLength = GetLength();
    m_pSplitText = m_string;
    if (!m_string)
        return;
    bool inToken = false;
    for (int i = 0; i < m_nTextLength; ++i) {
        // The index stays below the measured length, so strchr is never given a zero byte, which
        // it would find in any set.
        bool isDelimiter = std::strchr(m_pDelimiters, m_string[i]) != nullptr;
        if (isDelimiter) {
            m_string[i] = 0;
            inToken = false;
        } else if (!inToken) {
            inToken = true;
            // Tokens beyond the table stay part of the text but are not
            // recorded: GetToken answers null for them.
            if (m_nTokenCnt < TOKENIZER_MAX_TOKENS)
                m_aTokenOffsets[m_nTokenCnt++] = i;
        }
    }
}

const char* UTokenizer::GetToken(int i) const
{
    // Compares buffer addresses, not contents, to detect text that was replaced since the split.
    if (i < 0 || i >= m_nTokenCnt || !m_string || m_string != m_pSplitText)
        return nullptr;
    return m_string + m_aTokenOffsets[i];
}

int UTokenizer::GetInt(int i) const
{
    const char* token = GetToken(i);
    return token ? std::atoi(token) : 0;
}
