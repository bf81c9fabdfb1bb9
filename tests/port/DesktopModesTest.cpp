#include <gtest/gtest.h>

#include <vector>

#include "port/DesktopModes.h"

namespace {

std::vector<port::DesktopMode> Widths(std::initializer_list<int32_t> widths)
{
    std::vector<port::DesktopMode> modes;
    for (int32_t w : widths)
        modes.push_back(port::DesktopMode { w, 480, 32 });
    return modes;
}

std::vector<int32_t> WidthsOf(const std::vector<port::DesktopMode>& modes)
{
    std::vector<int32_t> widths;
    for (const port::DesktopMode& mode : modes)
        widths.push_back(mode.width);
    return widths;
}

} // namespace

TEST(DesktopModes, TooManyModesKeepTheLargestAndTheDesktopsOwn)
{
    struct Case
    {
        std::vector<port::DesktopMode> modes;
        int32_t current;
        size_t max;
        std::vector<int32_t> kept;
    };
    const Case cases[] = {
        { Widths({ 1, 2, 3 }), 1, 3, { 1, 2, 3 } },
        { Widths({ 1, 2, 3, 4, 5 }), 4, 3, { 3, 4, 5 } },
        // The desktop's mode would fall out: it takes the smallest kept one's place.
        { Widths({ 1, 2, 3, 4, 5 }), 1, 3, { 1, 4, 5 } },
        { Widths({ 1, 2, 3, 4, 5 }), 2, 3, { 2, 4, 5 } },
        // A desktop mode that was not in the list still ends up in it, in order.
        { Widths({ 1, 2, 3, 4, 6 }), 5, 3, { 4, 5, 6 } },
    };
    for (const Case& c : cases) {
        std::vector<port::DesktopMode> modes = c.modes;
        port::LimitDesktopModes(modes, port::DesktopMode { c.current, 480, 32 }, c.max);
        EXPECT_EQ(WidthsOf(modes), c.kept) << "desktop " << c.current;
    }
}
