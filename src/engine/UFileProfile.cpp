#include "engine/UFileProfile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <set>
#include <string>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/RVector3.h"
#include "engine/UColor.h"
#include "engine/UPoint.h"
#include "engine/URect.h"
#include "port/PortFile.h"
#include "port/PortPath.h"

namespace {

// Room for one list item of a number; longer items are cut.
constexpr int LIST_NUMBER_LENGTH = 64;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

// An integer as "%d" reads it: blanks skipped, an optional sign, at least one
// digit. Values past the 32-bit range are held at its ends.
bool ScanInt(const char* text, int* out)
{
    const char* p = text;
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!IsDigit(*p))
        return false;
    int64_t value = 0;
    for (; IsDigit(*p); ++p) {
        if (value <= (int64_t)INT_MAX + 1)
            value = value * 10 + (*p - '0');
    }
    if (negative)
        value = -value;
    value = std::min<int64_t>(std::max<int64_t>(value, INT_MIN), INT_MAX);
    *out = (int)value;
    return true;
}

// A number as "%lf" reads it: blanks skipped, sign, digits with an optional
// point and exponent. Anything that would not be a finite double is no number.
bool ScanDouble(const char* text, double* out)
{
    const char* p = text;
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    const char* start = p;
    int digits = 0;
    while (IsDigit(*p)) {
        ++p;
        ++digits;
    }
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) {
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (IsDigit(*q)) {
            while (IsDigit(*q))
                ++q;
            p = q;
        }
    }
    double value = 0.0;
    std::from_chars_result result = std::from_chars(start, p, value);
    if (result.ec != std::errc() || !std::isfinite(value))
        return false;
    *out = negative ? -value : value;
    return true;
}

// Truncation toward zero that cannot overflow.
int TruncToInt(double value)
{
    if (!(value > (double)INT_MIN - 1.0))
        return INT_MIN;
    if (!(value < (double)INT_MAX + 1.0))
        return INT_MAX;
    return (int)value;
}

float NarrowToFloat(double value)
{
    // A double beyond the float range would become infinite.
    const double limit = 3.4028234663852886e38;
    return (float)std::min(std::max(value, -limit), limit);
}

// A number into *out; text that is no number leaves *out as it was.
void ReadNumber(const char* text, int* out)
{
    int n;
    if (ScanInt(text, &n))
        *out = n;
}

void ReadNumber(const char* text, float* out)
{
    double d;
    if (ScanDouble(text, &d))
        *out = NarrowToFloat(d);
}

void ReadNumber(const char* text, double* out)
{
    double d;
    if (ScanDouble(text, &d))
        *out = d;
}

// Copies len characters of text and a terminator into out (size bytes), cut to fit.
void CopyBounded(char* out, int size, const char* text, size_t len)
{
    if (!out || size <= 0)
        return;
    size_t n = std::min(len, (size_t)size - 1);
    std::memmove(out, text, n);
    out[n] = '\0';
}

void CopyText(char* out, int size, const char* text)
{
    if (!text)
        text = "";
    CopyBounded(out, size, text, std::strlen(text));
}

// The key of a key line ends before the first '='; blanks, tabs (and '='
// signs) before it are not part of it, blanks before the key are.
int MeasureKey(const char* line, int equals)
{
    int k = equals;
    while (k > 0 && (IsBlank(line[k - 1]) || line[k - 1] == '='))
        --k;
    return k;
}

// A hash of a key's letters in capitals: keys that differ only in letter
// case hash alike.
uint32_t KeyHash(const char* key, int len)
{
    uint32_t h = 2166136261u;
    for (int i = 0; i < len; ++i)
        h = (h ^ (uint8_t)UpperAscii(key[i])) * 16777619u;
    return h;
}

// The value of a key line: after the first '=', leading blanks skipped, cut
// at its comment, trailing blanks removed.
void FormValue(const char* line, int equals, char* out, int outSize)
{
    const char* p = line + equals + 1;
    while (IsBlank(*p))
        ++p;
    int n = UFileProfile::StripComment(p, out, outSize);
    while (n > 0 && IsBlank(out[n - 1]))
        out[--n] = '\0';
}

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// The folder's path as it is spelled on disk, with a trailing '/'.
std::string CanonicalFolder(const char* text)
{
    std::string full;
    if (!port::FullPath(port::NormaliseSlashes(std::string(text ? text : "")), full))
        return std::string();
    std::string resolved;
    port::ResolvePath(full, resolved);
    return WithSlash(resolved.empty() ? full : resolved);
}

} // namespace

// --- text helpers ---------------------------------------------------------

bool UFileProfile::IsSymbolChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || IsDigit(c);
}

bool UFileProfile::StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (UpperAscii(*text) != UpperAscii(*prefix))
            return false;
    return true;
}

bool UFileProfile::EqualNoCase(const char* a, const char* b, size_t len)
{
    for (size_t i = 0; i < len; ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

int UFileProfile::StripComment(const char* text, char* out, int outSize, bool keepEscapes)
{
    int n = 0;
    if (outSize <= 0)
        return 0;
    const int room = outSize - 1;
    for (const char* p = text; *p;) {
        // Plain characters up to the next comment or backslash go in one copy.
        size_t plain = std::strcspn(p, ";\\");
        if (plain > 0) {
            size_t take = std::min(plain, (size_t)(room - n));
            std::memcpy(out + n, p, take);
            n += (int)take;
            p += plain;
            continue;
        }
        char c;
        if (p[0] == '\\' && p[1] == ';') {
            if (keepEscapes && n < room)
                out[n++] = '\\';
            c = ';';
            p += 2;
        } else if (*p == ';') {
            break;
        } else {
            c = *p++;
        }
        if (n < room)
            out[n++] = c;
    }
    out[n] = '\0';
    return n;
}

// --- lines ----------------------------------------------------------------

// The first CR or LF of data[from, limit), or limit when there is none.
static size_t LineEnd(const char* data, size_t from, size_t limit)
{
    const char* start = data + from;
    size_t span = limit - from;
    const void* cr = std::memchr(start, '\r', span);
    if (cr)
        span = (size_t)(static_cast<const char*>(cr) - start);
    const void* lf = std::memchr(start, '\n', span);
    if (lf)
        span = (size_t)(static_cast<const char*>(lf) - start);
    return from + span;
}

// The same pieces PFile::ReadLine hands out with the profile's limit: a CR
// ends a line (alone it is an empty line), an LF that starts a read is the
// tail of the line before, and a line longer than the limit goes on as the
// next line.
void UFileProfile::SLines::Build(const char* data, size_t size)
{
    Clear();
    // Every line takes at least one byte of the file and adds one terminator.
    aText.reset(new char[size * 2 + 1]);
    aStart.reserve(size / 24 + 1);
    char* out = aText.get();
    size_t used = 0;
    size_t pos = 0;
    while (pos < size) {
        uint32_t start = (uint32_t)used;
        char c = data[pos++];
        if (c == '\r') {
            out[used++] = '\0';
            aStart.push_back(start);
            continue;
        }
        size_t stored = 0;
        if (c != '\n') {
            out[used++] = c;
            stored = 1;
        }
        size_t limit = std::min(size, pos + (PROFILE_LINE_MAX - stored));
        size_t end = LineEnd(data, pos, limit);
        std::memcpy(out + used, data + pos, end - pos);
        used += end - pos;
        stored += end - pos;
        bool ended = end < size && end < limit;
        pos = ended ? end + 1 : end;
        if (stored == 0 && !ended) {
            // The end of the file before any character: no line.
            break;
        }
        out[used++] = '\0';
        aStart.push_back(start);
    }
}

void UFileProfile::SLines::Clear()
{
    aText.reset();
    aStart.clear();
}

// --- life -----------------------------------------------------------------

UFileProfile::UFileProfile(const PPath& folder, const char* name)
    : m_pathFolder(folder)
{
    m_pFile = new PFile();
    m_sSectionName[0] = '\0';
    m_sCurLine[0] = '\0';
    ResetCaches();
    PointAt(folder, name);
}

UFileProfile::UFileProfile(const char* name)
    : m_pathFolder(g_pathCurrent)
{
    m_pFile = new PFile();
    m_sSectionName[0] = '\0';
    m_sCurLine[0] = '\0';
    ResetCaches();
    PointAt(g_pathCurrent, name);
}

UFileProfile::UFileProfile()
    : m_pathFolder(g_pathCurrent)
{
    m_pFile = new PFile();
    m_sSectionName[0] = '\0';
    m_sCurLine[0] = '\0';
    ResetCaches();
}

UFileProfile::~UFileProfile()
{
    delete[] aSymbols;
    aSymbols = nullptr;
    if (m_pFile) {
        m_pFile->Close();
        delete m_pFile;
        m_pFile = nullptr;
    }
}

static void CheckFile(const PFile* file, int line)
{
    if (!file)
        FatalError(0, "m_pFile == 0", line, KV_SOURCE_FILE, __TIMESTAMP__);
}

bool UFileProfile::GetCacheFolder(const PPath& folder, PPath* out, bool create)
{
    if (!out)
        return false;
    std::string full = CanonicalFolder(folder.GetText());
    if (full.empty())
        return false;
    std::string cacheRoot = WithSlash(port::CacheFolder());
    std::string target;
    if (full.compare(0, cacheRoot.size(), cacheRoot) == 0) {
        // Already a folder of the cache.
        target = full;
    } else {
        // The install tree is the folder holding the programs' home folders.
        std::string root;
        if (g_pathHome.GetText()[0])
            root = CanonicalFolder((WithSlash(g_pathHome.GetText()) + "..").c_str());
        if (!root.empty() && root != "/" && full.compare(0, root.size(), root) == 0)
            target = cacheRoot + full.substr(root.size());
        else
            target = cacheRoot + "external" + full;
    }
    if (create) {
        if (!port::MakeFolders(target))
            return false;
    } else if (!port::IsFolder(target)) {
        return false;
    }
    return out->Set(target.c_str(), nullptr);
}

namespace {

// The copies this program has written into the cache, by resolved path. Only
// these may stand in for a file of the install tree: anything else found in
// the cache under a bundled file's name is a leftover of another run or
// another version, and the bundled file wins.
std::set<std::string>& WrittenCopies()
{
    static std::set<std::string> copies;
    return copies;
}

std::string ResolvedPath(const char* path)
{
    std::string resolved;
    return port::ResolvePath(path, resolved) ? resolved : std::string(path);
}

bool IsPlainFileAt(const char* path)
{
    bool isFolder = false;
    return port::PathExists(path, &isFolder) && !isFolder;
}

} // namespace

void UFileProfile::NoteCacheCopy(const char* path)
{
    if (path && path[0])
        WrittenCopies().insert(ResolvedPath(path));
}

void UFileProfile::ForgetCacheCopies()
{
    WrittenCopies().clear();
}

// A file the install tree does not have is looked for in the cache's mirror
// of its folder (copies and temporary files the programs write there); a
// bundled file is replaced only by a copy this program wrote itself.
void UFileProfile::PointAt(const PPath& folder, const char* name)
{
    if (!name)
        name = "";
    m_pathFolder = folder;
    PPath cache(PPath::EmptyTag {});
    if (name[0] && GetCacheFolder(folder, &cache, false)) {
        PFile probe(cache, name);
        if (IsPlainFileAt(probe.GetPath())) {
            PFile bundled(folder, name);
            if (!IsPlainFileAt(bundled.GetPath()) || WrittenCopies().count(ResolvedPath(probe.GetPath()))) {
                m_pFile->SetPath(cache, name);
                return;
            }
        }
    }
    m_pFile->SetPath(folder, name);
}

void UFileProfile::ResetCaches()
{
    m_sSectionName[0] = '\0';
    m_nSectionPos = -1;
    m_nCursor = 0;
}

void UFileProfile::SetFileName(const PPath& folder, const char* name)
{
    CheckFile(m_pFile, __LINE__);
    m_pFile->Close();
    m_lines.Clear();
    m_aHeaders.clear();
    m_aRuns.clear();
    // A cached header position means nothing in another file.
    ResetCaches();
    PointAt(folder, name);
}

bool UFileProfile::Open()
{
    CheckFile(m_pFile, __LINE__);
    if (m_pFile->IsOpen())
        return true;
    nStackTop = -1;
    m_nRefusedDepth = 0;
    m_nSymbolCnt = 0;
    nCounterCnt = 0;
    if (!m_pFile->Open(FILE_PERM_READ))
        return false;
    uint32_t size = m_pFile->GetSize();
    // Read into memory left uncleared: only the bytes read are looked at.
    std::unique_ptr<char[]> data(new char[size ? size : 1]);
    uint32_t got = size ? m_pFile->Read(data.get(), size) : 0;
    m_lines.Build(data.get(), got);

    m_aHeaders.clear();
    for (int i = 0; i < m_lines.Count(); ++i) {
        const char* text = m_lines.Get(i);
        if (text[0] != '[')
            continue;
        const char* close = std::strchr(text + 1, ']');
        m_aHeaders.push_back({ i, close ? (int32_t)(close - text - 1) : -1 });
    }
    m_aRuns.clear();
    m_aRuns.resize(m_aHeaders.size() + 1);
    m_nCursor = 0;
    return true;
}

bool UFileProfile::IsOpen() const
{
    CheckFile(m_pFile, __LINE__);
    return m_pFile->IsOpen();
}

void UFileProfile::Close()
{
    CheckFile(m_pFile, __LINE__);
    m_pFile->Close();
    m_lines.Clear();
    m_aHeaders.clear();
    m_aRuns.clear();
    ResetCaches();
    nStackTop = -1;
    m_nRefusedDepth = 0;
    m_nSymbolCnt = 0;
    nCounterCnt = 0;
}

const char* UFileProfile::GetFileName()
{
    CheckFile(m_pFile, __LINE__);
    return m_pFile->GetFileName();
}

bool UFileProfile::Exists()
{
    CheckFile(m_pFile, __LINE__);
    return m_pFile->Exists();
}

PFile* UFileProfile::GetFile()
{
    CheckFile(m_pFile, __LINE__);
    return m_pFile;
}

// Long loads must not starve a running network session.
void UFileProfile::KeepSessionAlive() const
{
    if (g_pNetwork && g_pNetwork->m_bStarted)
        g_pNetwork->KeepAlive();
}

// --- search ---------------------------------------------------------------

int UFileProfile::FindHeader(int fromHeader, const char* name, size_t nameLen) const
{
    for (int h = std::max(fromHeader, 0); h < (int)m_aHeaders.size(); ++h) {
        const SHeader& header = m_aHeaders[(size_t)h];
        if (header.nNameLen == (int32_t)nameLen
            && std::memcmp(LineText(header.nLine) + 1, name, nameLen) == 0)
            return h;
    }
    return -1;
}

bool UFileProfile::FindSection(const char* section)
{
    if (!m_pFile || !m_pFile->IsOpen() || !section)
        return false;
    size_t len = std::strlen(section);
    size_t cachedLen = std::strlen(m_sSectionName);
    int found = -1;
    if (len == cachedLen && EqualNoCase(section, m_sSectionName, len)) {
        // The cache holds names as they were found; one that differs only in
        // letter case is looked for from the start like any other.
        if (std::memcmp(section, m_sSectionName, len) == 0)
            found = FindHeader(m_nSectionPos, section, len);
        else
            found = FindHeader(0, section, len);
    } else {
        size_t stem = cachedLen;
        while (stem > 0 && IsDigit(m_sSectionName[stem - 1]))
            --stem;
        if (stem < cachedLen && stem > 0 && len >= stem && EqualNoCase(section, m_sSectionName, stem)) {
            // UNIT1, UNIT2, ... read in order: go on from the previous one.
            found = FindHeader(m_nSectionPos, section, len);
            if (found < 0)
                found = FindHeader(0, section, len);
        } else {
            found = FindHeader(0, section, len);
        }
    }
    if (found < 0)
        return false;
    if (len < (size_t)PROFILE_SECTION_LENGTH) {
        std::memcpy(m_sSectionName, section, len + 1);
        m_nSectionPos = found;
    } else {
        // A name too long for the cache is never taken for a cached one.
        m_sSectionName[0] = '\0';
        m_nSectionPos = -1;
    }
    m_nCursor = m_aHeaders[(size_t)found].nLine + 1;
    m_nCursorRun = found + 1;
    return true;
}

int UFileProfile::RunOfLine(int line) const
{
    // The run of a line is the number of headers before it.
    const int headers = (int)m_aHeaders.size();
    const int hint = m_nCursorRun;
    if (hint >= 0 && hint <= headers && (hint == 0 || m_aHeaders[(size_t)hint - 1].nLine < line)
        && (hint == headers || m_aHeaders[(size_t)hint].nLine >= line))
        return hint;
    auto it = std::lower_bound(m_aHeaders.begin(), m_aHeaders.end(), line,
        [](const SHeader& header, int value) { return header.nLine < value; });
    m_nCursorRun = (int32_t)(it - m_aHeaders.begin());
    return m_nCursorRun;
}

UFileProfile::SRun& UFileProfile::IndexRun(int run)
{
    SRun& entry = m_aRuns[(size_t)run];
    if (entry.bIndexed)
        return entry;
    int start = run == 0 ? 0 : m_aHeaders[(size_t)run - 1].nLine + 1;
    int end = run < (int)m_aHeaders.size() ? m_aHeaders[(size_t)run].nLine : m_lines.Count();
    entry.aKeys.reserve((size_t)std::max(end - start, 0));
    for (int line = start; line < end; ++line) {
        const char* text = LineText(line);
        if (text[0] == ';')
            continue;
        const char* equals = std::strchr(text, '=');
        if (!equals)
            continue;
        int eq = (int)(equals - text);
        int keyLen = MeasureKey(text, eq);
        entry.aKeys.push_back({ line, keyLen, eq, KeyHash(text, keyLen), -1 });
    }
    size_t buckets = 1;
    while (buckets < entry.aKeys.size() * 2)
        buckets *= 2;
    entry.aBuckets.assign(buckets, -1);
    // From the last key line to the first, so each chain runs in file order.
    for (int i = (int)entry.aKeys.size() - 1; i >= 0; --i) {
        SKeyLine& key = entry.aKeys[(size_t)i];
        int32_t& head = entry.aBuckets[key.nKeyHash & (buckets - 1)];
        key.nNext = head;
        head = i;
    }
    entry.bIndexed = true;
    return entry;
}

// Both FindKey and NextKey read on from the cursor to the first key line that
// suits them; a header or the end of the file ends the search.
bool UFileProfile::FindKey(const char* key, char* outValue, int outSize)
{
    KeepSessionAlive();
    if (!m_pFile || !m_pFile->IsOpen() || !key)
        return false;
    int count = m_lines.Count();
    if (m_nCursor >= count)
        return false;
    int run = RunOfLine(m_nCursor);
    int end = run < (int)m_aHeaders.size() ? m_aHeaders[(size_t)run].nLine : count;
    if (end == m_nCursor) {
        m_nCursor = end + 1;
        return false;
    }
    const SRun& index = IndexRun(run);
    int keyLen = (int)std::strlen(key);
    uint32_t keyHash = KeyHash(key, keyLen);
    // The key's chain holds every line of the run that can match, in file
    // order: the first one at or after the cursor is the one reading on finds.
    for (int i = index.aBuckets[keyHash & (index.aBuckets.size() - 1)]; i >= 0;
         i = index.aKeys[(size_t)i].nNext) {
        const SKeyLine& entry = index.aKeys[(size_t)i];
        if (entry.nLine < m_nCursor || entry.nKeyHash != keyHash || entry.nKeyLen != keyLen)
            continue;
        const char* text = LineText(entry.nLine);
        if (!EqualNoCase(text, key, (size_t)keyLen))
            continue;
        FormValue(text, entry.nEquals, outValue, outSize);
        m_nCursor = entry.nLine + 1;
        return true;
    }
    m_nCursor = end < count ? end + 1 : count;
    return false;
}

bool UFileProfile::NextKey(char* outKey, int outSize)
{
    KeepSessionAlive();
    if (!m_pFile || !m_pFile->IsOpen())
        return false;
    int count = m_lines.Count();
    if (m_nCursor >= count)
        return false;
    int run = RunOfLine(m_nCursor);
    int end = run < (int)m_aHeaders.size() ? m_aHeaders[(size_t)run].nLine : count;
    if (end == m_nCursor) {
        m_nCursor = end + 1;
        return false;
    }
    const SRun& index = IndexRun(run);
    auto it = std::lower_bound(index.aKeys.begin(), index.aKeys.end(), m_nCursor,
        [](const SKeyLine& entry, int value) { return entry.nLine < value; });
    if (it == index.aKeys.end()) {
        m_nCursor = end < count ? end + 1 : count;
        return false;
    }
    CopyBounded(outKey, outSize, LineText(it->nLine), (size_t)it->nKeyLen);
    m_nCursor = it->nLine + 1;
    return true;
}

bool UFileProfile::FindValue(const char* section, const char* key, char* out, int outSize)
{
    return FindSection(section) && FindKey(key, out, outSize);
}

// --- typed getters --------------------------------------------------------

bool UFileProfile::GetString(const char* section, const char* key, char* out, const char* def, int maxLen)
{
    if (!key) {
        // The keys of the section, each followed by a NUL, the list ended by
        // one more NUL; the separators and the end mark are kept inside the
        // caller's buffer too.
        if (!FindSection(section)) {
            CopyText(out, maxLen, def);
            return false;
        }
        if (!out || maxLen <= 0)
            return false;
        int used = 0;
        int keyChars = 0;
        int copied = 0;
        char name[PROFILE_VALUE_LENGTH];
        while (NextKey(name, (int)sizeof(name))) {
            int len = (int)std::strlen(name);
            if (len == 0 || keyChars + len > maxLen || used + len + 2 > maxLen)
                break;
            std::memcpy(out + used, name, (size_t)len + 1);
            used += len + 1;
            keyChars += len;
            ++copied;
        }
        out[used] = '\0';
        return copied > 0;
    }
    char value[PROFILE_VALUE_LENGTH];
    // A buffer that holds any value takes it straight, without the copy
    // through the one here; a value is only ever written when found.
    const bool direct = out && maxLen >= (int)sizeof(value);
    if (!FindValue(section, key, direct ? out : value, (int)sizeof(value))) {
        CopyText(out, maxLen, def);
        return false;
    }
    if (!direct)
        CopyText(out, maxLen, value);
    return true;
}

template <class T, class Read>
bool UFileProfile::ReadTyped(const char* section, const char* key, T* out, T def, Read read)
{
    char value[PROFILE_VALUE_LENGTH];
    if (!FindValue(section, key, value, (int)sizeof(value))) {
        if (out)
            *out = def;
        return false;
    }
    if (out)
        read(value, out);
    return true;
}

bool UFileProfile::GetInt(const char* section, const char* key, int* out, int def)
{
    // A value that is no number leaves the output as it was.
    return ReadTyped(section, key, out, def, [](const char* value, int* o) { ReadNumber(value, o); });
}

bool UFileProfile::GetFloat(const char* section, const char* key, float* out, float def)
{
    // Like GetDouble, a value that is no number gives the default.
    return ReadTyped(section, key, out, def, [def](const char* value, float* o) {
        *o = def;
        ReadNumber(value, o);
    });
}

bool UFileProfile::GetDouble(const char* section, const char* key, double* out, double def)
{
    return ReadTyped(section, key, out, def, [def](const char* value, double* o) {
        *o = def;
        ReadNumber(value, o);
    });
}

bool UFileProfile::GetBool(const char* section, const char* key, bool* out, bool def)
{
    return ReadTyped(
        section, key, out, def, [](const char* value, bool* o) { *o = StartsWithNoCase(value, "TRUE"); });
}

bool UFileProfile::GetKeyCode(const char* section, const char* key, int* out, int def)
{
    return UProfile::GetKeyCode(section, key, out, def);
}

bool UFileProfile::GetRect(const char* section, const char* key, URect* out, float scale)
{
    char value[PROFILE_VALUE_LENGTH];
    if (!FindValue(section, key, value, (int)sizeof(value)))
        return false;
    ParseRect(value, out, scale);
    return true;
}

bool UFileProfile::GetVector(const char* section, const char* key, RVector3* out, float scale)
{
    char value[PROFILE_VALUE_LENGTH];
    if (!FindValue(section, key, value, (int)sizeof(value)))
        return false;
    ParseVector(value, out, scale);
    return true;
}

void UFileProfile::GetFloat4(const char* section, const char* key, float* a, float* b, float* c, float* d)
{
    char value[PROFILE_VALUE_LENGTH];
    if (!FindValue(section, key, value, (int)sizeof(value)))
        return;
    float* outs[4] = { a, b, c, d };
    for (float* o : outs)
        if (o)
            *o = 0.0f;
    for (int i = 0; i < 4; ++i) {
        float f = 0.0f;
        if (!GetListFloat(value, i, &f))
            break;
        if (outs[i])
            *outs[i] = f;
    }
}

void UFileProfile::GetInt4(const char* section, const char* key, int* a, int* b, int* c, int* d)
{
    char value[PROFILE_VALUE_LENGTH];
    if (!FindValue(section, key, value, (int)sizeof(value)))
        return;
    ParseInt4(value, a, b, c, d);
}

void UFileProfile::GetIntArray(const char* section, const char* key, int count, int* out)
{
    char value[PROFILE_VALUE_LENGTH];
    if (!out || !FindValue(section, key, value, (int)sizeof(value)))
        return;
    for (int i = 0; i < count; ++i)
        if (!GetListInt(value, i, &out[i]))
            break;
}

bool UFileProfile::GetPoint(const char* section, const char* key, UPoint* out)
{
    char value[PROFILE_VALUE_LENGTH];
    if (!FindValue(section, key, value, (int)sizeof(value)))
        return false;
    if (out) {
        float x = (float)out->x, y = (float)out->y;
        ParseFloatPair(value, &x, &y, 1.0f);
        out->x = TruncToInt(x);
        out->y = TruncToInt(y);
    }
    return true;
}

bool UFileProfile::GetDoublePair(const char* section, const char* key, double* a, double* b, double scale)
{
    char value[PROFILE_VALUE_LENGTH];
    if (!FindValue(section, key, value, (int)sizeof(value))) {
        if (a)
            *a = 0.0;
        if (b)
            *b = 0.0;
        return false;
    }
    double da = a ? *a : 0.0, db = b ? *b : 0.0;
    GetListDouble(value, 0, &da);
    GetListDouble(value, 1, &db);
    if (a)
        *a = da * scale;
    if (b)
        *b = db * scale;
    return true;
}

bool UFileProfile::GetFloatPair(const char* section, const char* key, float* a, float* b, float scale)
{
    char value[PROFILE_VALUE_LENGTH];
    if (!FindValue(section, key, value, (int)sizeof(value))) {
        if (a)
            *a = 0.0f;
        if (b)
            *b = 0.0f;
        return false;
    }
    ParseFloatPair(value, a, b, scale);
    return true;
}

bool UFileProfile::GetColor(const char* section, const char* key, UColor* out)
{
    char value[PROFILE_VALUE_LENGTH];
    if (!FindValue(section, key, value, (int)sizeof(value)))
        return false;
    // A missing red, green or blue is 0; a missing alpha is opaque.
    int rgba[4] = { 0, 0, 0, 255 };
    for (int i = 0; i < 4; ++i)
        GetListInt(value, i, &rgba[i]);
    if (out)
        out->Set(rgba[0], rgba[1], rgba[2], rgba[3]);
    return true;
}

// --- value parsers --------------------------------------------------------

bool UFileProfile::GetListItem(const char* text, int index, char* out, int outSize)
{
    if (!text || !text[0] || index < 0)
        return false;
    const char* start = text;
    for (int i = 0; i < index; ++i) {
        const char* comma = std::strchr(start, ',');
        if (!comma)
            return false;
        start = comma + 1;
    }
    const char* comma = std::strchr(start, ',');
    size_t len = comma ? (size_t)(comma - start) : std::strlen(start);
    CopyBounded(out, outSize, start, len);
    return true;
}

// A list item read as a number: a missing item reports false, one that is no
// number leaves the output as it was.
template <class T> static bool GetListNumber(UFileProfile& profile, const char* text, int index, T* out)
{
    char item[LIST_NUMBER_LENGTH];
    if (!profile.GetListItem(text, index, item, (int)sizeof(item)))
        return false;
    if (out)
        ReadNumber(item, out);
    return true;
}

bool UFileProfile::GetListInt(const char* text, int index, int* out)
{
    return GetListNumber(*this, text, index, out);
}

bool UFileProfile::GetListFloat(const char* text, int index, float* out)
{
    return GetListNumber(*this, text, index, out);
}

bool UFileProfile::GetListDouble(const char* text, int index, double* out)
{
    return GetListNumber(*this, text, index, out);
}

void UFileProfile::ParseFloatPair(const char* text, float* a, float* b, float scale)
{
    float fa = a ? *a : 0.0f, fb = b ? *b : 0.0f;
    GetListFloat(text, 0, &fa);
    GetListFloat(text, 1, &fb);
    if (a)
        *a = fa * scale;
    if (b)
        *b = fb * scale;
}

void UFileProfile::ParseRect(const char* text, URect* out, float scale)
{
    if (!out)
        return;
    float f[4] = { (float)out->left, (float)out->top, (float)out->right, (float)out->bottom };
    for (int i = 0; i < 4; ++i)
        GetListFloat(text, i, &f[i]);
    out->Set(TruncToInt((double)(f[0] * scale)), TruncToInt((double)(f[1] * scale)),
        TruncToInt((double)(f[2] * scale)), TruncToInt((double)(f[3] * scale)));
}

void UFileProfile::ParseVector(const char* text, RVector3* out, float scale)
{
    if (!out)
        return;
    float* parts[3] = { &out->x, &out->y, &out->z };
    for (int i = 0; i < 3; ++i) {
        float f = *parts[i];
        if (GetListFloat(text, i, &f))
            *parts[i] = f * scale;
    }
}

void UFileProfile::ParseInt4(const char* text, int* a, int* b, int* c, int* d)
{
    int* outs[4] = { a, b, c, d };
    for (int* o : outs)
        if (o)
            *o = 0;
    for (int i = 0; i < 4; ++i) {
        int n = 0;
        if (!GetListInt(text, i, &n))
            break;
        if (outs[i])
            *outs[i] = n;
    }
}
