/*
 * Turns a scenario template into a playable scenario by drawing which groups take part, dropping
 * what depends on the others and renumbering the rest without gaps. Process first reads the keys
 * into records for groups, units, objectives, radios and bases, all under their old numbers.
 * PassOne then copies the text, gives groups and units new numbers and inserts the units of group
 * templates. PassTwo runs over that result and rewrites the references in objectives, radios,
 * bases and orders, which needs the finished numbering. The records and counts are not reset, so
 * an object serves one run.
 */
#include "campaign/CScenProcess.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UFileProfile.h"
#include "port/CrtRandom.h"

namespace {

// A template larger than this is not a scenario.
constexpr uint32_t SCEN_FILE_SIZE_MAX = 4u << 20;
constexpr float DEGREES_TO_RADIANS = 0.017453294f;

// Case is ignored, as in KeyIs, so "[unit3]" is a unit section too.
bool StartsWith(const std::string& line, const char* prefix)
{
    return strncasecmp(line.c_str(), prefix, std::strlen(prefix)) == 0;
}

std::string Trim(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t'))
        ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t'))
        --b;
    return text.substr(a, b - a);
}

// The key of a "key = value" line, or "" for a line without '='.
std::string KeyOf(const std::string& line)
{
    const size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : Trim(line.substr(0, eq));
}

// Splits at the first '=', so any later ones stay part of the value.
std::string ValueOf(const std::string& line)
{
    const size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
}

bool KeyIs(const std::string& line, const char* key)
{
    return strcasecmp(KeyOf(line).c_str(), key) == 0;
}

// The bracket must be the very first character; an indented one makes an ordinary line.
bool IsHeader(const std::string& line)
{
    return !line.empty() && line[0] == '[';
}

// "[GROUP3.2]" after "[GROUP": number 3, sub 2 (0 without a '.').
bool HeaderNumbers(const std::string& line, size_t prefixLength, int& number, int& sub)
{
    // False when no digit follows the prefix, as in "[UNITS]"; the passes then do not treat the
    // line as a numbered section.
    const char* p = line.c_str() + prefixLength;
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end == p)
        return false;
    // Clamped before the cast: where long has 64 bits, 4294967297 would otherwise shrink to 1 and
    // pass for a real group.
    number = static_cast<int>(std::max(-1L, std::min(n, 100000L)));
    sub = 0;
    if (*end == '.') {
        const long s = std::strtol(end + 1, nullptr, 10);
        sub = static_cast<int>(std::max(0L, std::min(s, 100000L)));
    }
    return true;
}

// A group value "g" or "g.s".
void ParseGroupValue(const std::string& value, int& group, int& sub, bool& hasSub)
{
    // "3.2" gives 3 and 2, "3" gives 3 alone. hasSub lets the caller write a plain number back as
    // it was, not as "3.0".
    group = std::atoi(value.c_str());
    const size_t dot = value.find('.');
    hasSub = dot != std::string::npos;
    sub = hasSub ? std::atoi(value.c_str() + dot + 1) : 0;
}

// Item i of a comma list, blanks trimmed; "" past the end.
std::string ListItem(const std::string& list, int i)
{
    // Steps over i commas and takes the text up to the next. In "Attack,4,Torpedo,UNIT" item 0 is
    // "Attack" and item 3 is "UNIT".
    size_t start = 0;
    for (int k = 0; k < i; ++k) {
        start = list.find(',', start);
        if (start == std::string::npos)
            return std::string();
        ++start;
    }
    const size_t end = list.find(',', start);
    return Trim(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// An empty file is read successfully as empty text; false means it could not be opened or is too
// large.
bool ReadWhole(const PPath& folder, const char* name, std::string& text)
{
    PFile file(folder, name);
    if (!file.Open(FILE_PERM_READ))
        return false;
    const uint32_t size = file.GetSize();
    // Checked before the buffer is sized, so an oversized file costs no memory.
    if (size > SCEN_FILE_SIZE_MAX) {
        file.Close();
        return false;
    }
    text.resize(size);
    const uint32_t read = size > 0 ? file.Read(&text[0], size) : 0;
    file.Close();
    // Cut to the bytes really read, so a short read leaves no zero bytes at the end.
    text.resize(read);
    return true;
}

// The attribute lets the compiler check the arguments against the format.
void Line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& out, const char* format, ...)
{
    // Longer output is cut to 511 characters. Template lines that pass through unchanged go
    // through CopyLine, which has no such limit.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out += buffer;
    out += "\r\n";
}

void CopyLine(std::string& out, const std::string& line)
{
    out += line;
    out += "\r\n";
}

bool WriteFileText(PFile& file, const std::string& text)
{
    // An old file is deleted first, so a shorter text cannot leave the tail of a longer one
    // behind.
    if (file.Exists())
        file.Delete();
    if (!file.Create() || !file.Open(FILE_PERM_READWRITE))
        return false;
    const uint32_t n = text.empty() ? 0 : file.Write(text.data(), static_cast<uint32_t>(text.size()));
    file.Close();
    // A partial write counts as failure.
    return n == text.size();
}

} // namespace

void SplitScenarioLines(const std::string& text, std::vector<std::string>& out)
{
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        std::string line;
        // A line that reaches the limit is broken there, and the remainder goes on as a line of
        // its own.
        while (i < text.size() && text[i] != '\r' && text[i] != '\n' && line.size() < SCEN_LINE_MAX)
            line += text[i++];
        if (i < text.size() && line.size() < SCEN_LINE_MAX) {
            // "\r\n" is taken as one line end; a lone '\r' or '\n' ends a line as well.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            ++i;
        }
        // Everything from the first ';' is a comment and goes, with the blanks before it. The line
        // itself stays, if need be as an empty one.
        const size_t comment = line.find(';');
        if (comment != std::string::npos) {
            size_t end = comment;
            while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t'))
                --end;
            line.resize(end);
        }
        // Bytes the reader never lets through: a NUL would end the line early.
        line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
        out.push_back(line);
    }
}

CScenProcess1::CScenProcess1(const PPath& inputFolder, const char* inputName, const PPath& templateFolder,
    const char* outputName, const PPath* outputFolder)
    : m_pTemplate(std::make_unique<UFileProfile>(inputFolder, inputName))
    , m_InputFolder(inputFolder)
    , m_sInputName(inputName)
    , m_TemplateFolder(templateFolder)
    , m_OutputFolder(outputFolder != nullptr ? *outputFolder : inputFolder)
    , m_sOutputName(outputName)
{
    // The work file holds the result of the first pass and sits beside the output, with "~" before
    // its name.
    m_pWorkFile = std::make_unique<PFile>(m_OutputFolder, ("~" + m_sOutputName).c_str());
    m_pOutputFile = std::make_unique<PFile>(m_OutputFolder, m_sOutputName.c_str());
}

// Defined here, where UFileProfile and PFile are complete types, as the unique_ptr members need in
// order to delete them.
CScenProcess1::~CScenProcess1() = default;

bool CScenProcess1::GroupExcluded(int g) const
{
    // A group the records cannot hold takes no part.
    return g < 1 || g > SCEN_GROUP_MAX || m_aGroups[g - 1].exclude;
}

// Numbers outside the table count as dropped, so a reference to such a unit is removed together
// with its section.
bool CScenProcess1::UnitDropped(int u) const
{
    return u < 1 || u > SCEN_UNIT_MAX || !m_aUnits[u - 1].keep;
}

// A group gets its new number when PassOne reaches its header. Within that pass, a group's section
// must therefore stand before the units and subgroups that refer to it.
int CScenProcess1::NewGroup(int g) const
{
    return g >= 1 && g <= SCEN_GROUP_MAX ? m_aGroups[g - 1].newNumber : 0;
}

// Complete only after PassOne, which is why references to units wait for PassTwo.
int CScenProcess1::NewUnit(int u) const
{
    return u >= 1 && u <= SCEN_UNIT_MAX ? m_aUnits[u - 1].newNumber : 0;
}

// ---- reading the template's keys

void CScenProcess1::ReadMutexes()
{
    // Each MUTEX section lists groups of which one is drawn to take part while the others are shut
    // out. Missing numbers are passed over, so the sections may have gaps.
    UFileProfile& p = *m_pTemplate;
    char section[32];
    for (int n = 1; n <= SCEN_GROUP_MAX; ++n) {
        std::snprintf(section, sizeof section, "MUTEX%d", n);
        int candidates[3] = { 1, 1, 1 };
        if (!p.GetInt(section, "Group1", &candidates[0], 1))
            continue;
        int k = 1;
        if (p.GetInt(section, "Group2", &candidates[1], 1))
            ++k;
        if (p.GetInt(section, "Group3", &candidates[2], 1))
            ++k;
        // One number serves all candidates, so exactly one position wins: with r = 7 and k = 3, 7
        // % 3 is 1 and the second is chosen. A group named in two sections keeps the result of the
        // later one.
        const int r = GetRandom();
        for (int j = 0; j < k; ++j) {
            const int g = candidates[j];
            if (g < 1 || g > SCEN_GROUP_MAX) {
                LogPrintf("CScenProcess1: [%s] names group %d, outside 1..%d\n", section, g, SCEN_GROUP_MAX);
                continue;
            }
            m_aGroups[g - 1].include = r % k == j;
            m_aGroups[g - 1].exclude = !m_aGroups[g - 1].include;
        }
    }
}

// Must run after ReadMutexes, whose exclusions it respects, and before ReadUnits, which needs the
// final choice of groups.
void CScenProcess1::ReadGroups()
{
    UFileProfile& p = *m_pTemplate;
    char section[32];
    char text[256];
    for (int n = 1; n <= SCEN_GROUP_MAX; ++n) {
        std::snprintf(section, sizeof section, "GROUP%d", n);
        Group& g = m_aGroups[n - 1];
        int probability = 0;
        if (p.GetInt(section, "Probability", &probability, 0)) {
            // A group that lost its mutex stays out whatever its probability. One that won must
            // still pass its own draw, so a mutex can end with no group at all.
            if (g.exclude) {
                g.include = false;
            } else {
                // The draw is from 0 to 99, so 30 lets in the thirty values 0 to 29, 0 lets in
                // none and 100 lets in all.
                g.include = GetRandom() % 100 < probability;
                g.exclude = !g.include;
            }
        }
        p.GetFloat(section, "Orientation", &g.orientation, 0.0f);
        // A value that is not finite would spread through the rotation into the position of each
        // unit in the group.
        if (!std::isfinite(g.orientation))
            g.orientation = 0.0f;
        double x = 0.0, z = 0.0;
        if (p.GetDoublePair(section, "Location", &x, &z, 1.0) && std::isfinite(x) && std::isfinite(z)) {
            g.x = x;
            g.z = z;
        }
        std::string files[3];
        int k = 0;
        for (int i = 0; i < 3; ++i) {
            char key[8];
            std::snprintf(key, sizeof key, "File%d", i + 1);
            // The files are counted up to the first missing key; a File3 without a File2 is not
            // seen.
            if (!p.GetString(section, key, text, "", sizeof text))
                break;
            files[k++] = std::string(text).substr(0, SCEN_FILE_NAME_MAX);
        }
        if (k > 0)
            g.templateFile = files[GetRandom() % k];

        // Orders are numbered by block and index. A missing index ends its block, and a block
        // without index 1 ends the search: after Order1.1, Order1.2 and Order2.1, the missing
        // Order3.1 stops it.
        bool done = false;
        for (int b = 1; b <= SCEN_ORDER_BLOCK_MAX && !done; ++b) {
            for (int i = 1; i <= SCEN_ORDER_INDEX_MAX; ++i) {
                char key[32];
                std::snprintf(key, sizeof key, "Order%d.%d", b, i);
                if (!p.GetString(section, key, text, "", sizeof text)) {
                    done = i == 1;
                    break;
                }
                const std::string value = text;
                Order order;
                order.block = b;
                order.index = i;
                // Only orders that name a unit are recorded, since only they need a new number.
                // PassTwo copies the others as they stand.
                if (StartsWith(value, "Formation")) {
                    order.formation = true;
                    order.text = ListItem(value, 1);
                    order.value = static_cast<float>(std::atof(ListItem(value, 2).c_str()));
                    if (!std::isfinite(order.value))
                        order.value = 0.0f;
                    order.unit = std::atoi(ListItem(value, 3).c_str());
                    g.orders.push_back(order);
                } else if (StartsWith(value, "Attack") && StartsWith(ListItem(value, 3), "UNIT")) {
                    order.unit = std::atoi(ListItem(value, 1).c_str());
                    order.text = ListItem(value, 2);
                    g.orders.push_back(order);
                }
            }
        }
    }
}

// Marks the units whose group takes no part. The first missing number ends the search.
void CScenProcess1::ReadUnits()
{
    char section[32];
    char text[256];
    for (int n = 1; n <= SCEN_UNIT_MAX; ++n) {
        std::snprintf(section, sizeof section, "UNIT%d", n);
        if (!m_pTemplate->GetString(section, "Group", text, "", sizeof text))
            break;
        // atoi stops at the dot, so a unit in "3.2" shares the fate of group 3. A value that is
        // not a number gives 0, which counts as excluded.
        if (GroupExcluded(std::atoi(text)))
            m_aUnits[n - 1].keep = false;
    }
}

// Notes which units and groups the objectives, radios and bases refer to, in old numbers, with 0
// for no reference. Nothing is judged here; PassTwo decides what is kept.
void CScenProcess1::ReadReferences()
{
    UFileProfile& p = *m_pTemplate;
    char section[32];
    char text[256];
    for (int n = 1; n <= SCEN_OBJECTIVE_MAX; ++n) {
        std::snprintf(section, sizeof section, "OBJECTIVE%d", n);
        if (!p.GetString(section, "Objective", text, "", sizeof text))
            break;
        Objective& o = m_aObjectives[n - 1];
        int unit = 0, group = 0;
        const bool hasUnit = p.GetInt(section, "Unit", &unit, 0);
        p.GetInt(section, "Group", &group, 0);
        if (strcasecmp(text, "SURVIVE") == 0) {
            o.surviveUnit = unit;
        } else if (strcasecmp(text, "DESTROY") == 0) {
            // A unit takes precedence; the group is used only when no unit is named.
            if (hasUnit)
                o.destroyUnit = unit;
            else
                o.destroyGroup = group;
        } else if (strcasecmp(text, "DAMAGE") == 0) {
            // Shares the field of DESTROY, since PassTwo treats a reference to a damaged unit in
            // the same way.
            o.destroyUnit = unit;
        } else if (strcasecmp(text, "REACH") == 0) {
            o.reachUnit = unit;
        } else if (strcasecmp(text, "IDENTIFY") == 0) {
            if (hasUnit)
                o.identifyUnit = unit;
            else
                o.identifyGroup = group;
        }
        p.GetInt(section, "TriggerGroup", &o.triggerGroup, 0);
    }
    for (int n = 1; n <= SCEN_RADIO_MAX; ++n) {
        std::snprintf(section, sizeof section, "RADIO%d", n);
        // Radio sections may have gaps, whereas objectives and bases end at the first missing
        // number.
        if (!p.GetString(section, "Trigger", text, "", sizeof text))
            continue;
        Radio& r = m_aRadios[n - 1];
        if (strcasecmp(text, "WAYPT") == 0 || strcasecmp(text, "SIGHTING") == 0) {
            p.GetInt(section, "Group", &r.group, 0);
        } else if (strcasecmp(text, "DESTRUCT") == 0) {
            if (!p.GetInt(section, "Unit", &r.unit, 0))
                p.GetInt(section, "Group", &r.group, 0);
        }
    }
    for (int n = 1; n <= SCEN_BASE_MAX; ++n) {
        std::snprintf(section, sizeof section, "BASE%d", n);
        if (!p.GetString(section, "Alignment", text, "", sizeof text))
            break;
        p.GetInt(section, "Group", &m_aBases[n - 1], 0);
        m_nBaseCnt = n;
    }
}

// ---- the two passes

bool CScenProcess1::ExpandTemplate(int group, const std::vector<std::string>& lines, std::string& out)
{
    // Writes the subgroups and units of the open template into the scenario, moved and turned to
    // the group's place. It runs after the group's own lines are written and takes new unit
    // numbers from the shared count.
    const Group& g = m_aGroups[group - 1];
    const int G = g.newNumber;
    UFileProfile& t = *m_pTemplateFile;
    double ox = 0.0, oz = 0.0;
    // The point the template's units are placed around: Origin, or Location when there is no
    // Origin.
    if (!t.GetDoublePair("TEMPLATE", "Origin", &ox, &oz, 1.0))
        t.GetDoublePair("TEMPLATE", "Location", &ox, &oz, 1.0);
    if (!std::isfinite(ox) || !std::isfinite(oz))
        ox = oz = 0.0;
    char section[32];
    char type[256], unitType[256], name[256];
    for (int s = 1; s <= SCEN_SUBGROUP_MAX; ++s) {
        // Within a template file the group is always numbered 2. For a group whose new number is
        // 5, GROUP2.3 is written as [GROUP5.3].
        std::snprintf(section, sizeof section, "GROUP2.%d", s);
        if (!t.GetString(section, "Type", type, "", sizeof type))
            continue;
        t.GetString(section, "UnitType", unitType, "", sizeof unitType);
        t.GetString(section, "Name", name, "", sizeof name);
        Line(out, "[GROUP%d.%d]", G, s);
        Line(out, "Type = %s", type);
        Line(out, "UnitType = %s", unitType);
        Line(out, "Name = %s", name);
        Line(out, "%s", "");
    }
    const float a = g.orientation;
    const float rad = a * DEGREES_TO_RADIANS;
    const float c = std::cos(rad), sn = std::sin(rad);
    bool inUnit = false;
    for (const std::string& line : lines) {
        if (IsHeader(line)) {
            // Only unit sections are taken line by line; the template's other sections serve as
            // sources of keys and are not copied.
            inUnit = StartsWith(line, "[UNIT");
            if (inUnit) {
                // Checked before counting up, so m_nUnitCnt never goes past the unit table.
                if (m_nUnitCnt >= SCEN_UNIT_MAX) {
                    LogPrintf("CScenProcess1: group template %s makes more than %d units\n",
                        g.templateFile.c_str(), SCEN_UNIT_MAX);
                    return false;
                }
                Line(out, "[UNIT%d]", ++m_nUnitCnt);
            }
            continue;
        }
        if (!inUnit)
            continue;
        if (KeyIs(line, "Location")) {
            const std::string value = ValueOf(line);
            const float x = static_cast<float>(std::atof(ListItem(value, 0).c_str()));
            const float z = static_cast<float>(std::atof(ListItem(value, 1).c_str()));
            const float dx = x - static_cast<float>(ox);
            const float dz = z - static_cast<float>(oz);
            // The offset from the origin is turned by the group's angle, then moved to its
            // location. At 90 degrees c is about 0 and sn is 1, so a unit at offset 100,0 in a
            // group at 1000,2000 lands at about 1000,1900.
            const float X = dx * c + dz * sn + static_cast<float>(g.x);
            const float Z = -dx * sn + dz * c + static_cast<float>(g.z);
            Line(out, "Location = %f,%f", std::isfinite(X) ? X : 0.0f, std::isfinite(Z) ? Z : 0.0f);
        } else if (KeyIs(line, "Orientation")) {
            // Each unit faces the way its group does; the angle given in the template is replaced.
            Line(out, "Orientation = %f", a);
        } else if (KeyIs(line, "Group")) {
            // The template's own group number is discarded; only the subgroup part is kept.
            int gv = 0, sub = 0;
            bool hasSub = false;
            ParseGroupValue(ValueOf(line), gv, sub, hasSub);
            if (hasSub)
                Line(out, "Group = %d.%d", G, sub);
            else
                Line(out, "Group = %d", G);
        } else {
            CopyLine(out, line);
        }
    }
    Line(out, "%s", "");
    return true;
}

bool CScenProcess1::PassOne(const std::vector<std::string>& lines, std::string& out)
{
    enum class Kind { Other, Unit, Group, Skip };
    Kind kind = Kind::Other;
    int openGroup = 0; // the group whose template is open
    std::vector<std::string> templateLines;
    // A template is expanded only when the next header or the end of the text arrives. Expanding
    // it at the group's header would put the units between that header and the group's remaining
    // keys.
    const auto finish = [&]() {
        bool ok = true;
        if (openGroup != 0 && m_pTemplateFile != nullptr && !GroupExcluded(openGroup))
            ok = ExpandTemplate(openGroup, templateLines, out);
        m_pTemplateFile.reset();
        templateLines.clear();
        openGroup = 0;
        return ok;
    };

    for (const std::string& line : lines) {
        if (!IsHeader(line)) {
            if (kind == Kind::Skip)
                continue;
            if (kind == Kind::Unit && KeyIs(line, "Group")) {
                int g = 0, sub = 0;
                bool hasSub = false;
                ParseGroupValue(ValueOf(line), g, sub, hasSub);
                if (hasSub)
                    Line(out, "Group = %d.%d", NewGroup(g), sub);
                else
                    Line(out, "Group = %d", NewGroup(g));
            } else if (kind == Kind::Group && m_pTemplateFile != nullptr
                && (KeyIs(line, "UnitType") || KeyIs(line, "Type"))) {
                char value[256];
                const bool unitType = KeyIs(line, "UnitType");
                // The group takes its type from the template file; the scenario's own line stays
                // only when the template has none.
                if (m_pTemplateFile->GetString(
                        "GROUP2", unitType ? "UnitType" : "Type", value, "", sizeof value))
                    Line(out, "%s = %s", unitType ? "UnitType" : "Type", value);
                else
                    CopyLine(out, line);
            } else {
                CopyLine(out, line);
            }
            continue;
        }

        // Must come before the new header is handled, because the template's units take their
        // numbers ahead of any unit that follows.
        if (!finish())
            return false;
        int n = 0, sub = 0;
        if (StartsWith(line, "[UNIT") && HeaderNumbers(line, 5, n, sub)) {
            if (UnitDropped(n)) {
                kind = Kind::Skip;
                continue;
            }
            if (m_nUnitCnt >= SCEN_UNIT_MAX) {
                LogPrintf("CScenProcess1: the scenario has more than %d units\n", SCEN_UNIT_MAX);
                return false;
            }
            // Old numbers map to new ones without gaps: if unit 2 is dropped, unit 3 becomes 2.
            // Units that come from templates have no old number and so no entry here.
            m_aUnits[n - 1].newNumber = ++m_nUnitCnt;
            Line(out, "[UNIT%d]", m_nUnitCnt);
            kind = Kind::Unit;
        } else if (StartsWith(line, "[GROUP") && HeaderNumbers(line, 6, n, sub)) {
            if (GroupExcluded(n)) {
                if (n < 1 || n > SCEN_GROUP_MAX)
                    LogPrintf("CScenProcess1: [GROUP%d] is outside 1..%d and left out\n", n, SCEN_GROUP_MAX);
                kind = Kind::Skip;
                continue;
            }
            Group& g = m_aGroups[n - 1];
            kind = Kind::Group;
            // A subgroup keeps its own number under the parent's new one. finish has closed the
            // template by now, so the type lines of this section are copied as they are.
            if (line.find('.') != std::string::npos) {
                Line(out, "[GROUP%d.%d]", g.newNumber, sub);
                continue;
            }
            // A group's section named twice is numbered twice: the count is
            // held to the table as the units' is.
            if (m_nGroupCnt >= SCEN_GROUP_MAX) {
                LogPrintf("CScenProcess1: the scenario has more than %d groups\n", SCEN_GROUP_MAX);
                return false;
            }
            g.newNumber = ++m_nGroupCnt;
            Line(out, "[GROUP%d]", g.newNumber);
            if (g.templateFile.empty())
                continue;
            const std::string file = g.templateFile + ".sdf";
            // The file is used in two forms: its raw lines supply the units to copy, and the
            // profile opened below answers lookups of single keys.
            std::string text;
            if (!ReadWhole(m_TemplateFolder, file.c_str(), text)) {
                LogPrintf(
                    "CScenProcess1::ExpandGroupTemplate() - Bad group template file: %s\n", file.c_str());
                return false;
            }
            m_pTemplateFile = std::make_unique<UFileProfile>(m_TemplateFolder, file.c_str());
            if (!m_pTemplateFile->Open()) {
                LogPrintf(
                    "CScenProcess1::ExpandGroupTemplate() - Bad group template file: %s\n", file.c_str());
                return false;
            }
            SplitScenarioLines(text, templateLines);
            openGroup = n;
            // The template's units follow the units written so far.
            for (Order& order : g.orders)
                if (order.formation && order.unit > 0)
                    order.resolved = m_nUnitCnt + order.unit;
        } else if (StartsWith(line, "[UNIT") || StartsWith(line, "[GROUP")) {
            // Not a number the renumbering can follow: copied, the section
            // would keep an old name nothing refers to any more.
            LogPrintf("CScenProcess1: %s is not a numbered section and is left out\n", line.c_str());
            kind = Kind::Skip;
        } else {
            kind = Kind::Other;
            CopyLine(out, line);
        }
    }
    // The last group has no header after it, so its template is expanded here.
    return finish();
}

// Sections whose group or unit is gone are left out, and those that remain are numbered again from
// 1. Group and unit headers already carry their new numbers, while the records still hold the old
// ones.
void CScenProcess1::PassTwo(const std::vector<std::string>& lines, std::string& out)
{
    enum class Kind { Other, Objective, Radio, Base, Group, Skip };
    Kind kind = Kind::Other;
    int objectives = 0, radios = 0, bases = 0;
    const Objective* objective = nullptr;
    const Radio* radio = nullptr;
    int baseGroup = 0;
    Group* group = nullptr;

    for (const std::string& line : lines) {
        if (IsHeader(line)) {
            int n = 0, sub = 0;
            kind = Kind::Other;
            if (StartsWith(line, "[OBJECTIVE") && HeaderNumbers(line, 10, n, sub)) {
                kind = Kind::Skip;
                if (n < 1 || n > SCEN_OBJECTIVE_MAX)
                    continue;
                const Objective& o = m_aObjectives[n - 1];
                if (o.triggerGroup != 0 && GroupExcluded(o.triggerGroup))
                    continue;
                // ReadReferences fills at most one of these for an objective, according to its
                // kind. When a unit is named it alone decides; the group is looked at only without
                // one.
                const int units[] = { o.destroyUnit, o.surviveUnit, o.reachUnit, o.identifyUnit };
                const int* firstUnit
                    = std::find_if(std::begin(units), std::end(units), [](int u) { return u != 0; });
                if (firstUnit != std::end(units)) {
                    if (UnitDropped(*firstUnit))
                        continue;
                } else if (o.destroyGroup != 0 ? GroupExcluded(o.destroyGroup)
                                               : o.identifyGroup != 0 && GroupExcluded(o.identifyGroup)) {
                    continue;
                }
                objective = &o;
                kind = Kind::Objective;
                Line(out, "[OBJECTIVE%d]", ++objectives);
            } else if (StartsWith(line, "[RADIO") && HeaderNumbers(line, 6, n, sub)) {
                kind = Kind::Skip;
                if (n < 1 || n > SCEN_RADIO_MAX)
                    continue;
                const Radio& r = m_aRadios[n - 1];
                // Only references that are set are tested, since 0 means none and would otherwise
                // count as excluded.
                if ((r.group != 0 && GroupExcluded(r.group)) || (r.unit != 0 && UnitDropped(r.unit)))
                    continue;
                radio = &r;
                kind = Kind::Radio;
                Line(out, "[RADIO%d]", ++radios);
            } else if (StartsWith(line, "[BASE") && HeaderNumbers(line, 5, n, sub)) {
                kind = Kind::Skip;
                if (n < 1 || n > SCEN_BASE_MAX)
                    continue;
                baseGroup = m_aBases[n - 1];
                if (baseGroup != 0 && GroupExcluded(baseGroup))
                    continue;
                kind = Kind::Base;
                Line(out, "[BASE%d]", ++bases);
            } else if (StartsWith(line, "[GROUP") && HeaderNumbers(line, 6, n, sub)) {
                CopyLine(out, line);
                kind = Kind::Group;
                group = nullptr;
                // The header now shows the new number, so the record is found by newNumber and not
                // by index. The header of a subgroup finds its parent's record.
                for (Group& g : m_aGroups)
                    if (g.newNumber == n && n != 0)
                        group = &g;
            } else {
                CopyLine(out, line);
            }
            continue;
        }

        switch (kind) {
        case Kind::Skip:
            continue;
        case Kind::Objective: {
            const Objective& o = *objective;
            const int unit = o.destroyUnit ? o.destroyUnit
                : o.surviveUnit            ? o.surviveUnit
                : o.reachUnit              ? o.reachUnit
                                           : o.identifyUnit;
            const int grp = o.destroyGroup ? o.destroyGroup : o.identifyGroup;
            // A line is rewritten only when a reference was recorded for it; otherwise it passes
            // through unchanged.
            if (KeyIs(line, "TriggerGroup") && o.triggerGroup != 0)
                Line(out, "TriggerGroup = %d", NewGroup(o.triggerGroup));
            else if (KeyIs(line, "Unit") && unit != 0)
                Line(out, "Unit = %d", NewUnit(unit));
            else if (KeyIs(line, "Group") && grp != 0)
                Line(out, "Group = %d", NewGroup(grp));
            else
                CopyLine(out, line);
            break;
        }
        case Kind::Radio:
            if (KeyIs(line, "Group") && radio->group != 0)
                Line(out, "Group = %d", NewGroup(radio->group));
            else if (KeyIs(line, "Unit") && radio->unit != 0)
                Line(out, "Unit = %d", NewUnit(radio->unit));
            else
                CopyLine(out, line);
            break;
        case Kind::Base:
            if (KeyIs(line, "Group") && baseGroup != 0)
                Line(out, "Group = %d", NewGroup(baseGroup));
            else
                CopyLine(out, line);
            break;
        case Kind::Group: {
            int b = 0, i = 0;
            Order* order = nullptr;
            // Skips the five letters of "Order" and needs both numbers: "Order1.2" gives block 1
            // and index 2.
            if (group != nullptr && StartsWith(KeyOf(line), "Order")
                && std::sscanf(KeyOf(line).c_str() + 5, "%d.%d", &b, &i) == 2)
                for (Order& o : group->orders)
                    if (o.block == b && o.index == i)
                        order = &o;
            if (order == nullptr) {
                CopyLine(out, line);
                break;
            }
            // Formation orders of a template were resolved in PassOne. The rest name a unit by its
            // number in the scenario and are translated here.
            if (order->resolved == 0)
                order->resolved = NewUnit(order->unit);
            if (order->formation)
                Line(out, "Order%d.%d = Formation,%s,%.1f,%d", b, i, order->text.c_str(), order->value,
                    order->resolved);
            else
                Line(out, "Order%d.%d = Attack,%d,%s,UNIT,-1,-1", b, i, order->resolved, order->text.c_str());
            break;
        }
        default:
            CopyLine(out, line);
            break;
        }
    }
}

// Runs the whole conversion. False means that a file could not be read or written or that a table
// overflowed; the output file is touched only after both passes are done.
bool CScenProcess1::Process()
{
    // Seeded before the Read calls, which make all the random draws of a run; the two passes only
    // carry out what was drawn.
    port::CrtSeedRandom(g_pClock != nullptr ? g_pClock->GetElapsed() : 0);
    std::string text;
    if (!ReadWhole(m_InputFolder, m_sInputName.c_str(), text) || !m_pTemplate->Open()) {
        LogPrintf("CScenProcess1: template %s cannot be opened\n", m_sInputName.c_str());
        return false;
    }
    // The order is fixed: mutexes shut groups out, probabilities settle the rest, and units are
    // then judged by their groups.
    ReadMutexes();
    ReadGroups();
    ReadUnits();
    ReadReferences();

    std::vector<std::string> lines;
    SplitScenarioLines(text, lines);
    std::string work;
    if (!PassOne(lines, work)) {
        m_pTemplate->Close();
        return false;
    }
    if (!WriteFileText(*m_pWorkFile, work)) {
        LogPrintf("CScenProcess1: the work file %s cannot be written\n", m_pWorkFile->GetPath());
        m_pTemplate->Close();
        return false;
    }
    // The second pass works from the text in memory, not from the work file, but a work file that
    // cannot be written still ends the run.
    SplitScenarioLines(work, lines);
    std::string output;
    PassTwo(lines, output);
    m_pTemplate->Close();
    if (!WriteFileText(*m_pOutputFile, output)) {
        LogPrintf("CScenProcess1: %s cannot be written\n", m_pOutputFile->GetPath());
        return false;
    }
    return true;
}
