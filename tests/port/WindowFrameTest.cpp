#include <gtest/gtest.h>

#include "port/Window.h"

// Where the game's frame shows in a window of another size, and how the
// pointer's place in the window maps to the frame's pixels and back.
TEST(WindowFrame, TheFrameFillsTheWindowsShorterSideCentredBetweenBars)
{
    struct Case
    {
        int32_t frameW, frameH, areaW, areaH;
        port::FrameRect shown;
    };
    const Case cases[] = {
        { 1024, 768, 1024, 768, { 0, 0, 1024, 768 } },
        { 1024, 768, 1920, 1080, { 240, 0, 1440, 1080 } },
        { 1024, 768, 1280, 1024, { 0, 32, 1280, 960 } },
        { 800, 600, 640, 480, { 0, 0, 640, 480 } },
        { 800, 600, 2560, 1440, { 320, 0, 1920, 1440 } },
        { 1024, 768, 2048, 1536, { 0, 0, 2048, 1536 } },
        // Nothing to show, or nowhere to show it.
        { 0, 0, 1920, 1080, { 0, 0, 0, 0 } },
        { 1024, 768, 0, 0, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        const port::FrameRect r = port::FitFrame(c.frameW, c.frameH, c.areaW, c.areaH);
        EXPECT_EQ(r.x, c.shown.x) << c.areaW << "x" << c.areaH;
        EXPECT_EQ(r.y, c.shown.y) << c.areaW << "x" << c.areaH;
        EXPECT_EQ(r.width, c.shown.width) << c.areaW << "x" << c.areaH;
        EXPECT_EQ(r.height, c.shown.height) << c.areaW << "x" << c.areaH;
    }
}

TEST(WindowFrame, PointsMapToThePixelUnderThemAndBarsToTheFramesEdge)
{
    const port::FrameRect shown = port::FitFrame(1024, 768, 1920, 1080); // 240, 0, 1440 x 1080
    struct Case
    {
        int32_t x, y;
        int32_t frameX, frameY;
    };
    const Case cases[] = {
        { 240, 0, 0, 0 },
        { 1679, 1079, 1023, 767 },
        { 960, 540, 512, 384 },
        // Over the bars the pointer stays at the frame's edge.
        { 10, 500, 0, 355 },
        { 1900, -20, 1023, 0 },
        { 1700, 2000, 1023, 767 },
    };
    for (const Case& c : cases) {
        int32_t x = c.x, y = c.y;
        port::AreaToFrame(shown, 1024, 768, &x, &y);
        EXPECT_EQ(x, c.frameX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.frameY) << c.x << "," << c.y;
    }
}

// A click placed on a frame pixel (as a test or a warped pointer does) comes
// back to that pixel at every scale the game shows its frames at.
TEST(WindowFrame, EveryFramePixelComesBackFromTheWindowPointShownForIt)
{
    struct Case
    {
        int32_t frameW, frameH, areaW, areaH;
    };
    const Case cases[] = {
        { 1024, 768, 1024, 768 },
        { 1024, 768, 1920, 1080 },
        { 1024, 768, 1280, 1024 },
        { 800, 600, 1280, 1024 },
        { 800, 600, 2560, 1440 },
    };
    for (const Case& c : cases) {
        const port::FrameRect shown = port::FitFrame(c.frameW, c.frameH, c.areaW, c.areaH);
        int32_t wrong = 0;
        for (int32_t f = 0; f < c.frameW; ++f) {
            int32_t x = f, y = f % c.frameH;
            port::FrameToArea(shown, c.frameW, c.frameH, &x, &y);
            EXPECT_GE(x, shown.x);
            EXPECT_LT(x, shown.x + shown.width);
            port::AreaToFrame(shown, c.frameW, c.frameH, &x, &y);
            wrong += x != f || y != f % c.frameH;
        }
        EXPECT_EQ(wrong, 0) << c.frameW << " in " << c.areaW << "x" << c.areaH;
    }
}
