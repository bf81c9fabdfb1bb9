#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "port/NullRender.h"
#include "port/PortTime.h"
#include "render/BNullEngine.h"
#include "support/RenderTestSupport.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IHandler.h"
#include "ui/ITxtOvly.h"

namespace kvtest {

// Rectangles and points as the tests compare them: "l,t,r,b" and "x,y".
inline std::string RectText(const URect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + ","
        + std::to_string(r.bottom);
}

inline std::string PointText(const UPoint& p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// The null engine with the 2D drawing calls written down as text, so tests
// see where things were drawn: "rect l,t,r,b #color uv u0,v0,u1,v1 [rot]",
// "text x,y 'text' #color", "vertex x,y", "begin strip|list|fan", "end",
// "viewport l,t,r,b", "blend on|off", "blit l,t,r,b from l,t,r,b", "world",
// "push", "pop".
class RecordingEngine : public BNullEngine
{
public:
    RecordingEngine(int32_t width, int32_t height)
        : BNullEngine(width, height, 32, false, port::NullRenderDefaultCaps())
    {
    }
    void DrawTexturedRect(const URect* rect, const UColor* color, BImage* image, float u0, float v0, float u1,
        float v1, bool rotate) override
    {
        char line[160];
        std::snprintf(line, sizeof(line), "rect %d,%d,%d,%d #%08x uv %g,%g,%g,%g%s%s", rect->left, rect->top,
            rect->right, rect->bottom, color != nullptr ? color->GetValue() : 0u, u0, v0, u1, v1,
            rotate ? " rot" : "", image == nullptr ? " plain" : "");
        m_aLog.push_back(line);
        BNullEngine::DrawTexturedRect(rect, color, image, u0, v0, u1, v1, rotate);
    }
    void DrawText(const char* text, const UPoint& point, UColor color, int32_t font) override
    {
        char line[400];
        std::snprintf(line, sizeof(line), "text %d,%d '%s' #%08x", point.x, point.y, text, color.GetValue());
        m_aLog.push_back(line);
        BNullEngine::DrawText(text, point, color, font);
    }
    void AddVertex(int32_t x, int32_t y, float u, float v) override
    {
        m_aLog.push_back("vertex " + std::to_string(x) + "," + std::to_string(y));
        BNullEngine::AddVertex(x, y, u, v);
    }
    void BeginLineStrip() override
    {
        m_aLog.push_back("begin strip");
        BNullEngine::BeginLineStrip();
    }
    void BeginLineList() override
    {
        m_aLog.push_back("begin list");
        BNullEngine::BeginLineList();
    }
    void BeginTriangleFan() override
    {
        m_aLog.push_back("begin fan");
        BNullEngine::BeginTriangleFan();
    }
    void EndPrimitive() override
    {
        m_aLog.push_back("end");
        BNullEngine::EndPrimitive();
    }
    void SetColor(const UColor* color) override
    {
        char line[32];
        std::snprintf(line, sizeof(line), "color #%08x", color != nullptr ? color->GetValue() : 0u);
        m_aLog.push_back(line);
        BNullEngine::SetColor(color);
    }
    void SetViewport2D(const URect& rect) override
    {
        char line[80];
        std::snprintf(
            line, sizeof(line), "viewport %d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
        m_aLog.push_back(line);
        BNullEngine::SetViewport2D(rect);
    }
    void SetAlphaBlendEnable(bool on) override
    {
        m_aLog.push_back(on ? "blend on" : "blend off");
        BNullEngine::SetAlphaBlendEnable(on);
    }
    void SetWorldTransform(const RMatrix3& rotation, const RVector3& position) override
    {
        char line[120];
        std::snprintf(line, sizeof(line), "world %g,%g at %g,%g", rotation.m[0][0], rotation.m[0][1],
            position.x, position.y);
        m_aLog.push_back(line);
        BNullEngine::SetWorldTransform(rotation, position);
    }
    void RenderImage(BImage* image, URect* source, URect* dest, uint32_t value, float factor) override
    {
        char line[120];
        std::snprintf(line, sizeof(line), "blit %d,%d,%d,%d from %d,%d,%d,%d", dest->left, dest->top,
            dest->right, dest->bottom, source->left, source->top, source->right, source->bottom);
        m_aLog.push_back(line);
        BNullEngine::RenderImage(image, source, dest, value, factor);
    }

    // The lines that start with the prefix.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_aLog)
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }

    std::vector<std::string> m_aLog;
};

// The interface on the null device for one test: an 800 x 600 engine with a
// font whose every glyph is 8 pixels wide and 10 high (the standard font),
// a clock the test sets, and the compositor at the bottom of the stack.
class UiScene
{
public:
    static constexpr int32_t GLYPH_WIDTH = 8;
    static constexpr int32_t FONT_HEIGHT = 10;

    explicit UiScene(int32_t width = 800, int32_t height = 600)
        : m_engine(new RecordingEngine(width, height))
    {
        g_pEngine = m_engine;
        BD3DFont& font = m_engine->m_FontTable.m_aFonts[0];
        font.spSurface = MakeImage(16, 16, PIXFMT_A8R8G8B8);
        font.bTexture = true;
        font.height = FONT_HEIGHT;
        font.space = GLYPH_WIDTH;
        font.separation = 0;
        for (int32_t& w : font.glyphWidth)
            w = GLYPH_WIDTH;
        m_nSavedFont = g_nStdFont;
        g_nStdFont = 0;
        g_pClock = &m_clock;
        SetTime(1000);
        g_pFocusControl = nullptr;
        g_pCmpsitr = new ICmpsitr;
        g_pTopHandler = g_pCmpsitr;
    }
    ~UiScene()
    {
        ICmpsitr::RemoveCursor(true);
        ICmpsitr::SelectCursorSet(nullptr);
        delete g_pCmpsitr;
        g_pCmpsitr = nullptr;
        g_pTopHandler = nullptr;
        g_pFocusControl = nullptr;
        g_pClock = nullptr;
        g_nStdFont = m_nSavedFont;
        delete m_engine;
        g_pEngine = nullptr;
    }
    UiScene(const UiScene&) = delete;
    UiScene& operator=(const UiScene&) = delete;

    // The clock reads ms from now on (give or take the time the test runs).
    void SetTime(uint32_t ms) { m_clock.m_uStartTick = port::GetTickCount() - ms; }
    port::NullRender& Device() { return *m_engine->m_pDevice; }
    RecordingEngine& Engine() { return *m_engine; }
    std::vector<std::string>& Log() { return m_engine->m_aLog; }
    std::vector<std::string> Lines(const std::string& prefix) const { return m_engine->Lines(prefix); }

    // The recorded calls of one name, in order.
    std::vector<port::NullRenderCall> Calls(const char* op)
    {
        std::vector<port::NullRenderCall> out;
        for (const port::NullRenderCall& call : Device().GetCalls())
            if (call.op == op)
                out.push_back(call);
        return out;
    }

    RenderScope m_render;
    PClock m_clock;
    RecordingEngine* m_engine;
    int32_t m_nSavedFont = -1;
};

} // namespace kvtest
