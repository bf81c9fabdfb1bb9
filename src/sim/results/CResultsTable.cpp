// The rows of the results screens: the objectives, the losses and the
// outcome, built from the results record and the world's objectives.
#include "sim/results/CResultsTable.h"

#include "charts/CNavalGrid.h"
#include "engine/PLog.h"
#include "sim/game/CResults.h"
#include "sim/msglog/MsgLogTexts.h"
#include "ui/IDialog.h"
#include "ui/IListBox.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"
#include "wwii/WWIISWorld.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t AIRCRAFT_TYPE_FIRST = 0xC01000; // FIGHTER
constexpr uint32_t AIRCRAFT_TYPE_STEP = 0x1000;
constexpr int32_t AIRCRAFT_TYPE_CNT = 7;

const char* const c_sUnderline = "________________________________";

// Whole tons from the float a tonnage objective keeps in its parameter.
int32_t TonsOfBits(int32_t bits)
{
    float f;
    // The bits are copied, not cast, which keeps clear of the aliasing rules: 0x447A0000 becomes
    // 1000.0 and so 1000. An infinity or NaN gives 0, as converting one to an integer is
    // undefined; a fraction is dropped.
    std::memcpy(&f, &bits, sizeof f);
    return std::isfinite(f) ? (int32_t)f : 0;
}

float FloatOfBits(int32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return std::isfinite(f) ? f : 0.0f;
}

// Decides which loss total a ship's tonnage joins; a type not named here counts as a warship.
bool IsCargoType(uint32_t type)
{
    return type == UNIT_TYPE_REPLENISHMENT || type == UNIT_TYPE_MERCHANT || type == UNIT_TYPE_TANKER;
}

// The plain text that stands in for a format that asks for the wrong
// arguments: a word and the arguments, each shown.
void PlainFormat(const char* arguments, const char* word, char* out, size_t size)
{
    std::snprintf(out, size, "%s", word);
    for (const char* a = arguments; *a; ++a) {
        // Each pass writes behind what is there, and the doubled percent signs leave single ones:
        // "ds" with the word Objective gives "Objective %d %s".
        const size_t used = std::strlen(out);
        std::snprintf(out + used, size - used, *a == 'd' ? " %%d" : " %%s");
    }
}

// The objective's unit or group name: the one in the world, else the one
// the scenario named (the unit may have left the world); resolved tells
// which.
const char* TargetName(const WWIISObjective& o, bool group, bool* resolved)
{
    if (group) {
        if (SUnitGroup* g = o.m_pUnit.GetGroup()) {
            *resolved = true;
            return g->m_szName;
        }
    } else if (SUnit* u = o.m_pUnit.GetUnit()) {
        *resolved = true;
        return u->GetName();
    }
    *resolved = false;
    // The scenario's name keeps the row readable, while the false in resolved lets AddObjectiveRow
    // refuse success to a missing unit.
    return o.m_sUnitName.GetString();
}

} // namespace

CResultsTable::CResultsTable()
    : m_cFavourable(32, 255, 32, 255)
    , m_cUnfavourable(255, 32, 32, 255)
{
}

// Tells SetTexts which arguments the code passes with text n: d for an integer, s for a string, an
// empty string for none, null for a text that is not checked. It must agree with the format calls
// in AddObjectiveRow: text 4 gets a count and a type name there, hence "ds". A changed call
// without a change here would let a wrong format reach snprintf.
const char* CResultsTable::TextArguments(int32_t n)
{
    switch (n) {
    case 3:
    case 6:
    case 14:
    case 15:
    case 16:
        return "d";
    case 4:
        return "ds";
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 19:
    case 71:
        return "s";
    case 12:
    case 13:
    case 17:
    case 18:
    case 20:
    case 21:
        return "";
    default:
        return n >= RESULTS_TEXT_AIRCRAFT && n < RESULTS_TEXT_AIRCRAFT + AIRCRAFT_TYPE_CNT ? "d" : nullptr;
    }
}

int32_t CResultsTable::SetTexts(const UStringList& strings)
{
    m_Texts = strings;
    // A short list is padded with empty texts, so every number below RESULTS_TEXT_CNT has an
    // entry.
    while (m_Texts.GetCount() < RESULTS_TEXT_CNT)
        m_Texts.Add("");
    int32_t replaced = 0;
    for (int32_t n = 0; n < RESULTS_TEXT_CNT; ++n) {
        const char* args = TextArguments(n);
        if (!args || FormatMatchesArguments(m_Texts.GetString(n), args))
            continue;
        char plain[64];
        PlainFormat(args, n >= RESULTS_TEXT_AIRCRAFT ? "Aircraft" : "Objective", plain, sizeof plain);
        LogPrintf("Results text %d \"%s\" does not take the arguments \"%s\"; \"%s\" stands instead\n",
            (int)n, m_Texts.GetString(n), args, plain);
        m_Texts.Set(n, plain);
        ++replaced;
    }
    return replaced;
}

const char* CResultsTable::Text(int32_t n) const
{
    const char* text = m_Texts.GetString(n);
    return text ? text : "";
}

// ---- rows and cells

void CResultsTable::Clear()
{
    for (int32_t c = 0; c < RESULTS_COLUMN_CNT; ++c) {
        m_aColumns[c].Clear();
        m_aColors[c].clear();
        m_aFonts[c].clear();
    }
}

void CResultsTable::AddCell(int32_t column, const char* text, const UColor& color, int32_t font)
{
    // Text, colour and font are parallel lists, so the three additions belong together: ApplyTo
    // looks up colour and font by the text's row. A row of the table is one AddCell for each
    // column; leaving one out would shift that column's later cells up against the others.
    m_aColumns[column].Add(text ? text : "");
    m_aColors[column].push_back(color);
    m_aFonts[column].push_back(font);
}

void CResultsTable::AddRow(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddRowV(format, args);
    va_end(args);
}

void CResultsTable::AddRowV(const char* format, va_list args)
{
    char text[RESULTS_ROW_LENGTH + 1];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    AddCell(0, text);
    for (int32_t c = 1; c < RESULTS_COLUMN_CNT; ++c)
        AddCell(c, " ");
}

void CResultsTable::AddResultCell(int32_t column, bool achieved)
{
    AddCell(column, Text(achieved ? RESULTS_TEXT_ACHIEVED : RESULTS_TEXT_NOT_ACHIEVED),
        achieved ? m_cFavourable : m_cUnfavourable);
}

void CResultsTable::AddSeparator()
{
    for (int32_t c = 0; c < RESULTS_COLUMN_CNT; ++c)
        AddCell(c, c_sUnderline);
}

void CResultsTable::AddHeading(const char* a, const char* b, const char* c, const char* d)
{
    // A zero colour has no alpha, which ApplyTo takes as no colour of its own, so a heading is set
    // apart by its font alone.
    AddCell(0, a, UColor(0u), m_nHeadingFont);
    AddCell(1, b, UColor(0u), m_nHeadingFont);
    AddCell(2, c, UColor(0u), m_nHeadingFont);
    AddCell(3, d, UColor(0u), m_nHeadingFont);
}

void CResultsTable::AddBlankRow()
{
    for (int32_t c = 0; c < RESULTS_COLUMN_CNT; ++c)
        AddCell(c, " ");
}

int32_t CResultsTable::GetAircraftKilled(
    const CResults& results, int32_t side, int32_t index, int32_t* textIndex)
{
    if (index < 0 || index >= AIRCRAFT_TYPE_CNT)
        FatalError(
            -1, "Unexpected aircraft type in GetAircraftKilled", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (textIndex)
        *textIndex = RESULTS_TEXT_AIRCRAFT + index;
    // Type codes are evenly spaced: index 3 gives 0xC01000 + 3 * 0x1000 = 0xC04000, and the same
    // index picks its text from the run at RESULTS_TEXT_AIRCRAFT.
    return results.AircraftTypeCount(side, AIRCRAFT_TYPE_FIRST + (uint32_t)index * AIRCRAFT_TYPE_STEP, false);
}

// ---- the objectives

bool CResultsTable::AddObjectiveRow(const ResultsObjective& r, const WWIISObjective& o)
{
    char text[RESULTS_ROW_LENGTH + 1] = "";
    char value[32] = " ";
    bool achieved = r.m_uAchieved != 0;
    bool resolved = true;
    // The texts are formats from the dialog file; SetTexts checked each one
    // against the arguments it is given here.
    auto format = [&](int32_t n, auto... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
        std::snprintf(text, sizeof text, Text(n), args...);
#pragma GCC diagnostic pop
    };
    // Each kind with words chooses its text and, where it has one, its figure. For kind 2 with
    // m_nParam2 = 3 and m_uValue = 66, text 4 receives 3 and the type's name, and the value column
    // shows (66%).
    switch (r.m_uType) {
    case 1:
        format(3, r.m_nParam2);
        std::snprintf(value, sizeof value, "(%d%%)", (int)r.m_uValue);
        break;
    case 2:
        format(4, r.m_nParam2, UnitTypeText((uint32_t)r.m_nParam1));
        std::snprintf(value, sizeof value, "(%d%%)", (int)r.m_uValue);
        break;
    case 4:
    case 8:
    case 11:
        // Kind 4 uses text 5, kinds 8 and 11 the text of their own number. TargetName also sets
        // resolved, which the test below needs.
        format(r.m_uType == 4 ? 5 : r.m_uType == 8 ? 8 : 11, TargetName(o, false, &resolved));
        // A unit that is no longer in the world cannot have done it.
        if (!resolved)
            achieved = false;
        break;
    case 5:
        format(6, r.m_nParam2);
        std::snprintf(value, sizeof value, "(%d%%)", (int)r.m_uValue);
        break;
    case 6:
    case 7: {
        const uint32_t code = (uint32_t)r.m_nParam1;
        const char* name = r.m_uType == 6 ? UnitTypeText(code) : CategoryText(code);
        // Kind 6 carries a unit type and kind 7 a category, and the mask finds the category in
        // either. Aircraft show a bare number where the others show a percentage.
        if ((code & UNIT_CAT_MASK) == UNIT_CAT_AIRCRAFT) {
            format(RESULTS_TEXT_AIRCRAFT_OBJECTIVE, name);
            std::snprintf(value, sizeof value, "(%d)", (int)r.m_uValue);
        } else {
            format(7, name);
            std::snprintf(value, sizeof value, "(%d%%)", (int)r.m_uValue);
        }
        break;
    }
    case 9:
        format(9, TargetName(o, true, &resolved));
        break;
    case 10: {
        // The two parameters hold the bits of float coordinates; without a grid the square stays
        // empty.
        const char* square = g_pNavalGrid
            ? g_pNavalGrid->GetGridSquare(FloatOfBits(r.m_nParam1), FloatOfBits(r.m_nParam2))
            : "";
        format(10, square);
        break;
    }
    case 12:
    case 13:
        format(r.m_uType);
        break;
    case 14:
    case 15:
    case 16:
        // Both parameters are float bits: kinds 14 to 16 put the first in the sentence and the
        // second in the value column.
        format(r.m_uType, TonsOfBits(r.m_nParam1));
        std::snprintf(value, sizeof value, "(%d)", (int)TonsOfBits(r.m_nParam2));
        break;
    case 17:
        format(RESULTS_TEXT_RETURN, g_pWorld ? g_pWorld->m_szHomeBase : "");
        break;
    case 18:
    case 19:
        format(r.m_uType == 18 ? RESULTS_TEXT_CONTACTS : RESULTS_TEXT_WEATHER);
        // These kinds take their second number from the objective's unit reference, where GetCode
        // gives a plain number instead of naming a unit: 2 and 5 show as (2/5).
        std::snprintf(value, sizeof value, "(%d/%d)", (int)r.m_uValue, (int)o.m_pUnit.GetCode());
        break;
    default:
        // Kinds the screen has no words for show nothing, but still count.
        return achieved;
    }
    AddCell(0, text);
    AddResultCell(1, achieved);
    AddCell(2, " ");
    AddCell(3, value);
    return achieved;
}

bool CResultsTable::AddObjectiveSection(const CResults& results, int32_t playerSide, bool* returnedHome)
{
    auto* world = dynamic_cast<WWIISWorld*>(g_pWorld);
    // Starts true, so a side with no visible primary objective counts as having met them.
    bool allPrimary = true;
    bool home = false;
    for (int32_t pass = 0; pass < 2; ++pass) {
        const bool primary = pass == 0;
        bool started = false;
        for (int32_t i = 0; i < results.m_nObjectiveCnt && i < SIM_OBJECTIVE_MAX; ++i) {
            const ResultsObjective& r = results.m_aObjectives[i];
            WWIISObjective* o = world ? world->GetObjective(r.m_uIndex) : nullptr;
            // An objective that is hidden or set for another side is left out of the rows and of
            // the verdict alike, so a hidden primary one cannot hold back success.
            if (!o || o->m_bHidden || o->m_nAlignment != playerSide || (r.m_uPrimary != 0) != primary)
                continue;
            // The heading waits for the first row, so a section with nothing to show leaves
            // neither heading nor separator.
            if (!started) {
                AddHeading(Text(primary ? RESULTS_TEXT_PRIMARY : RESULTS_TEXT_SECONDARY),
                    Text(RESULTS_TEXT_RESULT_COLUMN), " ", Text(RESULTS_TEXT_VALUE_COLUMN));
                AddBlankRow();
                started = true;
            }
            const bool achieved = AddObjectiveRow(r, *o);
            // The home flag is taken in both passes, from a primary or a secondary objective; with
            // several of this kind the last one counts.
            if (r.m_uType == 17)
                home = achieved;
            if (primary && !achieved)
                allPrimary = false;
        }
        if (started)
            AddSeparator();
    }
    if (returnedHome)
        *returnedHome = home;
    return allPrimary;
}

// ---- the losses

void CResultsTable::AddLossRow(const ResultsUnitRecord& u)
{
    // Ships and submarines get a full row, other units their type alone. Aircraft get none here,
    // because AddLossSections counts them by type.
    const uint32_t category = u.m_uCategory & UNIT_CAT_MASK;
    if (category == UNIT_CAT_SHIP || category == UNIT_CAT_SUBMARINE) {
        char tons[16] = " ";
        if (u.m_uTonnage > 0)
            std::snprintf(tons, sizeof tons, "%d", (int)u.m_uTonnage);
        // Tonnage the player sank of his own side or of a neutral counts
        // against him.
        const bool byPlayer = (u.m_uFlags & (RESULTS_FLAG_KILLED | RESULTS_FLAG_PLAYER_CREDIT)) != 0;
        const bool friendly = (u.m_uFlags & (RESULTS_FLAG_OWN_SIDE | RESULTS_FLAG_NEUTRAL)) != 0;
        AddCell(0, u.m_szName);
        AddCell(1, UnitTypeText(u.m_uType));
        AddCell(2, u.m_szKillerName);
        AddCell(3, tons, byPlayer && friendly ? m_cUnfavourable : UColor(0u));
    } else if (category != UNIT_CAT_AIRCRAFT) {
        AddRow("%s", UnitTypeText(u.m_uType));
    }
}

void CResultsTable::AddLossSections(const CResults& results, int32_t playerSide)
{
    const int32_t opposite = playerSide == UNIT_ALIGN_AXIS ? UNIT_ALIGN_ALLIES : UNIT_ALIGN_AXIS;
    for (int32_t pass = 0; pass < 3; ++pass) {
        // The three passes are enemy, own and neutral losses, and the headings are found by adding
        // the pass, so those texts have to stay in that order.
        AddHeading(Text(RESULTS_TEXT_ENEMY_LOSSES + pass), Text(RESULTS_TEXT_LOSS_COLUMNS),
            Text(RESULTS_TEXT_LOSS_COLUMNS + 1), Text(RESULTS_TEXT_LOSS_COLUMNS + 2));
        AddBlankRow();
        int32_t merchant = 0, warship = 0;
        for (int32_t i = 0; i < results.m_nUnitCnt && i < RESULTS_UNIT_MAX; ++i) {
            const ResultsUnitRecord& u = results.m_aUnits[i];
            // A loss is a record with no health left and a killer's name; a unit that went without
            // one is not listed.
            if (u.m_uHealth != 0 || u.m_szKillerName[0] == '\0')
                continue;
            const int32_t side = u.m_uSide;
            const bool inPass = pass == 0 ? (side != UNIT_ALIGN_NEUTRAL && side != playerSide)
                : pass == 1               ? side == playerSide
                                          : side == UNIT_ALIGN_NEUTRAL;
            if (!inPass)
                continue;
            AddLossRow(u);
            const uint32_t category = u.m_uCategory & UNIT_CAT_MASK;
            if (category == UNIT_CAT_SHIP || category == UNIT_CAT_SUBMARINE)
                (IsCargoType(u.m_uType) ? merchant : warship) += u.m_uTonnage;
        }
        if (pass < 2) {
            const int32_t side = pass == 0 ? opposite : playerSide;
            for (int32_t a = 0; a < AIRCRAFT_TYPE_CNT; ++a) {
                int32_t text = 0;
                const int32_t count = GetAircraftKilled(results, side, a, &text);
                // The aircraft text is itself the format, with the count as its one integer;
                // SetTexts checks these texts for that.
                if (count > 0)
                    AddRow(Text(text), count);
            }
        }
        // Totals appear when something with tonnage was lost: 5000 merchant and 1500 warship tons
        // give rows of 5000, 1500 and 6500.
        if (merchant + warship > 0) {
            char sum[16];
            AddBlankRow();
            const int32_t rows[3][2] = { { RESULTS_TEXT_MERCHANT, merchant },
                { RESULTS_TEXT_WARSHIP, warship }, { RESULTS_TEXT_TOTAL, merchant + warship } };
            for (const auto& row : rows) {
                std::snprintf(sum, sizeof sum, "%d", (int)row[1]);
                AddCell(0, Text(row[0]));
                AddCell(1, " ");
                AddCell(2, " ");
                AddCell(3, sum);
            }
        }
        AddSeparator();
    }
}

// ---- the outcome

int32_t CResultsTable::RaiseState(int32_t state, bool allPrimaryMet, bool returnedHome)
{
    // Only a mission still at state 0 is raised, to 2 with the return home or to 1 without; a
    // state such as 3 stays, whatever was achieved.
    if (state == 0 && allPrimaryMet)
        return returnedHome ? 2 : 1;
    return state;
}

void CResultsTable::OutcomeText(int32_t state, char* out, int32_t size, bool* favourable) const
{
    if (favourable)
        *favourable = state == 1 || state == 2 || state == 5;
    if (state == 3) {
        int32_t cause = 0;
        uint16_t detail = 0;
        GetLossCause(&cause, &detail, nullptr, nullptr);
        const char* stateText = Text(RESULTS_TEXT_STATE + 3);
        // The cause is checked against 0 to 7 before it serves as an offset, so an unknown one
        // leaves its part of the line empty.
        const char* causeText = cause >= 0 && cause <= 7 ? Text(RESULTS_TEXT_CAUSE + cause) : "";
        if (cause == 1 || cause == 2) {
            // Causes 1 and 2 name a weapon as well. Ranges of the detail share a text: 12 falls in
            // 11 to 13 and gives text 50, while 0 or 16 keeps 53.
            int32_t weapon = 53;
            if (detail >= 1 && detail <= 5)
                weapon = 46;
            else if (detail == 6 || detail == 7)
                weapon = 47;
            else if (detail == 8)
                weapon = 48;
            else if (detail == 9 || detail == 10)
                weapon = 49;
            else if (detail >= 11 && detail <= 13)
                weapon = 50;
            else if (detail == 14)
                weapon = 51;
            else if (detail == 15)
                weapon = 52;
            std::snprintf(out, (size_t)size, "%s :  %s,  %s", stateText, causeText, Text(weapon));
        } else if (cause == 5) {
            std::snprintf(out, (size_t)size, "%s", Text(RESULTS_TEXT_SCUTTLED));
        } else {
            std::snprintf(out, (size_t)size, "%s : %s", stateText, causeText);
        }
        return;
    }
    std::snprintf(out, (size_t)size, "%s", state >= 0 && state <= 8 ? Text(RESULTS_TEXT_STATE + state) : "");
}

// ---- into the list

void CResultsTable::ApplyTo(IListBox* list) const
{
    if (!list)
        return;
    list->Clear();
    // A list with fewer columns than the table takes the ones it has room for.
    for (int32_t c = 0; c < RESULTS_COLUMN_CNT && c < list->m_nListColumnCnt; ++c) {
        list->SetColumn(m_aColumns[c], c);
        for (int32_t row = 0; row < m_aColumns[c].GetCount(); ++row) {
            const UColor& color = m_aColors[c][(size_t)row];
            const int32_t font = m_aFonts[c][(size_t)row];
            // Cells with neither a colour nor a font are left in the list's own style.
            if (color.GetAlpha() != 0 || font >= 0)
                list->SetItemStyle(row, c, color, font);
        }
    }
}
