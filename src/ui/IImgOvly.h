#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "render/BImage.h"
#include "ui/IOverlay.h"

class UProfile;

// Image overlay flags.
constexpr uint32_t IMAGE_OVERLAY_FILTER = 0x0010;
constexpr uint32_t IMAGE_OVERLAY_ALPHA = 0x0040;
constexpr uint32_t IMAGE_OVERLAY_PIXEL_HIT = 0x0080;
constexpr uint32_t IMAGE_OVERLAY_ROT90 = 0x0100;
constexpr uint32_t IMAGE_OVERLAY_BLEND = 0x0200;
constexpr uint32_t IMAGE_OVERLAY_WRAP_U = 0x0400;
constexpr uint32_t IMAGE_OVERLAY_WRAP_V = 0x0800;

// Three-part image modes.
constexpr uint32_t TEXIMAGE_HORIZONTAL = 0x1;
constexpr uint32_t TEXIMAGE_SIDE_BY_SIDE = 0x4;
constexpr uint32_t TEXIMAGE_STACKED = 0x8;

// A textured rectangle cut from an image by a UV rectangle and tinted, with a
// rectangular or pixel-exact hit test.
class IImgOvly : public IOverlay
{
public:
    IImgOvly(const UPoint& pt, BImage* image, int32_t priority, bool transparent, const UColor* color,
        IControl* owner, float u0, float v0, float u1, float v1);
    IImgOvly(const URect& rect, BImage* image, int32_t priority, bool transparent, const UColor* color,
        IControl* owner, float u0, float v0, float u1, float v1);
    IImgOvly(const URect& rect, BImage* image, const URect& uvPixels, int32_t priority, bool transparent,
        const UColor* color, IControl* owner);
    ~IImgOvly() override;

    void Draw(const URect& clip) override;
    bool HitTest(const UPoint& pt) override;

    void SetImage(BImage* image);
    void SetImageState(BImage* image, float u0, float v0, float u1, float v1);
    void SetUV(const URect& pixels);
    void SetUVFloat(float u0, float v0, float u1, float v1);
    void GetUVPixels(URect& out) const;
    void FitSize();
    void SetPixelHitTest(bool on) { SetFlag(IMAGE_OVERLAY_PIXEL_HIT, on); }
    void SetColor(const UColor& color) { m_cColor = color; }
    BImage* GetImage() const { return m_spImage.Get(); }

    TPtr<BImage> m_spImage;
    UColor m_cColor;
    float m_fU0 = 0.0f, m_fV0 = 0.0f, m_fU1 = 1.0f, m_fV1 = 1.0f;
};

// A start cap, a stretched middle and an end cap cut from one image.
class ITexImage : public IOverlay
{
public:
    ITexImage(const URect& rect, BImage* image, int32_t priority, const URect& uvPixels, bool transparent,
        uint32_t mode, const UColor* color, IControl* owner);
    ~ITexImage() override;

    void Draw(const URect& clip) override;
    bool HitTest(const UPoint& pt) override;
    void SetUVRect(const URect& pixels);

    // The lengths of the start cap, the end cap and the middle drawn over a
    // span of pixels.
    void Pieces(int32_t span, int32_t* start, int32_t* end, int32_t* middle) const;

    struct UV
    {
        float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    };
    TPtr<BImage> m_spImage;
    UColor m_cColor;
    uint32_t m_nMode = 0;
    UV m_uvMiddle, m_uvStart, m_uvSpare1, m_uvEnd, m_uvSpare2;
    int32_t m_nStartLength = 0;
    int32_t m_nEndLength = 0;
};

// An image copied 1:1 (or a plain colour) as a screen or window background.
class IImageElement : public IOverlay
{
public:
    IImageElement(const URect& rect, const UColor& color, BImage* image, int32_t priority);
    ~IImageElement() override;

    void Draw(const URect& clip) override;
    void SetImage(BImage* image);

    UColor m_cColor;
    TPtr<BImage> m_spImage;
    URect m_rTarget = { 0, 0, 0, 0 };
};

// A textured quad turned about its centre: gauge needles and dials.
class IRotImage : public IOverlay
{
public:
    IRotImage(const UPoint& centre, BImage* image, float width, float height, const float rotation[3],
        int32_t priority, const UColor* color, IControl* owner, float u0, float v0, float u1, float v1);
    IRotImage(UProfile& profile, const char* section, int32_t priority);
    explicit IRotImage(const IRotImage& other);
    ~IRotImage() override;

    void Draw(const URect& clip) override;
    // Moves the point it turns about with its bounds (a window's layer
    // takes its overlays to the window's own coordinates).
    void Offset(const UPoint& delta) override;
    bool HitTest(const UPoint& pt) override;

    TPtr<BImage> m_spImage;
    UColor m_cColor;
    float m_fX0 = 0.0f, m_fY0 = 0.0f, m_fX1 = 0.0f, m_fY1 = 0.0f;
    float m_fU0 = 0.0f, m_fV0 = 0.0f, m_fU1 = 1.0f, m_fV1 = 1.0f;
    float m_fHitRadius2 = 0.0f;
    float m_fAngle = 0.0f;
    float m_afRotation[3] = { 0.0f, 0.0f, 0.0f };
    float m_afCentre[3] = { 0.0f, 0.0f, 0.0f };
};
