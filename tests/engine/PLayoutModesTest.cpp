#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PLayoutModes.h"

namespace {

std::string Text(const port::DesktopMode& mode)
{
    return std::to_string(mode.width) + "x" + std::to_string(mode.height) + "x" + std::to_string(mode.depth);
}

std::string Text(const std::vector<port::DesktopMode>& modes)
{
    std::string text;
    for (const port::DesktopMode& mode : modes)
        text += (text.empty() ? "" : " ") + Text(mode);
    return text;
}

} // namespace

TEST(LayoutModes, AnyModeShowsTheLargestLayoutSizeThatFitsInIt)
{
    struct Case
    {
        int32_t width, height;
        int32_t expectWidth, expectHeight;
    };
    const Case cases[] = {
        { 800, 600, 800, 600 },
        { 1024, 768, 1024, 768 },
        { 1280, 1024, 1024, 768 },
        { 1920, 1080, 1024, 768 },
        { 1000, 800, 800, 600 },
        // Too short for 1024 x 768, however wide.
        { 2560, 720, 800, 600 },
        // Smaller than every layout size, or no size at all: the smallest.
        { 640, 480, 800, 600 },
        { 0, 0, 800, 600 },
    };
    for (const Case& c : cases) {
        const PLayoutSize size = LayoutSizeFor(c.width, c.height);
        EXPECT_EQ(size.width, c.expectWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.expectHeight) << c.width << "x" << c.height;
        EXPECT_EQ(HasLayouts(c.width, c.height), c.width == c.expectWidth && c.height == c.expectHeight)
            << c.width << "x" << c.height;
    }
}

// The installation's mode table holds the sizes the game has screens for
// that the desktop can show, and picks the largest.
TEST(LayoutModes, TheModeTableOfEachDesktop)
{
    struct Case
    {
        const char* what;
        port::DesktopMode desktop;
        std::vector<port::DesktopMode> listed; // the display's own modes
        const char* table;
        const char* chosen;
    };
    const Case cases[] = {
        { "800 x 600", { 800, 600, 32 }, { { 800, 600, 32 } }, "800x600x32", "800x600x32" },
        { "1024 x 768", { 1024, 768, 32 }, { { 1024, 768, 32 } }, "800x600x32 1024x768x32", "1024x768x32" },
        { "1280 x 1024", { 1280, 1024, 32 }, { { 1280, 1024, 32 } }, "800x600x32 1024x768x32",
            "1024x768x32" },
        { "1920 x 1080", { 1920, 1080, 32 }, { { 640, 480, 32 }, { 1280, 720, 32 }, { 1920, 1080, 32 } },
            "800x600x32 1024x768x32", "1024x768x32" },
        { "a 16-bit desktop", { 1280, 1024, 16 }, {}, "800x600x16 1024x768x16", "1024x768x16" },
        // A full-screen mode at another depth large enough for a size adds it
        // at that depth; one too small for it does not.
        { "16-bit modes beside", { 1920, 1080, 32 }, { { 800, 600, 16 }, { 1920, 1080, 32 } },
            "800x600x16 800x600x32 1024x768x32", "1024x768x32" },
        { "a desktop smaller than any screen", { 640, 480, 32 }, {}, "800x600x32", "800x600x32" },
    };
    for (const Case& c : cases) {
        const PModeTable table = LayoutModeTable(&c.desktop, c.listed);
        EXPECT_EQ(Text(table.modes), c.table) << c.what;
        EXPECT_EQ(Text(table.chosen), c.chosen) << c.what;
    }
    const PModeTable headless = LayoutModeTable(nullptr, {});
    EXPECT_EQ(Text(headless.modes), "800x600x32 1024x768x32") << "no display";
    EXPECT_EQ(Text(headless.chosen), "1024x768x32") << "no display";
}
