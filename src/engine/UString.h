#pragma once

#include <cstdint>

class PFile;

// How every UString comparison compares: byte by byte when true (the start
// value), without regard to letter case when false. Code that wants case-free
// comparisons clears it around its work and restores it. Main thread only.
extern bool g_bStringCaseSensitive;

// Compares two texts without regard to letter case (ASCII letters folded to
// lower case, other bytes by value), like the C run-time's stricmp.
int StringCompareNoCase(const char* a, const char* b);

// An owning heap string. An empty string holds no text at all.
class UString
{
public:
    UString();
    UString(const char* text);
    UString(const UString& other);
    // The decimal text of n.
    explicit UString(int n);
    ~UString();

    UString& operator=(const char* text);
    UString& operator=(const UString& other);

    void SetChar(char c);
    // The decimal text of n.
    void SetInt(int n);
    void Append(const char* text);
    void Append(char c);

    // The character at i; 0 when the string is empty or i lies outside it.
    char GetAt(int i) const;
    // The last character; 0 when the string is empty.
    char LastChar() const;

    // All five are false when either side is empty, != included.
    bool operator==(const UString& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const;
    bool operator>(const UString& other) const;
    bool operator<(const UString& other) const;

    // count characters from start, in a buffer owned by the string that the
    // next Mid or Right replaces. Null unless start + count is less than the
    // length, so a piece that would end on the last character is refused.
    const char* Mid(int start, int count);
    // The last count characters; null unless count is less than the length.
    const char* Right(int count);

    // The length-prefixed form of the state streams: a 32-bit big-endian length
    // and the characters without a terminator. Both return 4 + length.
    int Read(PFile& file);
    int Write(PFile& file) const;

    // The text; "" for an empty string.
    const char* GetString() const { return m_string ? m_string : ""; }
    int GetLength() const;
    bool IsEmpty() const { return !m_string || !m_string[0]; }

protected:
    // Replaces the text by a new heap copy of length bytes of text (the old
    // text is freed after the copy is made, so text may point into it).
    void Assign(const char* text, int length);

    char* m_string = nullptr;
    char* m_subString = nullptr;
};

// Number of token offsets a tokenizer records.
constexpr int TOKENIZER_MAX_TOKENS = 32;

// A string that splits its own text in place into tokens: every delimiter is
// overwritten by a terminator and the token starts are recorded.
class UTokenizer : public UString
{
public:
    UTokenizer();
    explicit UTokenizer(const char* text);
    UTokenizer(const UTokenizer& other);
    ~UTokenizer();

    UTokenizer& operator=(const UTokenizer& other);
    // Assigning a text splits it at once.
    UTokenizer& operator=(const char* text)
    {
        Set(text);
        return *this;
    }

    // Null restores the default " ,\t\n".
    void SetDelimiters(const char* set);
    void Set(const char* text);
    void Tokenize();

    // Token i, null when i is not below the count.
    const char* GetToken(int i) const;
    int GetTokenCount() const { return m_nTokenCnt; }
    // Token i read as a decimal number the way atoi reads it; 0 for a token
    // that is missing or not a number.
    int GetInt(int i) const;

private:
    int32_t m_nTokenCnt = 0;
    int32_t m_aTokenOffsets[TOKENIZER_MAX_TOKENS] = { 0 };
    int32_t m_nTextLength = 0;
    char* m_pDelimiters = nullptr;
    // The text the offsets belong to; a text replaced through the base class
    // since the last split has no tokens.
    const char* m_pSplitText = nullptr;
};
