// The profile preprocessor: #include, #define, #counter, #if, #switch/#case,
// #roll/#under and meta commands "#{...}#", turning a profile written in the
// macro language into a plain profile.

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UFileProfile.h"
#include "port/PortFile.h"
#include "port/PortPath.h"
#include "port/PortText.h"

namespace {

// Include arguments name the symbols ARG_A to ARG_Z.
constexpr int PROFILE_ARGUMENT_MAX = 26;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// The parameter of a directive begins one character after its name (the
// blank that separates them) with further blanks skipped. A directive that
// ends the line has an empty parameter.
const char* ParamAfter(const char* line, size_t directiveLen)
{
    const char* p = line + directiveLen;
    if (*p)
        ++p;
    return SkipBlanks(p);
}

// A leading decimal integer with an optional sign, 0 when there is none;
// values past the 32-bit range are held at its ends. digits tells whether
// any digit was read.
int ParseLeadingInt(const char* text, bool* digits = nullptr)
{
    const char* p = SkipBlanks(text);
    // Only a minus may lead: "+3" reads as no number at all.
    bool negative = *p == '-';
    if (negative)
        ++p;
    if (digits)
        *digits = IsDigit(*p);
    int64_t value = 0;
    for (; IsDigit(*p); ++p)
        if (value <= (int64_t)INT_MAX + 1)
            value = value * 10 + (*p - '0');
    if (negative)
        value = -value;
    return (int)std::min<int64_t>(std::max<int64_t>(value, INT_MIN), INT_MAX);
}

int32_t WrapAdd(int32_t a, int32_t b)
{
    return (int32_t)((uint32_t)a + (uint32_t)b);
}

// Whether a name occurs in text as a whole word: neither neighbour is a
// symbol character, and it does not follow "#{" (the name of a meta command).
size_t FindWholeWord(const std::string& text, const char* name, size_t nameLen, size_t from)
{
    while (true) {
        size_t pos = text.find(name, from, nameLen);
        if (pos == std::string::npos)
            return pos;
        size_t end = pos + nameLen;
        bool counts = (pos == 0 || !UFileProfile::IsSymbolChar(text[pos - 1]))
            && (end >= text.size() || !UFileProfile::IsSymbolChar(text[end]))
            && !(pos >= 2 && text[pos - 2] == '#' && text[pos - 1] == '{');
        if (counts)
            return pos;
        from = pos + 1;
    }
}

bool IsPlainFile(const char* path)
{
    bool isFolder = false;
    return port::PathExists(path, &isFolder) && !isFolder;
}

// A path as it is spelled on disk, so two spellings of one file compare equal.
std::string CanonicalPath(const char* path)
{
    std::string full;
    if (!port::FullPath(port::NormaliseSlashes(std::string(path)), full))
        full = path;
    std::string resolved;
    if (port::ResolvePath(full, resolved))
        return resolved;
    return full;
}

// Include names must stay inside the data tree: no absolute path, no drive
// and no "..".
bool ClimbsOut(const std::string& name)
{
    std::string norm = port::NormaliseSlashes(name);
    if (!norm.empty() && norm[0] == '/')
        return true;
    if (norm.size() > 1 && norm[1] == ':')
        return true;
    size_t start = 0;
    while (start <= norm.size()) {
        size_t slash = norm.find('/', start);
        size_t end = slash == std::string::npos ? norm.size() : slash;
        if (norm.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return false;
}

bool ReadWhole(PFile& file, std::vector<char>& data)
{
    if (file.Seek(0, 0) < 0)
        return false;
    uint32_t size = file.GetSize();
    data.resize(size);
    uint32_t got = size ? file.Read(data.data(), size) : 0;
    data.resize(got);
    return true;
}

} // namespace

// --- symbols --------------------------------------------------------------

int UFileProfile::FindSymbol(const char* name) const
{
    if (!aSymbols)
        return -1;
    size_t len = std::strlen(name);
    for (int i = 0; i < m_nSymbolCnt; ++i) {
        const SSymbol& symbol = aSymbols[i];
        if (std::strlen(symbol.sName) == len && EqualNoCase(symbol.sName, name, len))
            return i;
    }
    return -1;
}

bool UFileProfile::DefineSymbol(const char* name, const char* value, bool override)
{
    if (!name || !(IsLetter(name[0]) || name[0] == '_')) {
        LogPrintf(
            "UFileProfile error: preprocessor symbol with invalid leading character: %s\n", name ? name : "");
        return false;
    }
    if (!aSymbols) {
        aSymbols = new (std::nothrow) SSymbol[PROFILE_SYMBOL_MAX];
        if (!aSymbols)
            FatalError(0, "(aSymbols==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
    SSymbol entry;
    port::CopyText(entry.sName, sizeof(entry.sName), name);
    port::CopyText(entry.sValue, sizeof(entry.sValue), value ? value : "");

    // A value that holds its own name would be expanded without end.
    std::string text(entry.sValue);
    if (FindWholeWord(text, entry.sName, std::strlen(entry.sName), 0) != std::string::npos) {
        LogPrintf("UFileProfile Error: symbol %s refused, its value holds its own name: %s\n", entry.sName,
            entry.sValue);
        return false;
    }

    int index = FindSymbol(entry.sName);
    if (index >= 0) {
        if (!override) {
            LogPrintf("UFileProfile error: symbol %s already defined\n", entry.sName);
            return false;
        }
        std::memcpy(aSymbols[index].sValue, entry.sValue, sizeof(entry.sValue));
        return true;
    }
    if (m_nSymbolCnt >= PROFILE_SYMBOL_MAX) {
        LogPrintf("UFileProfile error: symbol table overflow (%s)\n", entry.sName);
        return false;
    }
    aSymbols[m_nSymbolCnt++] = entry;
    return true;
}

void UFileProfile::DefineInt(const char* name, int value)
{
    DefineSymbol(name, std::to_string(value).c_str(), false);
}

void UFileProfile::SetMetaHandler(UProfileMetaHandler handler, void* context)
{
    m_pMetaHandler = handler;
    m_pMetaContext = context;
}

void UFileProfile::DefineArguments(const char* arguments)
{
    static const char* const delimiters = " ,\t\n";
    int count = 0;
    const char* p = arguments;
    while (*p) {
        p += std::strspn(p, delimiters);
        if (!*p)
            break;
        size_t len = std::strcspn(p, delimiters);
        if (count >= PROFILE_ARGUMENT_MAX) {
            LogPrintf("UFileProfile Error: too many include arguments: %s\n", m_sCurLine);
            break;
        }
        char name[8];
        name[0] = 'A', name[1] = 'R', name[2] = 'G', name[3] = '_';
        name[4] = (char)('A' + count);
        name[5] = '\0';
        DefineSymbol(name, std::string(p, std::min(len, (size_t)PROFILE_SYMBOL_LENGTH - 1)).c_str(), true);
        ++count;
        p += len;
    }
}

// --- expansion ------------------------------------------------------------

// Symbols in definition order, each until none is left; text put in for one
// symbol is searched for the symbols after it. The limits stop data that
// would grow a line without end.
bool UFileProfile::ExpandSymbols(std::string& line)
{
    int replacements = 0;
    for (int s = 0; s < m_nSymbolCnt; ++s) {
        const SSymbol& symbol = aSymbols[s];
        size_t nameLen = std::strlen(symbol.sName);
        if (nameLen == 0)
            continue;
        size_t pos;
        while ((pos = FindWholeWord(line, symbol.sName, nameLen, 0)) != std::string::npos) {
            size_t end = pos + nameLen;
            std::string replacement;
            if (end + 1 < line.size() && line[end] == '+' && line[end + 1] == '(') {
                // NAME+(n): the value read as an integer plus n.
                size_t close = line.find(')', end + 2);
                if (close == std::string::npos) {
                    // A data fault: logged, and the name stands for its plain
                    // value as any other occurrence does, so the rest of the
                    // line is still expanded rather than ending the program.
                    LogPrintf("UFileProfile Error: pTestAdd == 0: %s\n", m_sCurLine);
                    replacement = symbol.sValue;
                } else {
                    int add = ParseLeadingInt(line.c_str() + end + 2);
                    replacement = std::to_string(WrapAdd(ParseLeadingInt(symbol.sValue), add));
                    end = close + 1;
                }
            } else {
                replacement = symbol.sValue;
            }
            if (++replacements > PROFILE_EXPANSION_MAX
                || line.size() - (end - pos) + replacement.size() > PROFILE_EXPANDED_LINE_MAX) {
                LogPrintf("UFileProfile Error: Runaway symbol expansion: %s\n", m_sCurLine);
                return false;
            }
            line.replace(pos, end - pos, replacement);
        }
    }
    return true;
}

void UFileProfile::ExpandLine(std::string& line)
{
    // Counters, in definition order, first occurrence only.
    for (int c = 0; c < nCounterCnt; ++c) {
        SCounter& counter = m_aCounters[c];
        size_t nameLen = std::strlen(counter.sName);
        size_t pos = line.find(counter.sName, 0, nameLen);
        if (nameLen == 0 || pos == std::string::npos)
            continue;
        bool raise = line.compare(pos + nameLen, 2, "++") == 0;
        if (raise && pos == 0) {
            // "%I++" at the start only counts on; the line becomes empty.
            counter.nValue = WrapAdd(counter.nValue, 1);
            line.clear();
            return;
        }
        line.replace(pos, nameLen + (raise ? 2 : 0), std::to_string(counter.nValue));
        if (raise)
            counter.nValue = WrapAdd(counter.nValue, 1);
    }

    ExpandSymbols(line);

    // The first meta command of the line.
    size_t open = line.find("#{");
    if (open == std::string::npos)
        return;
    size_t close = line.find("}#", open + 2);
    if (close == std::string::npos) {
        // The line is kept as it stands.
        LogPrintf("UFileProfile Error: Meta command not properly terminated: %s\n", m_sCurLine);
        return;
    }
    std::string command = line.substr(open + 2, close - open - 2);
    char result[PROFILE_META_RESULT_SIZE];
    result[0] = '\0';
    if (m_pMetaHandler) {
        m_pMetaHandler(m_pMetaContext, command.c_str(), result);
        result[PROFILE_META_RESULT_SIZE - 1] = '\0';
    }
    line = line.substr(0, open) + result + line.substr(close + 2);
}

// --- the pass -------------------------------------------------------------

void UFileProfile::WritePreprocessed(const PPath& folder, const char* name)
{
    if (!m_pFile || !m_pFile->IsOpen() || !name)
        return;
    // The install tree is read-only: the copy goes to the cache's mirror of
    // the folder, where SetFileName and the constructors find it again.
    PPath cache(PPath::EmptyTag {});
    if (!GetCacheFolder(folder, &cache, true))
        return;
    PFile destination(cache, name);
    std::string path = destination.GetPath();
    std::string resolved;
    if (port::ResolvePath(path, resolved))
        path = resolved;

    SPass pass;
    pass.aReading.push_back(CanonicalPath(m_pFile->GetPath()));
    RunPass(pass, m_lines, m_pathFolder, nullptr);
    // Readers see the old copy or the new one, never half of one. The copy is
    // a cache, written anew on every pass, so it need not wait for the disk.
    if (port::WriteFileAtomically(path.c_str(), pass.sOut.data(), pass.sOut.size(), false))
        NoteCacheCopy(path.c_str());
}

void UFileProfile::PreprocessFile(PFile& source, PFile& destination, const char* arguments)
{
    SPass pass;
    if (&source == m_pFile && m_pFile->IsOpen()) {
        pass.aReading.push_back(CanonicalPath(source.GetPath()));
        RunPass(pass, m_lines, m_pathFolder, arguments);
    } else {
        bool wasOpen = source.IsOpen();
        if (!wasOpen && !source.Open(FILE_PERM_READ))
            return;
        std::vector<char> data;
        bool read = ReadWhole(source, data);
        if (!wasOpen)
            source.Close();
        if (!read)
            return;
        SLines lines;
        lines.Build(data.data(), data.size());
        pass.aReading.push_back(CanonicalPath(source.GetPath()));
        RunPass(pass, lines, PPath(source), arguments);
    }
    const char* out = pass.sOut.data();
    size_t left = pass.sOut.size();
    while (left > 0) {
        uint32_t piece = (uint32_t)std::min<size_t>(left, 1u << 30);
        uint32_t written = destination.Write(out, piece);
        if (written == 0)
            break;
        out += written;
        left -= written;
    }
}

void UFileProfile::RunPass(SPass& pass, const SLines& lines, const PPath& folder, const char* arguments)
{
    if (arguments)
        DefineArguments(arguments);
    std::string line;
    char work[PROFILE_LINE_MAX + 1];
    for (int i = 0; i < lines.Count(); ++i) {
        KeepSessionAlive();
        const char* raw = lines.Get(i);
        if (raw[0] == '\0' || raw[0] == ';')
            continue;
        port::CopyText(m_sCurLine, sizeof(m_sCurLine), raw);
        // An escaped ';' keeps its backslash, so the written copy reads as the source did.
        StripComment(raw, work, (int)sizeof(work), true);
        line.assign(SkipBlanks(work));
        if (m_nRefusedDepth > 0) {
            HandleRefusedLine(line);
        } else if (IsActive()) {
            pass.nIfCount = pass.nSwitchCount = pass.nRollCount = 0;
            HandleActiveLine(pass, line, folder);
        } else {
            HandleInactiveLine(pass, line);
        }
    }
}

void UFileProfile::HandleActiveLine(SPass& pass, std::string& line, const PPath& folder)
{
    ExpandLine(line);
    const char* t = line.c_str();
    if (t[0] != '#') {
        pass.sOut += line;
        pass.sOut += "\r\n";
    } else if (StartsWithNoCase(t, "#include"))
        DoInclude(pass, SkipBlanks(t + 8), folder);
    else if (StartsWithNoCase(t, "#define"))
        DoDefine(ParamAfter(t, 7));
    else if (StartsWithNoCase(t, "#counter"))
        DoCounter(ParamAfter(t, 8));
    else if (StartsWithNoCase(t, "#if"))
        DoIf(ParamAfter(t, 3));
    else if (StartsWithNoCase(t, "#endif"))
        DoEndIf();
    else if (StartsWithNoCase(t, "#switch"))
        DoSwitch(ParamAfter(t, 7));
    else if (StartsWithNoCase(t, "#case"))
        DoCase(ParamAfter(t, 5));
    else if (StartsWithNoCase(t, "#endswitch"))
        DoEndSwitch();
    else if (StartsWithNoCase(t, "#roll"))
        DoRoll(ParamAfter(t, 5));
    else if (StartsWithNoCase(t, "#under"))
        DoUnder(ParamAfter(t, 6));
    else if (StartsWithNoCase(t, "#endroll"))
        DoEndRoll();
    else {
        pass.sOut += line;
        pass.sOut += "\r\n";
    }
}

// Skipped lines are not expanded; only the directives that open and close
// blocks of the top block's kind are counted, so nested blocks are skipped
// whole.
void UFileProfile::HandleInactiveLine(SPass& pass, std::string& line)
{
    const char* t = line.c_str();
    switch (m_aStack[nStackTop].nType) {
    case PROFILE_BLOCK_IF:
        if (StartsWithNoCase(t, "#if"))
            ++pass.nIfCount;
        else if (StartsWithNoCase(t, "#endif")) {
            if (pass.nIfCount == 0)
                DoEndIf();
            else
                --pass.nIfCount;
        }
        break;
    case PROFILE_BLOCK_SWITCH:
    case PROFILE_BLOCK_CASE:
        if (StartsWithNoCase(t, "#switch"))
            ++pass.nSwitchCount;
        else if (StartsWithNoCase(t, "#case")) {
            if (m_aStack[nStackTop].nType == PROFILE_BLOCK_CASE && pass.nSwitchCount == 0) {
                ExpandLine(line);
                DoCase(ParamAfter(line.c_str(), 5));
            }
        } else if (StartsWithNoCase(t, "#endswitch")) {
            if (pass.nSwitchCount == 0)
                DoEndSwitch();
            else
                --pass.nSwitchCount;
        }
        break;
    case PROFILE_BLOCK_ROLL:
    case PROFILE_BLOCK_UNDER:
        if (StartsWithNoCase(t, "#roll"))
            ++pass.nRollCount;
        else if (StartsWithNoCase(t, "#under")) {
            if (m_aStack[nStackTop].nType == PROFILE_BLOCK_UNDER && pass.nRollCount == 0) {
                ExpandLine(line);
                DoUnder(ParamAfter(line.c_str(), 6));
            }
        } else if (StartsWithNoCase(t, "#endroll")) {
            if (pass.nRollCount == 0)
                DoEndRoll();
            else
                --pass.nRollCount;
        }
        break;
    default:
        break;
    }
}

// A block opened deeper than the stack holds is dropped whole: its lines go
// nowhere, and only the directives that open and close blocks of its kind are
// counted, so that its own closing directive ends it and the blocks around it
// stay as they were written.
void UFileProfile::HandleRefusedLine(const std::string& line)
{
    const char* t = line.c_str();
    const char* open = "#if";
    const char* close = "#endif";
    if (m_nRefusedType == PROFILE_BLOCK_SWITCH) {
        open = "#switch";
        close = "#endswitch";
    } else if (m_nRefusedType == PROFILE_BLOCK_ROLL) {
        open = "#roll";
        close = "#endroll";
    }
    if (StartsWithNoCase(t, open))
        ++m_nRefusedDepth;
    else if (StartsWithNoCase(t, close))
        --m_nRefusedDepth;
}

// --- directives -----------------------------------------------------------

void UFileProfile::DoInclude(SPass& pass, const char* param, const PPath& folder)
{
    std::string text(param);
    size_t comma = text.find(',');
    std::string name = text.substr(0, comma);
    std::string arguments = comma == std::string::npos ? std::string() : text.substr(comma + 1);
    // Trailing blanks are no part of a file name.
    while (!name.empty() && IsBlank(name.back()))
        name.pop_back();

    if (ClimbsOut(name)) {
        LogPrintf("UFileProfile Error: include file outside the data folder refused: %s\n", m_sCurLine);
        return;
    }
    if ((int)pass.aReading.size() > PROFILE_INCLUDE_DEPTH_MAX) {
        LogPrintf("UFileProfile Error: include files nested too deeply: %s\n", m_sCurLine);
        return;
    }
    if (pass.nIncludes >= PROFILE_INCLUDE_MAX) {
        LogPrintf("UFileProfile Error: too many include files: %s\n", m_sCurLine);
        return;
    }
    ++pass.nIncludes;

    // The folder of the file being read, then its parent.
    PPath where(folder);
    PFile file(where, name.c_str());
    if (!IsPlainFile(file.GetPath())) {
        where.ToParent();
        file.SetPath(where, name.c_str());
        if (!IsPlainFile(file.GetPath()))
            KV_FATALF("Cannot open include file %s", name.c_str());
    }
    std::string canonical = CanonicalPath(file.GetPath());
    if (std::find(pass.aReading.begin(), pass.aReading.end(), canonical) != pass.aReading.end()) {
        LogPrintf(
            "UFileProfile Error: include file %s is already being read: %s\n", name.c_str(), m_sCurLine);
        return;
    }
    if (!file.Open(FILE_PERM_READ))
        KV_FATALF("Cannot open include file %s", name.c_str());
    std::vector<char> data;
    ReadWhole(file, data);
    file.Close();

    SLines lines;
    lines.Build(data.data(), data.size());
    pass.aReading.push_back(canonical);
    RunPass(pass, lines, PPath(file), comma == std::string::npos ? nullptr : arguments.c_str());
    pass.aReading.pop_back();
}

void UFileProfile::DoDefine(const char* param)
{
    if (!param[0])
        return;
    if (!(IsLetter(param[0]) || param[0] == '_')) {
        LogPrintf("UFileProfile error: preprocessor symbol with invalid leading character: %s\n", param);
        return;
    }
    size_t nameLen = 0;
    while (param[nameLen] && !IsBlank(param[nameLen]))
        ++nameLen;
    std::string name(param, std::min(nameLen, (size_t)PROFILE_SYMBOL_LENGTH - 1));
    const char* valueText = SkipBlanks(param + nameLen);
    std::string value(valueText, std::min(std::strlen(valueText), (size_t)PROFILE_SYMBOL_LENGTH - 1));
    if (StartsWithNoCase(value.c_str(), "rand")) {
        int result = 0;
        EvaluateRand(value.c_str(), &result);
        value = std::to_string(result);
    }
    DefineSymbol(name.c_str(), value.c_str(), false);
}

void UFileProfile::DoCounter(const char* param)
{
    if (param[0] != '%') {
        LogPrintf("UFileProfile error: counters must start with %%: %s\n", m_sCurLine);
        return;
    }
    if (!IsSymbolChar(param[1])) {
        LogPrintf("UFileProfile error: invalid preprocessor counter symbol: %s\n", m_sCurLine);
        return;
    }
    if (nCounterCnt >= PROFILE_COUNTER_MAX) {
        // A data fault, so the counter is refused with a log line rather
        // than ending the program.
        LogPrintf("UFileProfile Error: nCounterCnt >= PROFILE_COUNTER_MAX: %s\n", m_sCurLine);
        return;
    }
    size_t nameLen = 0;
    while (param[nameLen] && !IsBlank(param[nameLen]))
        ++nameLen;
    SCounter& counter = m_aCounters[nCounterCnt++];
    port::CopyText(counter.sName, sizeof(counter.sName), std::string(param, nameLen).c_str());
    counter.nValue = ParseLeadingInt(param + nameLen);
}

// rand(n): the next number of the engine's generator modulo n, n taken as
// unsigned. rand(0) has no answer and gives 0.
bool UFileProfile::EvaluateRand(const char* text, int* out)
{
    *out = 0;
    const char* p = SkipBlanks(text + 4);
    if (*p != '(') {
        LogPrintf("UFileProfile Error: Bad rand() function in profile: %s\n", m_sCurLine);
        return false;
    }
    uint32_t n = (uint32_t)ParseLeadingInt(p + 1);
    if (n == 0) {
        LogPrintf("UFileProfile Error: rand(0) in profile gives 0: %s\n", m_sCurLine);
        return true;
    }
    *out = (int)((uint32_t)GetRandom() % n);
    return true;
}

void UFileProfile::DoIf(const char* param)
{
    enum { TRUTH, COMPARE, RANGE } mode = TRUTH;
    enum { EQ, NE, LE, GE, LT, GT } op = EQ;
    int values[2] = { 0, 0 };
    int valueCount = 0;
    bool rangeValid = false;
    int range[3] = { 0, 0, 0 };

    const char* p = param;
    while (true) {
        while (IsBlank(*p))
            ++p;
        if (!*p)
            break;
        if (StartsWithNoCase(p, "rand")) {
            int value = 0;
            if (!EvaluateRand(p, &value))
                return;
            if (valueCount < 2)
                values[valueCount] = value;
            ++valueCount;
            const char* close = std::strchr(p, ')');
            const char* blank = p + std::strcspn(p, " \t");
            p = (close && close < blank) ? close + 1 : blank;
        } else if (StartsWithNoCase(p, "defined")) {
            const char* q = SkipBlanks(p + 7);
            if (*q != '(') {
                LogPrintf("UFileProfile Error: Bad defined() function in profile: %s\n", m_sCurLine);
                return;
            }
            q = SkipBlanks(q + 1);
            // The name runs to the closing parenthesis; a blank before it is
            // part of the text, and no symbol name holds a blank.
            const char* close = std::strchr(q, ')');
            size_t len = close ? (size_t)(close - q) : std::strlen(q);
            std::string name(q, len);
            values[0] = FindSymbol(name.c_str()) >= 0 ? 1 : 0;
            valueCount = std::max(valueCount, 1);
            mode = TRUTH;
            p = close ? close + 1 : q + std::strlen(q);
        } else if (StartsWithNoCase(p, "between")) {
            const char* q = SkipBlanks(p + 7);
            const char* close = q[0] == '(' ? std::strchr(q, ')') : nullptr;
            const char* end = close ? close : q + std::strlen(q);
            const char* comma1 = q[0] == '(' ? std::strchr(q, ',') : nullptr;
            const char* comma2 = comma1 ? std::strchr(comma1 + 1, ',') : nullptr;
            if (!comma1 || !comma2 || comma2 > end) {
                LogPrintf("UFileProfile Error: Bad between() function in profile: %s\n", m_sCurLine);
                return;
            }
            bool d0 = false, d1 = false, d2 = false;
            range[0] = ParseLeadingInt(q + 1, &d0);
            range[1] = ParseLeadingInt(comma1 + 1, &d1);
            range[2] = ParseLeadingInt(comma2 + 1, &d2);
            rangeValid = d0 && d1 && d2;
            mode = RANGE;
            p = close ? close + 1 : end;
        } else if (p[0] == '=' && p[1] == '=') {
            mode = COMPARE, op = EQ, p += 2;
        } else if (p[0] == '!' && p[1] == '=') {
            mode = COMPARE, op = NE, p += 2;
        } else if (p[0] == '<' && p[1] == '=') {
            mode = COMPARE, op = LE, p += 2;
        } else if (p[0] == '>' && p[1] == '=') {
            mode = COMPARE, op = GE, p += 2;
        } else if (p[0] == '<') {
            mode = COMPARE, op = LT, p += 1;
        } else if (p[0] == '>') {
            mode = COMPARE, op = GT, p += 1;
        } else if (IsDigit(p[0]) || p[0] == '-') {
            int value = ParseLeadingInt(p);
            if (valueCount < 2)
                values[valueCount] = value;
            ++valueCount;
            p += std::strcspn(p, " \t");
        } else {
            LogPrintf("UFileProfile Error: Unresolved symbol in #if statement: %s\n", m_sCurLine);
            return;
        }
    }

    bool result = false;
    if (mode == RANGE) {
        if (!rangeValid) {
            LogPrintf(
                "UFileProfile Error: Valid parameters required to resolve between() in #if statement: %s\n",
                m_sCurLine);
            return;
        }
        result = range[0] <= range[1] && range[1] <= range[2];
    } else if (mode == COMPARE) {
        if (valueCount < 2) {
            LogPrintf(
                "UFileProfile Error: Two values required for comparison in #if statement: %s\n", m_sCurLine);
            return;
        }
        switch (op) {
        case EQ:
            result = values[0] == values[1];
            break;
        case NE:
            result = values[0] != values[1];
            break;
        case LE:
            result = values[0] <= values[1];
            break;
        case GE:
            result = values[0] >= values[1];
            break;
        case LT:
            result = values[0] < values[1];
            break;
        case GT:
            result = values[0] > values[1];
            break;
        }
    } else {
        if (valueCount >= 2) {
            LogPrintf("UFileProfile Error: No comparison operation in #if statement: %s\n", m_sCurLine);
            return;
        }
        result = valueCount == 1 && values[0] != 0;
    }
    Push(PROFILE_BLOCK_IF, result ? 1 : 0, !result);
}

bool UFileProfile::Push(int32_t type, int32_t value, bool skip)
{
    if (nStackTop + 1 >= PROFILE_STACK_SIZE) {
        // Nested deeper than the stack: the block is refused and dropped up to
        // its closing directive. A branch of a switch or roll that finds no
        // room drops the rest of its switch or roll, which is then closed.
        LogPrintf("UFileProfile Error: ++nStackTop >= PROFILE_STACK_SIZE: %s\n", m_sCurLine);
        m_nRefusedType = type;
        if (type == PROFILE_BLOCK_CASE || type == PROFILE_BLOCK_UNDER) {
            m_nRefusedType = m_aStack[nStackTop].nType;
            --nStackTop;
        }
        m_nRefusedDepth = 1;
        return false;
    }
    SBlock& block = m_aStack[++nStackTop];
    block.nType = type;
    block.nValue = value;
    block.bSkip = skip;
    return true;
}

void UFileProfile::DoEndIf()
{
    if (nStackTop < 0 || m_aStack[nStackTop].nType != PROFILE_BLOCK_IF) {
        LogPrintf("UFileProfile Error: #endif without matching #if: %s\n", m_sCurLine);
        return;
    }
    --nStackTop;
}

void UFileProfile::DoSwitch(const char* param)
{
    int n = ParseLeadingInt(param);
    if (n < 0) {
        LogPrintf("UFileProfile Error: invalid parameter for #switch: %s\n", m_sCurLine);
        return;
    }
    Push(PROFILE_BLOCK_SWITCH, n, false);
}

void UFileProfile::DoCase(const char* param)
{
    int n = ParseLeadingInt(param);
    if (nStackTop >= 0 && m_aStack[nStackTop].nType == PROFILE_BLOCK_CASE)
        --nStackTop;
    if (nStackTop < 0 || m_aStack[nStackTop].nType != PROFILE_BLOCK_SWITCH) {
        LogPrintf("UFileProfile Error: #case without matching #switch: %s\n", m_sCurLine);
        return;
    }
    int switchIndex = nStackTop;
    if (m_aStack[switchIndex].bSkip)
        return; // a branch was taken: the rest is skipped to #endswitch
    if (n < 0) {
        LogPrintf("UFileProfile Error: invalid parameter for #switch: %s\n", m_sCurLine);
        return;
    }
    bool match = n == m_aStack[switchIndex].nValue;
    if (Push(PROFILE_BLOCK_CASE, n, !match) && match)
        m_aStack[switchIndex].bSkip = true;
}

void UFileProfile::DoEndSwitch()
{
    if (nStackTop >= 0 && m_aStack[nStackTop].nType == PROFILE_BLOCK_CASE)
        --nStackTop;
    if (nStackTop < 0 || m_aStack[nStackTop].nType != PROFILE_BLOCK_SWITCH) {
        LogPrintf("UFileProfile Error: #endswitch without matching #switch: %s\n", m_sCurLine);
        return;
    }
    --nStackTop;
}

void UFileProfile::DoRoll(const char* param)
{
    uint32_t n = (uint32_t)ParseLeadingInt(param);
    if (n == 0) {
        LogPrintf("UFileProfile Error: invalid parameter for #roll: %s\n", m_sCurLine);
        return;
    }
    Push(PROFILE_BLOCK_ROLL, (int32_t)((uint32_t)GetRandom() % n), false);
}

void UFileProfile::DoUnder(const char* param)
{
    // Only the roll's range is unsigned; a threshold is a signed number, so a
    // negative one is never above the rolled number.
    int32_t threshold = ParseLeadingInt(param);
    if (nStackTop >= 0 && m_aStack[nStackTop].nType == PROFILE_BLOCK_UNDER)
        --nStackTop;
    if (nStackTop < 0 || m_aStack[nStackTop].nType != PROFILE_BLOCK_ROLL) {
        LogPrintf("UFileProfile Error: #under without matching #roll: %s\n", m_sCurLine);
        return;
    }
    int rollIndex = nStackTop;
    if (m_aStack[rollIndex].bSkip)
        return;
    if (threshold == 0) {
        LogPrintf("UFileProfile Error: invalid parameter for #roll: %s\n", m_sCurLine);
        return;
    }
    bool taken = threshold > m_aStack[rollIndex].nValue;
    if (Push(PROFILE_BLOCK_UNDER, threshold, !taken) && taken)
        m_aStack[rollIndex].bSkip = true;
}

void UFileProfile::DoEndRoll()
{
    if (nStackTop >= 0 && m_aStack[nStackTop].nType == PROFILE_BLOCK_UNDER)
        --nStackTop;
    if (nStackTop < 0 || m_aStack[nStackTop].nType != PROFILE_BLOCK_ROLL) {
        LogPrintf("UFileProfile Error: #endroll without matching #roll: %s\n", m_sCurLine);
        return;
    }
    --nStackTop;
}
