// What the targets of the interface's files share: the program's home, the
// pointer table, the object registry and the clock, made once for the run;
// a null screen (an 800 x 600 engine that records nothing, and the
// compositor as the top handler) made for one input and taken down after
// it (with measured text when asked); and small one-colour images for layouts to name.
#pragma once

#include <cstdint>
#include <string>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "port/NullRender.h"
#include "render/BNullEngine.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"

// The home of the run and the globals the interface reads everywhere.
inline void FuzzInterfaceGlobals(const PPath& home)
{
    g_pathHome = home;
    g_pathCurrent = home;
    g_pPtrMgr = new TPtrMgr(4096);
    g_pObjectRegistry = new UObjectRegistry;
    g_pClock = new PClock;
}

// The null engine with characters of different widths (1 to 8 pixels), for
// the readers that wrap text to a control's width: the null device has no
// fonts, and every text would measure 0 there.
class FuzzMeasuringEngine : public BNullEngine
{
public:
    FuzzMeasuringEngine()
        : BNullEngine(800, 600, 32, false, port::NullRenderDefaultCaps())
    {
    }
    static int32_t CharWidth(char c, int32_t font) { return 1 + ((static_cast<uint8_t>(c) + font) & 7); }
    int32_t GetTextWidth(const char* text, int32_t font) override
    {
        int32_t width = 0;
        for (const char* c = text; *c; ++c)
            width += CharWidth(*c, font);
        return width;
    }
};

struct FuzzScreen
{
    explicit FuzzScreen(bool measuredText = false)
        : engine(measuredText ? new FuzzMeasuringEngine
                              : new BNullEngine(800, 600, 32, false, port::NullRenderDefaultCaps()))
    {
        engine->m_pDevice->SetRecording(false);
        g_pEngine = engine;
        g_pCmpsitr = new ICmpsitr;
        g_pTopHandler = g_pCmpsitr;
    }
    ~FuzzScreen()
    {
        delete g_pCmpsitr;
        g_pCmpsitr = nullptr;
        g_pTopHandler = nullptr;
        g_pFocusControl = nullptr;
        delete engine;
        g_pEngine = nullptr;
    }
    FuzzScreen(const FuzzScreen&) = delete;
    FuzzScreen& operator=(const FuzzScreen&) = delete;

    // One frame of the compositor: the background, then the foreground.
    void Draw()
    {
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        engine->EndFrame();
    }

    BNullEngine* engine;
};

// A 32-bit Targa image of w x h pixels of one colour.
inline std::string FuzzTarga(int w, int h)
{
    std::string t
        = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<char>(w), 0, static_cast<char>(h), 0, 32, 0x20 };
    for (int i = 0; i < w * h; ++i)
        t += std::string("\x40\x80\xC0\xFF", 4);
    return t;
}
