// The tutorial's page files: whatever the file holds, its lines come back
// at most 128 characters long, and every geometry tag either gives its four
// numbers within the limit or is left out, without reading past the line.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/PLog.h"
#include "engine/UStringList.h"
#include "sim/station/CSlidingPanel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_bLogEnabled = false;
    UStringList lines;
    CTutorial::ReadPageLines(reinterpret_cast<const char*>(data), size, lines);
    for (int i = 0; i < lines.GetCount(); ++i) {
        const char* line = lines.GetString(i);
        if (std::strlen(line) > 128)
            __builtin_trap();
        for (const char* tag : { "<TEXT800", "<TEXT640", "<HILITE800", "<HILITE640" }) {
            if (std::strncmp(line, tag, std::strlen(tag)) != 0)
                continue;
            int32_t r[4] = { 0, 0, 0, 0 };
            if (CTutorial::ParseTag(line, std::strlen(tag), r))
                for (int32_t v : r)
                    if (v < -CTutorial::TAG_NUMBER_LIMIT || v > CTutorial::TAG_NUMBER_LIMIT)
                        __builtin_trap();
        }
    }
    return 0;
}
