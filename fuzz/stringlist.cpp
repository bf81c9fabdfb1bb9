// The string-list loaders over arbitrary text: line by line (lines cut at
// 127 characters, at most one list's capacity per call) and word-wrapped to a
// pixel width, as the dialogs and briefings load their texts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/UStringList.h"
#include "render/BEngine.h"
#include "support/FuzzBlock.h"

namespace {

// Characters of different widths, so that lines break at blanks and inside
// words.
class WidthEngine : public BEngine
{
public:
    int32_t GetTextWidth(const char* text, int32_t font) override
    {
        int32_t width = 0;
        for (const char* c = text; *c; ++c)
            width += 1 + ((static_cast<uint8_t>(*c) + font) & 7);
        return width;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("stringlist");
    static WidthEngine engine;
    const std::filesystem::path file = scratch.folder / "In.txt";
    if (!FuzzWriteFile(file, data, size))
        return 0;

    UStringList lines;
    const int count = lines.LoadFile(scratch.path, "In.txt", true);
    FuzzCheck(count == lines.GetCount() && count <= STRING_LIST_GROW);
    for (int i = 0; i < count; ++i)
        FuzzCheck(lines.GetString(i) != nullptr && std::strlen(lines.GetString(i)) <= 127);
    // A second load without clearing adds at most the grown capacity.
    const int capacity = lines.GetCapacity();
    FuzzCheck(lines.LoadFile(scratch.path, "In.txt", false) <= count + capacity);

    // The width and the paragraph mode come from the text's first byte.
    const uint8_t pick = size > 0 ? data[0] : 0;
    g_pEngine = &engine;
    UStringList wrapped;
    wrapped.LoadText(scratch.path, "In.txt", pick >> 1, 0, true, (pick & 1) != 0);
    for (int i = 0; i < wrapped.GetCount(); ++i)
        FuzzCheck(wrapped.GetString(i) != nullptr);
    wrapped.Sort(pick & 1);
    g_pEngine = nullptr;
    std::remove(file.c_str());
    return 0;
}
