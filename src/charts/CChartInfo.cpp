/*
 * Turns one thing on the chart into the lines of a small text panel. Each Show method rewinds
 * m_nTextOvlyCur, adds its lines from top to bottom and ends with ClearRest, which hides what an
 * earlier, longer text left behind. The wording comes from numbered entries, whose formats are
 * checked once when the interface is created and then used by AddEntry with variable arguments.
 * What is unknown gets an entry that says so or no line, and the realism setting read by
 * TargetDataHidden withholds most figures on contacts, units, groups and reports.
 */
#include "charts/CChartInfo.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "charts/SSightingReport.h"
#include "engine/PLog.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CLandBase.h"
#include "sim/msglog/MsgLogTexts.h"
#include "sim/realism/CRealismSettings.h"
#include "ui/ITxtOvly.h"
#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"
#include "wwii/WWIISWorld.h"

namespace {

// Overlay ids run on from here, one per line: 502 to 512 for the eleven lines.
constexpr int32_t FIRST_LINE_OVERLAY = 502;
constexpr int32_t LINE_LENGTH = 512;

// What each entry is given, and the panel's own wording when the layout's
// text does not take it.
struct Entry
{
    // One letter per argument, in order: d for an int, s for a string. It has to agree with what
    // the AddEntry calls for this entry pass.
    const char* arguments;
    const char* text;
};
// The index is the entry number that the code below uses as a plain literal, and the layout's
// strings are read by the same number. Inserting a row in the middle would shift them all; a new
// one belongs at the end, with CHART_INFO_STRING_CNT raised.
const Entry ENTRIES[CHART_INFO_STRING_CNT] = {
    { "", "Position" },
    { "d", "Course %d" },
    { "d", "Speed %d kn" },
    { "d", "Depth %d m" },
    { "s", "Reported %s" },
    { "d", "Confidence %d%%" },
    { "", "Position unknown" },
    { "", "Course unknown" },
    { "", "Speed unknown" },
    { "", "Installation" },
    { "", "Port" },
    { "", "Naval base" },
    { "", "U-boat base" },
    { "", "Home base" },
    { "", "Ship group" },
    { "", "Wolf pack" },
    { "", "Air group" },
    { "", "Vehicle group" },
    { "", "Infantry" },
    { "dd", "Runs %d:%02d more" },
    { "d", "Range %d m" },
    { "d", "Range %d nm" },
    { "", "Range unknown" },
    { "dd", "Bearing %d (rel. %d)" },
    { "", "Bearing unknown" },
    { "", "Navigation objective" },
    { "", "No damage" },
    { "", "Light damage" },
    { "", "Damaged" },
    { "", "Heavy damage" },
    { "", "Destroyed" },
    { "dd", "Overdue %d:%02d" },
};

constexpr float RADIANS_TO_DEGREES = 57.29578f;

// Degrees of an angle in radians, wrapped into 0..360 and whole.
int32_t WholeDegrees(float radians)
{
    // NaN or infinity has no defined conversion to an integer, so it reads as 0.
    if (!std::isfinite(radians))
        return 0;
    // fmod keeps the sign, hence the correction below: -0.5 radians is about -28.6 degrees and
    // comes out as 331.
    float d = std::fmod(radians * RADIANS_TO_DEGREES, 360.0f);
    if (d < 0.0f)
        d += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360.0f; the remainder turns that into 0.
    return (int32_t)d % 360;
}

// Units of these two categories get no course and speed lines.
bool IsGroundType(uint32_t type)
{
    const uint32_t cat = type & UNIT_CAT_MASK;
    return cat == UNIT_CAT_EMPLACEMENT || cat == UNIT_CAT_PERSONNEL;
}

// Compares the whole type and not just its category; a match earns the unit a depth line.
bool IsSubmarineType(uint32_t type)
{
    return type == 0x800000 || type == 0x801000 || type == 0x802000;
}

} // namespace

// The built-in texts are in place from the start, so GetFormat has an answer even before
// DoCreateInterface has read the layout's strings.
CChartInfo::CChartInfo()
    : IDialog("ChartInfo.DSF")
{
    for (int32_t n = 0; n < CHART_INFO_STRING_CNT; ++n)
        m_apFormats[n] = ENTRIES[n].text;
}

CChartInfo::~CChartInfo() = default;

const char* CChartInfo::EntryArguments(int32_t n)
{
    return n >= 0 && n < CHART_INFO_STRING_CNT ? ENTRIES[n].arguments : "";
}

const char* CChartInfo::DefaultFormat(int32_t n)
{
    return n >= 0 && n < CHART_INFO_STRING_CNT ? ENTRIES[n].text : "";
}

const char* CChartInfo::GetFormat(int32_t n) const
{
    return n >= 0 && n < CHART_INFO_STRING_CNT ? m_apFormats[n] : "";
}

// Guards the variable arguments in AddEntry: a layout text with %s where an int is passed would
// make vsnprintf read the int as a pointer. Such a text, or a missing one, is logged and replaced
// by the built-in one. Only the pointer is kept, so the text in m_Strings must stay in place while
// the panel is in use.
void CChartInfo::CheckFormats()
{
    for (int32_t n = 0; n < CHART_INFO_STRING_CNT; ++n) {
        const char* text = m_Strings.GetString(n);
        if (text != nullptr && FormatMatchesArguments(text, ENTRIES[n].arguments)) {
            m_apFormats[n] = text;
            continue;
        }
        LogPrintf("%s: string %d \"%s\" does not take the arguments \"%s\"; \"%s\" stands instead\n", m_sName,
            n, text != nullptr ? text : "", ENTRIES[n].arguments, ENTRIES[n].text);
        m_apFormats[n] = ENTRIES[n].text;
    }
}

// The base class goes first, since the strings and overlays are looked up afterwards. A line whose
// overlay is missing or of another type stays null and does not change the result; the methods
// that write or read lines test for it.
bool CChartInfo::DoCreateInterface()
{
    const bool made = IDialog::DoCreateInterface();
    CheckFormats();
    for (int32_t i = 0; i < CHART_INFO_TEXT_CNT; ++i) {
        m_aTextOvlys[i] = dynamic_cast<ITxtOvly*>(FindOverlay(FIRST_LINE_OVERLAY + i));
        if (m_aTextOvlys[i] == nullptr)
            LogPrintf("%s: no text overlay %d; its line stays empty\n", m_sName, FIRST_LINE_OVERLAY + i);
    }
    m_nTextOvlyCur = 0;
    return made;
}

void CChartInfo::DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    (void)overlay;
    (void)pt;
    (void)button;
    (void)shift;
    (void)ctrl;
    Show(false);
}

bool CChartInfo::DoOverlayMove(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    (void)overlay;
    (void)pt;
    (void)inside;
    (void)shift;
    (void)ctrl;
    Show(false);
    return true;
}

// ---- lines -----------------------------------------------------------------

void CChartInfo::AddLine(const char* format, ...)
{
    if (m_nTextOvlyCur < 0 || m_nTextOvlyCur >= CHART_INFO_TEXT_CNT) {
        LogPrintf("%s: more than %d lines; the rest are dropped\n", m_sName, CHART_INFO_TEXT_CNT);
        return;
    }
    char text[LINE_LENGTH];
    va_list args;
    va_start(args, format);
    const int len = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, so 512 already means that one
    // character was lost to the terminator.
    if (len >= LINE_LENGTH)
        LogPrintf("%s: a line of %d characters is cut to %d\n", m_sName, len, LINE_LENGTH - 1);
    if (ITxtOvly* line = m_aTextOvlys[m_nTextOvlyCur]) {
        line->SetText(text);
        line->Show(true);
    }
    // Moves on even when the overlay is missing, so the lines that follow keep their places.
    ++m_nTextOvlyCur;
}

// The arguments must match the entry's letters in number and type, because the compiler cannot
// check them here. Floating-point values therefore have to be cast to int by the caller.
void CChartInfo::AddEntry(int32_t n, ...)
{
    if (m_nTextOvlyCur < 0 || m_nTextOvlyCur >= CHART_INFO_TEXT_CNT) {
        LogPrintf("%s: more than %d lines; the rest are dropped\n", m_sName, CHART_INFO_TEXT_CNT);
        return;
    }
    char text[LINE_LENGTH];
    va_list args;
    va_start(args, n);
    // The format was checked against these arguments when the panel opened.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vsnprintf(text, sizeof(text), GetFormat(n), args);
#pragma GCC diagnostic pop
    va_end(args);
    // Passed as an argument and not as the format, so a percent sign in the finished text, as in
    // "Confidence 75%", is not read as a conversion.
    AddLine("%s", text);
}

// Uses up a line: the overlay is emptied and hidden, and the next text goes below the gap.
void CChartInfo::AddBlankLine()
{
    if (m_nTextOvlyCur < 0 || m_nTextOvlyCur >= CHART_INFO_TEXT_CNT) {
        LogPrintf("%s: more than %d lines; the rest are dropped\n", m_sName, CHART_INFO_TEXT_CNT);
        return;
    }
    if (ITxtOvly* line = m_aTextOvlys[m_nTextOvlyCur]) {
        line->SetText("");
        line->Show(false);
    }
    ++m_nTextOvlyCur;
}

// Ends because AddBlankLine advances the cursor each time; after four lines it hides the other
// seven.
void CChartInfo::ClearRest()
{
    while (m_nTextOvlyCur < CHART_INFO_TEXT_CNT)
        AddBlankLine();
}

const char* CChartInfo::GetLineText(int32_t line) const
{
    if (line < 0 || line >= CHART_INFO_TEXT_CNT || m_aTextOvlys[line] == nullptr)
        return "";
    return m_aTextOvlys[line]->GetText();
}

bool CChartInfo::IsLineShown(int32_t line) const
{
    return line >= 0 && line < CHART_INFO_TEXT_CNT && m_aTextOvlys[line] != nullptr
        && m_aTextOvlys[line]->IsVisible();
}

void CChartInfo::AddPositionLine(double longitude, double latitude)
{
    char text[64];
    FormatPosition((float)longitude, (float)latitude, text, sizeof(text));
    AddLine("%s", text);
}

// Below 10000 the range is given in metres, from there on in miles of 2000 m. Both are cut to
// whole numbers: 9999.9 reads 9999 m and 13000 reads 6 nm.
void CChartInfo::AddRangeLine(float range)
{
    if (range < 10000.0f)
        AddEntry(20, (int)range);
    else
        AddEntry(21, (int)(range * 0.0005f));
}

// Takes two lines whether or not the player's position is known, so the layout below it does not
// move. The relative bearing is the true one less the heading: 0.5 and 1.0 radians give "Bearing
// 28 (rel. 331)".
void CChartInfo::AddRangeBearingLine(const SGeoPosition& position)
{
    SUnit* player = Player();
    SObject* body = player != nullptr ? player->GetPhysicsObject() : nullptr;
    if (body == nullptr) {
        AddEntry(22);
        AddEntry(24);
        return;
    }
    double range = 0.0, bearing = 0.0;
    body->GetGeoPosition(false).GetRangeAndBearing(position, &range, &bearing);
    AddRangeLine((float)range);
    AddEntry(23, WholeDegrees((float)bearing), WholeDegrees((float)bearing - body->GetHeading(false)));
}

// May return null when no unit is set and there is no world or no player in it, so callers have to
// test the result.
SUnit* CChartInfo::Player() const
{
    if (m_pPlayer != nullptr)
        return m_pPlayer;
    return g_pWorld != nullptr ? g_pWorld->GetPlayerUnit() : nullptr;
}

bool CChartInfo::TargetDataHidden() const
{
    return g_realism.IsSet(CRealismSettings::TARGET_DATA);
}

// The unit must not be null. Damage is what integrity lacks of 1, and each limit belongs to the
// worse step: an integrity of 0.75 is a damage of 0.25 and gives entry 28, "Damaged".
void CChartInfo::AddDamageLine(SUnit* unit)
{
    const float damage = 1.0f - unit->GetIntegrity();
    const int32_t entry = damage < 0.01f ? 26
        : damage < 0.2f                  ? 27
        : damage < 0.5f                  ? 28
        : damage < 1.0f                  ? 29
                                         : 30;
    AddEntry(entry);
}

// ---- what the panel shows --------------------------------------------------

void CChartInfo::ShowContact(SContact* contact)
{
    m_nTextOvlyCur = 0;
    if (contact == nullptr) {
        ClearRest();
        return;
    }
    char text[128];
    FormatClockTime(contact->m_fLastUpdate, text, sizeof(text));
    AddEntry(4, text);
    // These bits say which facts about the contact are known; a value is shown only if its bit is
    // set.
    const uint32_t know = contact->m_uFlags;
    if (know & CONTACT_TYPE_KNOWN) {
        ContactDescription(contact, text, sizeof(text));
        AddLine("%s", text);
    }
    // At its fullest this branch brings the panel to exactly eleven lines, with the damage last.
    // One more line above would push the damage off the panel.
    if (!TargetDataHidden()) {
        SUnit* unit = contact->GetUnit();
        const uint32_t type = unit != nullptr ? unit->GetType() : 0;
        // The confidence, a fraction shown as a percentage, is left out for aircraft and for
        // contacts without a unit.
        if (unit != nullptr && unit->GetCategory() != UNIT_CAT_AIRCRAFT)
            AddEntry(5, (int)(contact->m_fPositionConfidence * 100.0f));
        AddBlankLine();
        AddEntry(0);
        const uint32_t fix = CONTACT_RANGE | CONTACT_BEARING | CONTACT_HEIGHT;
        // All three bits are needed; with a range but no bearing the position is reported as
        // unknown, though the range still gets its line further down.
        if ((know & fix) == fix) {
            const SGeoPosition& p = contact->GetPosition();
            AddPositionLine(p.GetLongitude(), p.GetLatitude());
        } else
            AddEntry(6);
        if (!IsGroundType(type)) {
            if (know & CONTACT_COURSE)
                AddEntry(1, WholeDegrees(contact->m_fCourse));
            else
                AddEntry(7);
            if (know & CONTACT_SPEED)
                AddEntry(2, (int)(contact->m_fSpeed * 1.8f));
            else
                AddEntry(8);
        }
        SUnit* player = Player();
        SObject* body = player != nullptr ? player->GetPhysicsObject() : nullptr;
        // Range and bearing are judged separately, and both also need the player's body to measure
        // from.
        if ((know & CONTACT_RANGE) && body != nullptr) {
            float range = 0.0f;
            contact->GetSlantRange(&range, nullptr, body->GetGeoPosition(false));
            AddRangeLine(range);
        } else
            AddEntry(22);
        if ((know & CONTACT_BEARING) && body != nullptr) {
            float bearing = 0.0f;
            contact->GetBearing(&bearing, nullptr, body->GetGeoPosition(false));
            AddEntry(23, WholeDegrees(bearing), WholeDegrees(bearing - body->GetHeading(false)));
        } else
            AddEntry(24);
        // Damage is read from the real unit, so it waits until the contact is identified.
        if ((know & CONTACT_IDENTIFIED) && unit != nullptr)
            AddDamageLine(unit);
    }
    ClearRest();
}

void CChartInfo::ShowUnit(SUnit* unit)
{
    m_nTextOvlyCur = 0;
    if (unit == nullptr) {
        ClearRest();
        return;
    }
    AddLine("%s", unit->GetName());
    SObject* body = unit->GetPhysicsObject();
    // The player's own unit shows its figures even when target data is hidden; others then show
    // only their name.
    if ((!TargetDataHidden() || unit == Player()) && body != nullptr) {
        AddBlankLine();
        AddEntry(0);
        const SGeoPosition& p = body->GetGeoPosition(false);
        AddPositionLine(p.GetLongitude(), p.GetLatitude());
        const uint32_t type = unit->GetType();
        if (!IsGroundType(type)) {
            AddEntry(1, WholeDegrees(body->GetHeading(false)));
            AddEntry(2, (int)(body->GetSpeed() * 1.8f));
        }
        // Height is negative below the surface, so it is negated: -50 reads as a depth of 50 m.
        if (IsSubmarineType(type))
            AddEntry(3, (int)(-p.GetHeight()));
        if (type == UNIT_TYPE_TORPEDO && g_pSubControl != nullptr) {
            if (const CSubControl::STorpTrack* track = g_pSubControl->FindTrackByTorpedo(unit)) {
                const float now = g_pWorld != nullptr ? g_pWorld->GetTime() : 0.0f;
                // With a run time of 300 and a launch at 100, the time 490 leaves -90, which reads
                // "Overdue 1:30". The sign only picks the entry, and the minutes and seconds come
                // from the absolute value.
                const float remaining = track->fRunTime - (now - track->fLaunchTime);
                const int32_t whole = (int32_t)std::fabs(remaining);
                AddEntry(remaining >= 0.0f ? 19 : 31, whole / 60, whole % 60);
            }
        }
        AddDamageLine(unit);
    }
    ClearRest();
}

void CChartInfo::ShowGroup(SUnitGroup* group, bool detail)
{
    m_nTextOvlyCur = 0;
    if (group == nullptr) {
        ClearRest();
        return;
    }
    // When hidden, neither name nor position is given and only the line for the group's category
    // remains.
    const bool hidden = TargetDataHidden();
    if (!hidden) {
        AddLine("%s", group->m_szName);
        AddBlankLine();
        AddEntry(0);
        // Without detail the position reads as unknown, and the range, bearing and speed are left
        // out further down.
        if (detail) {
            const SGeoPosition& p = group->GetPosition();
            AddPositionLine(p.GetLongitude(), p.GetLatitude());
        } else
            AddEntry(6);
    }
    const int32_t kind = group->m_nCategory;
    const int32_t entry = (kind >= 1 && kind <= 4) ? 14
        : kind == 5                                ? 15
        : (kind == 6 || kind == 7)                 ? 16
        : (kind >= 8 && kind <= 10)                ? 17
        : (kind == 11 || kind == 12)               ? 18
                                                   : 6;
    AddEntry(entry);
    AddBlankLine();
    if (!hidden && detail) {
        AddRangeBearingLine(group->GetPosition());
        AddEntry(2, (int)(group->GetSpeed() * 1.8f));
    }
    ClearRest();
}

// Does not ask TargetDataHidden, so a base shows its position and range under any realism setting.
void CChartInfo::ShowBase(SBase* base)
{
    m_nTextOvlyCur = 0;
    if (base == nullptr) {
        ClearRest();
        return;
    }
    AddLine("%s", base->GetName());
    AddBlankLine();
    AddEntry(0);
    AddPositionLine(base->m_geoPos.GetLongitude(), base->m_geoPos.GetLatitude());
    AddBlankLine();
    // A kind beyond the last known one counts as BASE_KIND_OTHER. The base texts start at entry 9
    // and are picked by adding the kind, so they must stay in the order of the BASE_KIND values.
    const uint32_t kind = base->m_nType <= BASE_KIND_HOME ? base->m_nType : BASE_KIND_OTHER;
    AddEntry(9 + (int32_t)kind);
    AddBlankLine();
    AddRangeBearingLine(base->m_geoPos);
    ClearRest();
}

void CChartInfo::ShowReport(const SSightingReport* report)
{
    m_nTextOvlyCur = 0;
    if (report == nullptr) {
        ClearRest();
        return;
    }
    char name[128];
    // Copied into a local buffer because the first letter is changed below. Only a to z is raised;
    // other characters stay as they are.
    std::snprintf(name, sizeof(name), "%s", CannedText(127 + report->kind));
    if (name[0] >= 'a' && name[0] <= 'z')
        name[0] = (char)(name[0] - 'a' + 'A');
    AddLine("%s", name);
    char clock[32];
    FormatClockTime(report->time, clock, sizeof(clock));
    AddEntry(4, clock);
    AddBlankLine();
    // With target data hidden, the report still tells its kind and time but not the place.
    if (!TargetDataHidden()) {
        AddEntry(0);
        AddPositionLine(report->longitude, report->latitude);
        AddRangeBearingLine(SGeoPosition(report->longitude, report->latitude, 0.0));
    }
    ClearRest();
}

void CChartInfo::ShowObjective(const WWIISObjective* objective)
{
    m_nTextOvlyCur = 0;
    // Other kinds of objective, like a null one, leave the panel with no visible line.
    if (objective != nullptr && objective->m_nKind == OBJECTIVE_REACH) {
        AddEntry(25);
        AddBlankLine();
        AddEntry(0);
        AddPositionLine(objective->GetLongitude(), objective->GetLatitude());
        AddBlankLine();
        AddRangeBearingLine(SGeoPosition(objective->GetLongitude(), objective->GetLatitude(), 0.0));
    }
    ClearRest();
}
