// The message log's reader of saved log files: whatever the file holds, the
// lines come back at most 255 characters long and bounded in number, and the
// canned-text check takes any text as a format without reading past it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/PLog.h"
#include "engine/UStringList.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/msglog/MsgLogTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_bLogEnabled = false;
    UStringList lines;
    int32_t count = CMsgLog::ParseLogText(reinterpret_cast<const char*>(data), size, lines);
    if (count > MSG_LOG_FILE_LINES)
        __builtin_trap();
    for (int32_t i = 0; i < lines.GetCount(); ++i) {
        if (std::strlen(lines.GetString(i)) > size_t(MSG_LOG_LINE_LENGTH))
            __builtin_trap();
        FormatMatchesArguments(lines.GetString(i), CannedArguments(i));
    }
    // The lines as the layout's texts: every one that stays must take its
    // arguments.
    SetCannedTexts(lines);
    char text[CANNED_TEXT_LENGTH];
    for (int32_t n = 0; n < lines.GetCount() && n < 240; ++n) {
        if (!FormatMatchesArguments(CannedText(n), CannedArguments(n)))
            __builtin_trap();
        // Each text is formatted with arguments of the kinds the log gives
        // it (texts, then numbers), as the log itself does.
        const char* kinds = CannedArguments(n);
        if (kinds[0] == 's' && kinds[1] == 's')
            FormatCanned(text, sizeof text, n, "a", "b");
        else if (kinds[0] == 's')
            FormatCanned(text, sizeof text, n, "a", 1, 2);
        else
            FormatCanned(text, sizeof text, n, 1, 2);
    }
    ResetCannedTexts();
    return 0;
}
