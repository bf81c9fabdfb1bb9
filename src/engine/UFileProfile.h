#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/PPath.h"
#include "engine/UProfile.h"

class PFile;

// Lines of a profile are read with this limit; a longer line is cut and its
// remainder read as the next line.
constexpr uint32_t PROFILE_LINE_MAX = 255;
// Room for a section name in the section cache, terminator included.
constexpr int PROFILE_SECTION_LENGTH = 128;

// The preprocessor's fixed tables.
constexpr int PROFILE_STACK_SIZE = 16;
constexpr int PROFILE_COUNTER_MAX = 8;
constexpr int PROFILE_SYMBOL_MAX = 256;
// A symbol name or value, terminator included.
constexpr int PROFILE_SYMBOL_LENGTH = 64;
// A counter name with its '%', terminator included.
constexpr int PROFILE_COUNTER_LENGTH = 32;

// Guards against data that would never finish: include files nested deeper
// than this are refused, as is any include past the count in one pass (files
// that each include the next many times would multiply without end), an
// expanded line never grows past this length, and no line takes more symbol
// replacements than this.
constexpr int PROFILE_INCLUDE_DEPTH_MAX = 16;
constexpr int PROFILE_INCLUDE_MAX = 4096;
constexpr size_t PROFILE_EXPANDED_LINE_MAX = 1023;
constexpr int PROFILE_EXPANSION_MAX = 512;

// The ini-like file behind every text data file: named sections of key lines
// ("key = value ; comment"), read through the typed getters of UProfile, with
// the preprocessor that can write an expanded copy of the file.
//
// Open reads the whole file into memory and splits it into lines once; the
// getters then search that copy afresh, starting from the header of the
// wanted section, so keys and sections may be asked for in any order. The
// keys of a section are indexed the first time it is searched, which makes
// repeated lookups cheap without changing which line a lookup finds.
//
// Preprocessed copies are written below the user's cache folder, mirroring the
// install tree, because the install tree is read-only to the programs; a
// profile pointed at a folder and name takes such a copy when the program
// wrote it, or when the install tree has no file of that name.
class UFileProfile : public UProfile
{
public:
    UFileProfile(const PPath& folder, const char* name);
    // A file in the current data folder.
    explicit UFileProfile(const char* name);
    // A profile with no file named yet (SetFileName names one).
    UFileProfile();
    ~UFileProfile() override;

    UFileProfile(const UFileProfile&) = delete;
    UFileProfile& operator=(const UFileProfile&) = delete;

    void SetFileName(const PPath& folder, const char* name) override;
    bool Open() override;
    bool IsOpen() const;
    void Close() override;
    const char* GetFileName() override;
    bool Exists() override;
    PFile* GetFile() override;

    bool GetString(const char* section, const char* key, char* out, const char* def, int maxLen) override;
    bool GetInt(const char* section, const char* key, int* out, int def) override;
    bool GetFloat(const char* section, const char* key, float* out, float def) override;
    bool GetDouble(const char* section, const char* key, double* out, double def) override;
    bool GetBool(const char* section, const char* key, bool* out, bool def) override;
    bool GetKeyCode(const char* section, const char* key, int* out, int def) override;
    bool GetRect(const char* section, const char* key, URect* out, float scale) override;
    bool GetVector(const char* section, const char* key, RVector3* out, float scale) override;
    void GetFloat4(const char* section, const char* key, float* a, float* b, float* c, float* d) override;
    void GetInt4(const char* section, const char* key, int* a, int* b, int* c, int* d) override;
    void GetIntArray(const char* section, const char* key, int count, int* out) override;
    bool GetPoint(const char* section, const char* key, UPoint* out) override;
    bool GetDoublePair(const char* section, const char* key, double* a, double* b, double scale) override;
    bool GetFloatPair(const char* section, const char* key, float* a, float* b, float scale) override;
    bool GetColor(const char* section, const char* key, UColor* out) override;

    void ParseFloatPair(const char* text, float* a, float* b, float scale) override;
    void ParseRect(const char* text, URect* out, float scale) override;
    void ParseVector(const char* text, RVector3* out, float scale) override;
    void ParseInt4(const char* text, int* a, int* b, int* c, int* d) override;
    bool GetListItem(const char* text, int index, char* out, int outSize) override;
    bool GetListInt(const char* text, int index, int* out) override;
    bool GetListFloat(const char* text, int index, float* out) override;
    bool GetListDouble(const char* text, int index, double* out) override;

    bool FindSection(const char* section) override;

    void WritePreprocessed(const PPath& folder, const char* name) override;
    void DefineInt(const char* name, int value) override;
    void SetMetaHandler(UProfileMetaHandler handler, void* context) override;

    // Reads on to the next key line of the current section; outKey has outSize bytes.
    virtual bool NextKey(char* outKey, int outSize);
    // Reads on through the current section for the key; outValue has outSize bytes.
    virtual bool FindKey(const char* key, char* outValue, int outSize);

    // The preprocessor's pass: source, read from its start, expanded into
    // destination; arguments (or null) define ARG_A, ARG_B, ...
    void PreprocessFile(PFile& source, PFile& destination, const char* arguments);
    // The one way symbols enter the table; false when the symbol was refused.
    bool DefineSymbol(const char* name, const char* value, bool override);

    // The folder below the user's cache folder that holds the preprocessed
    // copies of a folder of the install tree (created when asked).
    static bool GetCacheFolder(const PPath& folder, PPath* out, bool create);
    // Records a file this program wrote into the cache, so that it stands in
    // for a bundled file of the same name; Forget starts a clean record.
    static void NoteCacheCopy(const char* path);
    static void ForgetCacheCopies();

    // Kinds of the preprocessor's blocks.
    enum EBlock : int32_t {
        PROFILE_BLOCK_IF = 1,
        PROFILE_BLOCK_SWITCH = 2,
        PROFILE_BLOCK_CASE = 3,
        PROFILE_BLOCK_ROLL = 4,
        PROFILE_BLOCK_UNDER = 5,
    };

protected:
    // A text split into lines exactly as PFile::ReadLine would hand them out
    // with the profile's line limit; each line is a NUL-terminated text.
    struct SLines
    {
        // Left uncleared when made: Build writes every byte it keeps.
        std::unique_ptr<char[]> aText;
        std::vector<uint32_t> aStart;
        void Build(const char* data, size_t size);
        void Clear();
        int Count() const { return (int)aStart.size(); }
        const char* Get(int i) const { return aText.get() + aStart[(size_t)i]; }
    };
    // A line that begins with '[': its name runs to the first ']'; without
    // one it matches no name (nNameLen -1).
    struct SHeader
    {
        int32_t nLine;
        int32_t nNameLen;
    };
    // A key line: the key is the first nKeyLen characters, the value follows
    // the '=' at nEquals; nKeyHash is a hash of the key in capitals, so a
    // lookup passes over the other keys of a section without comparing them.
    // nNext is the next key line of the section, in file order, whose hash
    // falls in the same bucket (-1 at the end of the chain).
    struct SKeyLine
    {
        int32_t nLine;
        int32_t nKeyLen;
        int32_t nEquals;
        uint32_t nKeyHash;
        int32_t nNext;
    };
    // The key lines between a header (or the start of the file) and the next
    // header, in file order, and the heads of their hash chains (a power of
    // two of them): a key is looked up in its own chain, not the whole run.
    struct SRun
    {
        bool bIndexed = false;
        std::vector<SKeyLine> aKeys;
        std::vector<int32_t> aBuckets;
    };

    struct SBlock
    {
        int32_t nType;
        int32_t nValue;
        bool bSkip;
    };
    struct SSymbol
    {
        char sName[PROFILE_SYMBOL_LENGTH];
        char sValue[PROFILE_SYMBOL_LENGTH];
    };
    struct SCounter
    {
        char sName[PROFILE_COUNTER_LENGTH];
        int32_t nValue;
    };
    // What a preprocessing pass and its includes share.
    struct SPass
    {
        std::string sOut;
        std::vector<std::string> aReading; // files being read, outermost first
        int nIncludes = 0;
        int nIfCount = 0;
        int nSwitchCount = 0;
        int nRollCount = 0;
    };

    // Reading.
    const char* LineText(int i) const { return m_lines.Get(i); }
    int FindHeader(int fromHeader, const char* name, size_t nameLen) const;
    int RunOfLine(int line) const;
    SRun& IndexRun(int run);
    bool FindValue(const char* section, const char* key, char* out, int outSize);
    // The single-value getters: a missing key stores the default (where there
    // is an output) and reports false; a found value is handed to read.
    template <class T, class Read>
    bool ReadTyped(const char* section, const char* key, T* out, T def, Read read);
    virtual void ResetCaches();
    void PointAt(const PPath& folder, const char* name);
    void KeepSessionAlive() const;

    // Preprocessing.
    void RunPass(SPass& pass, const SLines& lines, const PPath& folder, const char* arguments);
    void DefineArguments(const char* arguments);
    void ExpandLine(std::string& line);
    bool ExpandSymbols(std::string& line);
    void HandleActiveLine(SPass& pass, std::string& line, const PPath& folder);
    void HandleInactiveLine(SPass& pass, std::string& line);
    void DoInclude(SPass& pass, const char* param, const PPath& folder);
    void DoDefine(const char* param);
    void DoCounter(const char* param);
    void DoIf(const char* param);
    void DoEndIf();
    void DoSwitch(const char* param);
    void DoCase(const char* param);
    void DoEndSwitch();
    void DoRoll(const char* param);
    void DoUnder(const char* param);
    void DoEndRoll();
    bool EvaluateRand(const char* text, int* out);
    bool Push(int32_t type, int32_t value, bool skip);
    void HandleRefusedLine(const std::string& line);
    bool IsActive() const { return nStackTop < 0 || !m_aStack[nStackTop].bSkip; }
    int FindSymbol(const char* name) const;

public:
    // Text helpers shared by the reader and the preprocessor.
    static bool IsSymbolChar(char c);
    static bool StartsWithNoCase(const char* text, const char* prefix);
    static bool EqualNoCase(const char* a, const char* b, size_t len);
    // Copies a text without its comment (a backslash before ';' makes a
    // literal ';') into out (outSize bytes); returns the length written. With
    // keepEscapes the backslash stays, so the text reads the same again.
    static int StripComment(const char* text, char* out, int outSize, bool keepEscapes = false);

protected:
    PFile* m_pFile = nullptr;
    // The folder the caller named; includes are looked for from here even
    // when the file itself is read from the cache.
    PPath m_pathFolder;

    char m_sSectionName[PROFILE_SECTION_LENGTH];
    int32_t m_nSectionPos = 0; // header index of the cached section, -1 none

    SBlock m_aStack[PROFILE_STACK_SIZE];
    int32_t nStackTop = -1;
    // A block refused for want of stack room: its kind and the nesting of
    // that kind inside it, while its lines are being dropped.
    int32_t m_nRefusedType = 0;
    int32_t m_nRefusedDepth = 0;
    SSymbol* aSymbols = nullptr;
    int32_t m_nSymbolCnt = 0;
    SCounter m_aCounters[PROFILE_COUNTER_MAX];
    int32_t nCounterCnt = 0;
    UProfileMetaHandler m_pMetaHandler = nullptr;
    void* m_pMetaContext = nullptr;
    char m_sCurLine[PROFILE_LINE_MAX + 1];

    SLines m_lines;
    std::vector<SHeader> m_aHeaders;
    std::vector<SRun> m_aRuns; // run 0 precedes the first header, run h+1 follows header h
    int32_t m_nCursor = 0; // the next line to read
    // The run the cursor was last found in: reading on through one section
    // finds it again without a search.
    mutable int32_t m_nCursorRun = 0;
};
