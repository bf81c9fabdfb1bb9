/*
 * Keeps a fixed set of text overlays that the sim writes to by line number. CreateDebugLines must
 * run first; until then, and after ResetDebugLines, the slots are null and the other calls pass
 * over them.
 */
#include "sim/app/SimDebugLines.h"

#include "engine/UPoint.h"
#include "ui/ICmpsitr.h"
#include "ui/ITxtOvly.h"

#include <cstdarg>
#include <cstdio>

namespace {

ITxtOvly* s_aDebugLines[DEBUG_LINE_CNT] = {};

constexpr int32_t DEBUG_LINE_PRIORITY = 127;
constexpr int32_t DEBUG_LINE_WIDTH = 10000;

} // namespace

void CreateDebugLines(UPoint& origin)
{
    // With origin.y at 20 the lines stand at 20, 34 and so on to 118, and origin.y ends at 132.
    // Slots are overwritten unchecked, so ResetDebugLines must come before a second call.
    for (ITxtOvly*& line : s_aDebugLines) {
        line
            = new ITxtOvly(origin, ":", g_nDefaultFont, DEBUG_LINE_PRIORITY, nullptr, 0, 0, DEBUG_LINE_WIDTH);
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->AddOverlay(line);
        line->Show(true);
        origin.y += DEBUG_LINE_SPACING;
    }
}

void ShowDebugLines(bool show)
{
    for (ITxtOvly* line : s_aDebugLines)
        if (line != nullptr)
            line->Show(show);
}

void DebugPrintf(int32_t line, const char* format, ...)
{
    if (line < 0 || line >= DEBUG_LINE_CNT || s_aDebugLines[line] == nullptr || format == nullptr)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    // Longer text is cut to fit and still ends in a zero.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    s_aDebugLines[line]->SetText(text);
}

const char* GetDebugLineText(int32_t line)
{
    if (line < 0 || line >= DEBUG_LINE_CNT || s_aDebugLines[line] == nullptr)
        return nullptr;
    return s_aDebugLines[line]->GetText();
}

void ResetDebugLines()
{
    // The lines are ours: the compositor only shows them, and each takes
    // itself off the compositor as it goes.
    for (ITxtOvly*& line : s_aDebugLines) {
        delete line;
        line = nullptr;
    }
}
