// The briefing and debriefing texts the scenario screens read into their
// lists: whatever a text file holds, the list is bounded and every line is
// terminated and fits the list's width.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/UStringList.h"
#include "support/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("briefingtext");
    {
        std::ofstream out(scratch.folder / "Briefing.txt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    UStringList lines;
    const int count = lines.LoadText(scratch.path, "Briefing.txt", 400, -1, true, true);
    FuzzCheck(count == lines.GetCount());
    FuzzCheck(count <= lines.GetCapacity());
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
        const char* line = lines.GetString(i);
        FuzzCheck(line != nullptr);
        total += std::strlen(line);
    }
    // Wrapping never makes text out of nothing.
    FuzzCheck(total <= size);
    return 0;
}
