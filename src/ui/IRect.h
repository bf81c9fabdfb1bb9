/*
 * Coloured overlay shapes that need no image. A rectangle keeps its colours and, for a gradient, a
 * vertex list that follows its bounds; the strip overlay holds a set of equally long vertex lists
 * that SetLine fills one index at a time. Both own their vertex lists and delete them on
 * destruction.
 */
#pragma once

#include <cstdint>

#include "engine/UColor.h"
#include "ui/IOverlay.h"

class BVertexList;

// Rectangle flags.
constexpr uint32_t RECT_FILLED = 0x0008;
constexpr uint32_t RECT_OUTLINE = 0x0040;
// Draw tests this bit for the filling, not RECT_FILLED; the constructor with a single colour sets
// both.
constexpr uint32_t RECT_FILL = 0x0080;
constexpr uint32_t RECT_GRADIENT = 0x0100;

// Gradient kinds.
constexpr int32_t GRADIENT_NONE = 0;
constexpr int32_t GRADIENT_CENTER = 1;
// The direction names the side that gets m_cGradient: down means the fill colour at the top and
// the gradient colour at the bottom.
constexpr int32_t GRADIENT_DOWN = 2;
constexpr int32_t GRADIENT_UP = 3;
constexpr int32_t GRADIENT_LEFT = 4;
constexpr int32_t GRADIENT_RIGHT = 5;

// A filled rectangle, a one-pixel outline or a colour gradient.
class IRect : public IOverlay
{
public:
    IRect(const URect& rect, const UColor& color, int32_t priority, bool outlineOnly, IControl* owner);
    IRect(const URect& rect, const UColor& fill, const UColor& outline, int32_t priority, IControl* owner);
    IRect(const URect& rect, const UColor& fill, const UColor& outline, const UColor& centre,
        int32_t priority, bool outline_, IControl* owner);
    IRect(const URect& rect, int32_t kind, const UColor& fill, const UColor& outline, const UColor& gradient,
        int32_t priority, bool outline_, IControl* owner);
    ~IRect() override;

    void Draw(const URect& clip) override;
    void SetHilite(bool hilited) override;
    void MoveTo(const UPoint& pt) override;
    void Resize(int32_t width, int32_t height) override;

    BVertexList* GetVertexList() const { return m_pVertexList; }

    int32_t m_nGradient = GRADIENT_NONE;
    UColor m_cGradient;
    UColor m_cFill;
    UColor m_cOutline;
    // Owned, and null unless a gradient was built.
    BVertexList* m_pVertexList = nullptr;

private:
    void BuildVertices();
};

// Triangle strips of coloured points in layer coordinates.
class ILineStrip : public IOverlay
{
public:
    ILineStrip(const UColor& color, int32_t priority);
    ~ILineStrip() override;

    void Draw(const URect& clip) override;
    virtual void SetFlag40(bool on); // 12
    virtual void SetFlag80(bool on); // 13

    // points: three floats (x, y, z) per point; colors: one per point or null.
    void SetLine(
        int32_t index, const float* points, const UColor* colors, int32_t stripCount, int32_t pointsPerStrip);

    UColor m_cColor;
    UColor m_cColor2;
    int32_t m_nPointsPerStrip = 0;
    int32_t m_nStripCount = 0;
    // Owned array of m_nStripCount owned lists; users check each entry for null.
    BVertexList** m_apStrips = nullptr;

private:
    void DeleteStrips();
};
