#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "engine/URect.h"
#include "render/BImage.h"
#include "ui/IOverlay.h"

class UProfile;

constexpr int32_t DIVE_BUBBLE_MODE_BUBBLE = 0;
constexpr int32_t DIVE_BUBBLE_MODE_THERMOMETER = 1;
// Pieces a gauge is cut into at most: a column of 128 rows per piece, so
// this covers gauges far taller than any screen.
constexpr int32_t DIVE_BUBBLE_PIECES_MAX = 32;

// A drawn gauge without input: a bubble moving in a vial (the
// inclinometer, value -1 at the top to +1 at the bottom) or a column
// filling from the bottom (the depth thermometer, value 0 to 1). Its strip
// image holds columns 16 pixels wide and 128 rows high side by side: the
// full column of the thermometer from x = 0, the empty column and the
// bubble from x = 64.
class CDiveBubble : public IOverlay
{
public:
    // One textured rectangle: where in the image, where on the screen.
    struct Piece
    {
        URect source;
        URect dest;
    };

    CDiveBubble(UProfile& profile, const char* section, int32_t priority);
    ~CDiveBubble() override;

    void Draw(const URect& clip) override;

    // The pieces of the current value (clamped into the mode's range);
    // their number.
    int32_t GetPieces(Piece* out, int32_t max) const;

    bool HasImage() const { return static_cast<bool>(m_spImage); }
    void SetValue(float value) { m_fValue = value; }

    int32_t m_nMode = DIVE_BUBBLE_MODE_BUBBLE;
    TPtr<BImage> m_spImage;
    UColor m_cColor { 255, 255, 255, 255 };
    int32_t m_nBubbleHeight = 16;
    float m_fValue = 0.0f;

private:
    int32_t BubblePieces(Piece* out, int32_t max) const;
    int32_t ThermometerPieces(Piece* out, int32_t max) const;
};
