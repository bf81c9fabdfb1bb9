// The chart panel of the front end's bases map: what a base, a sunk unit, a
// scenario unit or a marker is, from the panel's own dialog strings.
#include "charts/CChartInfo.h"

#include "campaign/CCamDB.h"

#include "engine/PLog.h"
#include "engine/UStringList.h"
#include "shell/CKV2MapIcon.h"
#include "sim/msglog/MsgLogTexts.h"
#include "ui/ITxtOvly.h"
#include "world/SUnit.h"

#include <cstdio>

namespace {

constexpr int32_t STRING_POSITION = 1;
constexpr int32_t STRING_BASE = 2;
constexpr int32_t STRING_SIDE_NEUTRAL = 50;
constexpr int32_t STRING_SIDE_ALLIED = 51;
constexpr int32_t STRING_SIDE_AXIS = 52;
constexpr int32_t STRING_HISTORY = 53;
constexpr int32_t STRING_SCENARIO = 54;
constexpr int32_t TYPE_TEXT_SHIFT = 3;
// The lines an icon fills at most; the panel's last one stays blank.
constexpr int32_t MAP_ICON_LINE_CNT = 10;

// The first type text of a unit category.
int32_t CategoryTypeBase(uint32_t code)
{
    switch (code & UNIT_CAT_MASK) {
    case 0:
        return 0;
    case UNIT_CAT_SHIP:
        return 0;
    case UNIT_CAT_SUBMARINE:
        return 17;
    case UNIT_CAT_AIRCRAFT:
        return 20;
    case UNIT_CAT_VEHICLE:
        return 27;
    case UNIT_CAT_EMPLACEMENT:
        return 34;
    case UNIT_CAT_PERSONNEL:
        return 42;
    case UNIT_CAT_ORDNANCE:
        return 44;
    default:
        return -1;
    }
}

} // namespace

void CChartInfo::ShowMapIcon(kvshell::CKV2MapIcon* icon)
{
    if (icon == nullptr)
        return;
    const auto text = [this](int32_t n) {
        const char* s = m_Strings.GetString(n);
        return s != nullptr ? s : "";
    };
    // A format of the layout that does not take its argument is written as
    // it stands.
    const auto formatted = [this, &text](int32_t n, const char* arguments, auto value) {
        const char* format = text(n);
        if (!FormatMatchesArguments(format, arguments)) {
            LogPrintf("%s: string %d \"%s\" does not take \"%s\"; written as it is\n", m_sName, n, format,
                arguments);
            AddLine("%s", format);
            return;
        }
        char line[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        std::snprintf(line, sizeof line, format, value);
#pragma GCC diagnostic pop
        AddLine("%s", line);
    };

    m_nTextOvlyCur = 0;
    AddLine("%s", icon->m_sName.GetString());
    int32_t typeText = STRING_BASE;
    if (icon->GetKind() != kvshell::CKV2MapIcon::KIND_BASE) {
        const uint32_t code = icon->m_uTypeCode;
        const int32_t number = static_cast<int32_t>((code >> 12) & 0x3FFu);
        const int32_t base = CategoryTypeBase(code);
        typeText = base < 0 && number == 0 ? 0 : base + number + TYPE_TEXT_SHIFT;
    }
    const int32_t side = icon->m_nSide == kvshell::CKV2MapIcon::SIDE_NEUTRAL ? STRING_SIDE_NEUTRAL
        : icon->m_nSide == kvshell::CKV2MapIcon::SIDE_AXIS                   ? STRING_SIDE_AXIS
                                                                             : STRING_SIDE_ALLIED;
    formatted(side, "s", text(typeText));
    if (icon->GetKind() == kvshell::CKV2MapIcon::KIND_HISTORY)
        formatted(STRING_HISTORY, "d", icon->m_nHistoryNumber);
    if (m_nTextOvlyCur < 0 || m_nTextOvlyCur >= CHART_INFO_TEXT_CNT)
        FatalError(-1, "m_nTextOvlyCur < 0 || m_nTextOvlyCur >= CHART_INFO_TEXT_CNT", __LINE__,
            "Sources/CChartInfo", __TIMESTAMP__);
    AddBlankLine();
    AddLine("%s", text(STRING_POSITION));
    AddPositionLine(icon->GetLongitude(), icon->GetLatitude());
    UString title;
    if (icon->GetKind() == kvshell::CKV2MapIcon::KIND_HISTORY && g_pCamDB != nullptr
        && g_pCamDB->ReadScenarioTitle(icon->m_nScenario, title)) {
        AddBlankLine();
        AddLine("%s", text(STRING_SCENARIO));
        // A mission's title is wider than the panel more often than not: it
        // runs on into the lines the icon leaves free rather than being cut.
        UStringList lines;
        const ITxtOvly* first = m_aTextOvlys[m_nTextOvlyCur];
        if (first != nullptr && first->m_nMaxWidth > 0)
            lines.AddWrapped(title.GetString(), first->m_nMaxWidth, first->m_nFont, 0, true);
        else
            lines.Add(title.GetString());
        for (int32_t i = 0; i < lines.GetCount() && m_nTextOvlyCur < MAP_ICON_LINE_CNT; ++i)
            AddLine("%s", lines.GetString(i));
    }
    ClearRest();
}
