#pragma once

// A render engine that keeps what the chart's pieces draw: the textured
// rectangles with their colour and texture rectangle, and the primitives
// (triangle fans and line strips) with the colour they began with and their
// vertices, so a test reads a drawing as a list of shapes.
#include <cmath>
#include <string>
#include <vector>

#include "engine/UColor.h"
#include "engine/UPoint.h"
#include "engine/URect.h"
#include "render/BEngine.h"

namespace kvtest {

class ChartRecordingEngine : public BEngine
{
public:
    struct Rect
    {
        URect rect;
        UColor color;
        float u0, v0, u1, v1;
    };
    struct Prim
    {
        std::string kind; // "fan" or "strip"
        UColor color;
        std::vector<UPoint> points;
    };
    struct Text
    {
        std::string text;
        int32_t x, y;
    };

    ChartRecordingEngine()
        : BEngine(1024, 768, 32, false)
    {
    }

    void SetColor(const UColor* color) override
    {
        if (color != nullptr) {
            m_color = *color;
            if (m_bOpen && !prims.empty() && prims.back().points.empty())
                prims.back().color = *color;
        }
    }
    void BeginTriangleFan() override { Begin("fan"); }
    void BeginLineStrip() override { Begin("strip"); }
    void EndPrimitive() override { m_bOpen = false; }
    void AddVertex(const RVector3& point, float, float) override
    {
        Add(UPoint { (int32_t)std::lround(point.x), (int32_t)std::lround(point.y) });
    }
    void AddVertex(int32_t x, int32_t y, float, float) override { Add(UPoint { x, y }); }
    void AddVertex(const UPoint* point, float, float) override { Add(*point); }
    void DrawTexturedRect(const URect* rect, const UColor* color, BImage*, float leftU, float topV,
        float rightU, float bottomV, bool) override
    {
        rects.push_back(Rect { *rect, color != nullptr ? *color : UColor(), leftU, topV, rightU, bottomV });
    }
    void DrawTextAt(const char* text, int32_t x, int32_t y, UColor, int32_t, int32_t) override
    {
        texts.push_back(Text { text, x, y });
    }
    int32_t GetTextWidth(const char* text, int32_t) override { return 6 * (int32_t)std::string(text).size(); }
    int32_t GetFontHeight(int32_t) override { return 12; }

    int Count(const char* kind) const
    {
        int n = 0;
        for (const Prim& p : prims)
            n += p.kind == kind;
        return n;
    }
    void Clear()
    {
        rects.clear();
        prims.clear();
        texts.clear();
    }

    std::vector<Rect> rects;
    std::vector<Prim> prims;
    std::vector<Text> texts;

private:
    void Begin(const char* kind)
    {
        prims.push_back(Prim { kind, m_color, {} });
        m_bOpen = true;
    }
    void Add(const UPoint& p)
    {
        if (m_bOpen && !prims.empty())
            prims.back().points.push_back(p);
    }
    UColor m_color;
    bool m_bOpen = false;
};

} // namespace kvtest
