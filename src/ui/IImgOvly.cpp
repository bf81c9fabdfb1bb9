/*
 * Four kinds of picture overlay are drawn and hit-tested here: a tinted cut of an image, a strip
 * with two caps and a middle, a background, and a quad turned about a point. The first, second and
 * fourth keep their source area as UV fractions of the image size, so their constructors set the
 * image before converting pixel rectangles. Draw turns those fractions into engine calls, while
 * the HitTest methods use the bounds and, where asked, turn the fractions back into texels and
 * read the picture. IRotImage keeps its pivot apart from its bounds, and the two have to move
 * together.
 */
#include "ui/IImgOvly.h"
#include "ui/ILayoutValues.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/RMatrix3.h"
#include "engine/RVector3.h"
#include "engine/UProfile.h"
#include "render/BEngine.h"
#include "ui/IButton.h"
#include "ui/IControl.h"

namespace {

const UColor c_white(255, 255, 255, 255);

// The texel of an image at (x, y) when it lies inside the image and inside
// the columns and rows [x0, x1) x [y0, y1); false outside.
bool ReadTexel(
    BImage* image, int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1, UColor* out)
{
    // The ends are sorted first, so a mirrored range works too: x0 = 64 and x1 = 32 accept columns
    // 32 to 63. The lower limit is also raised to 0 to keep the read inside the image.
    if (x < std::max(0, std::min(x0, x1)) || y < std::max(0, std::min(y0, y1)))
        return false;
    if (x >= std::min<int32_t>(image->m_nWidth, std::max(x0, x1))
        || y >= std::min<int32_t>(image->m_nHeight, std::max(y0, y1)))
        return false;
    image->GetPixel(x, y, out);
    return true;
}

// An overlay without an owner counts as not hidden, so it can still be hit.
bool OwnerHidden(const IControl* owner)
{
    return owner != nullptr && !owner->IsShown();
}

} // namespace

// ---- IImgOvly

IImgOvly::IImgOvly(const UPoint& pt, BImage* image, int32_t priority, bool transparent, const UColor* color,
    IControl* owner, float u0, float v0, float u1, float v1)
    : IOverlay(pt, 0, 0, priority, owner)
    , m_cColor(color != nullptr ? *color : c_white)
    , m_fU0(u0)
    , m_fV0(v0)
    , m_fU1(u1)
    , m_fV1(v1)
{
    // The base starts with a size of 0 x 0. FitSize takes the real size from the image and the
    // UVs, so it has to come after the image is set.
    m_spImage = image;
    if (transparent)
        m_nFlags |= IMAGE_OVERLAY_ALPHA | IMAGE_OVERLAY_PIXEL_HIT;
    FitSize();
}

// The given rectangle fixes the size on screen, and the UV area is stretched to fill it; FitSize
// is not called here.
IImgOvly::IImgOvly(const URect& rect, BImage* image, int32_t priority, bool transparent, const UColor* color,
    IControl* owner, float u0, float v0, float u1, float v1)
    : IOverlay(rect, priority, owner, true)
    , m_cColor(color != nullptr ? *color : c_white)
    , m_fU0(u0)
    , m_fV0(v0)
    , m_fU1(u1)
    , m_fV1(v1)
{
    m_spImage = image;
    if (transparent)
        m_nFlags |= IMAGE_OVERLAY_ALPHA | IMAGE_OVERLAY_PIXEL_HIT;
}

IImgOvly::IImgOvly(const URect& rect, BImage* image, const URect& uvPixels, int32_t priority,
    bool transparent, const UColor* color, IControl* owner)
    : IOverlay(rect, priority, owner, true)
    , m_cColor(color != nullptr ? *color : c_white)
{
    m_spImage = image;
    if (transparent)
        m_nFlags |= IMAGE_OVERLAY_ALPHA | IMAGE_OVERLAY_PIXEL_HIT;
    // SetUV divides by the image size and so needs m_spImage set already. With a null image it
    // returns early and the UVs keep their defaults, the whole image from 0 to 1.
    SetUV(uvPixels);
}

IImgOvly::~IImgOvly()
{
    m_spImage.Release();
}

// The overlay becomes as large as its source area in texels: U from 0.25 to 0.75 of an image 128
// wide gives a width of 64. Without an image the size stays as it was.
void IImgOvly::FitSize()
{
    if (!m_spImage)
        return;
    Resize(static_cast<int32_t>(std::floor((m_fU1 - m_fU0) * m_spImage->m_nWidth)),
        static_cast<int32_t>(std::floor((m_fV1 - m_fV0) * m_spImage->m_nHeight)));
}

// A visible overlay is hidden for the swap and shown again afterwards, while a hidden one stays
// hidden. The UVs are kept as fractions, so on an image of another size they cover a different
// number of texels.
void IImgOvly::SetImage(BImage* image)
{
    const bool visible = IsVisible();
    if (visible)
        Show(false);
    m_spImage = image;
    if (visible)
        Show(true);
}

// Image and UVs change inside a single hide and show, so the overlay is never shown with the new
// image and the old cut. When the image is the same, only the UVs are replaced.
void IImgOvly::SetImageState(BImage* image, float u0, float v0, float u1, float v1)
{
    const bool visible = IsVisible();
    if (visible)
        Show(false);
    if (image != m_spImage.Get())
        m_spImage = image;
    SetUVFloat(u0, v0, u1, v1);
    if (visible)
        Show(true);
}

void IImgOvly::SetUV(const URect& pixels)
{
    // Checked before the divisions below; the old UVs stay in force when there is no size to
    // divide by.
    if (!m_spImage || m_spImage->m_nWidth == 0 || m_spImage->m_nHeight == 0)
        return;
    const float w = static_cast<float>(std::abs(m_spImage->m_nWidth));
    const float h = static_cast<float>(std::abs(m_spImage->m_nHeight));
    // For an image 128 wide, left 32 and right 64 become 0.25 and 0.5.
    SetUVFloat(pixels.left / w, pixels.top / h, pixels.right / w, pixels.bottom / h);
}

void IImgOvly::SetUVFloat(float u0, float v0, float u1, float v1)
{
    m_fU0 = u0;
    m_fV0 = v0;
    m_fU1 = u1;
    m_fV1 = v1;
}

void IImgOvly::GetUVPixels(URect& out) const
{
    const float w = m_spImage ? static_cast<float>(std::abs(m_spImage->m_nWidth)) : 0.0f;
    const float h = m_spImage ? static_cast<float>(std::abs(m_spImage->m_nHeight)) : 0.0f;
    // Rounding undoes the small error of the division in SetUV; truncating could turn a stored 10
    // into 9. Without an image the result is an empty rectangle at 0.
    out.Set(static_cast<int32_t>(std::lround(m_fU0 * w)), static_cast<int32_t>(std::lround(m_fV0 * h)),
        static_cast<int32_t>(std::lround(m_fU1 * w)), static_cast<int32_t>(std::lround(m_fV1 * h)));
}

void IImgOvly::Draw(const URect& clip)
{
    (void)clip;
    if (!m_spImage || g_pEngine == nullptr)
        return;
    // A translucent tint needs blending even when the picture itself has no alpha, so either one
    // switches it on.
    const bool blend
        = m_cColor.GetAlpha() < 255 || (m_nFlags & (IMAGE_OVERLAY_ALPHA | IMAGE_OVERLAY_BLEND)) != 0;
    g_pEngine->SetAlphaBlendEnable(blend);
    const bool wrapU = (m_nFlags & IMAGE_OVERLAY_WRAP_U) != 0;
    const bool wrapV = (m_nFlags & IMAGE_OVERLAY_WRAP_V) != 0;
    // Clamping is the usual state and each wrap flag lifts it for its own axis, letting UVs
    // outside 0 to 1 repeat the image.
    g_pEngine->SetClampU(!wrapU, 0);
    g_pEngine->SetClampV(!wrapV, 0);
    const bool linear = (m_nFlags & IMAGE_OVERLAY_FILTER) != 0;
    g_pEngine->SetMinFilter(linear, 0);
    g_pEngine->SetMagFilter(linear, 0);
    g_pEngine->DrawTexturedRect(&m_rBounds, &m_cColor, m_spImage.Get(), m_fU0, m_fV0, m_fU1, m_fV1,
        (m_nFlags & IMAGE_OVERLAY_ROT90) != 0);
    // Engine states outlast this call. Filtering goes off and clamping back on, so that the next
    // picture drawn does not inherit them.
    if (linear) {
        g_pEngine->SetMinFilter(false, 0);
        g_pEngine->SetMagFilter(false, 0);
    }
    if (wrapU)
        g_pEngine->SetClampU(true, 0);
    if (wrapV)
        g_pEngine->SetClampV(true, 0);
}

bool IImgOvly::HitTest(const UPoint& pt)
{
    if (OwnerHidden(m_pOwner) || !m_spImage || !m_rBounds.Contains(pt))
        return false;
    // Without the pixel flag the whole rectangle counts as a hit, and the image is not read.
    if (!(m_nFlags & IMAGE_OVERLAY_PIXEL_HIT))
        return true;
    BImage* image = m_spImage.Get();
    const int32_t x0 = static_cast<int32_t>(image->m_nWidth * m_fU0);
    const int32_t y0 = static_cast<int32_t>(image->m_nHeight * m_fV0);
    const int32_t x1 = static_cast<int32_t>(image->m_nWidth * m_fU1);
    const int32_t y1 = static_cast<int32_t>(image->m_nHeight * m_fV1);
    UColor texel;
    // The point's offset from the bounds is added to the source corner, one texel to a pixel: with
    // bounds starting at 100, x0 = 32 and pt.x = 110, column 42 is read.
    if (!ReadTexel(image, x0 - m_rBounds.left + pt.x, y0 - m_rBounds.top + pt.y, x0, y0, x1, y1, &texel))
        return false;
    // With the alpha flag a texel is solid from alpha 16 up. Without it near-black counts as a
    // hole: (5, 5, 5) sums to 15 and misses, (6, 5, 5) sums to 16 and hits.
    if (m_nFlags & IMAGE_OVERLAY_ALPHA)
        return texel.GetAlpha() >= 16;
    return texel.GetRed() + texel.GetGreen() + texel.GetBlue() >= 16;
}

// ---- ITexImage

ITexImage::ITexImage(const URect& rect, BImage* image, int32_t priority, const URect& uvPixels,
    bool transparent, uint32_t mode, const UColor* color, IControl* owner)
    : IOverlay(rect, priority, owner, true)
    , m_cColor(color != nullptr ? *color : c_white)
    , m_nMode(mode)
{
    m_spImage = image;
    if (transparent)
        m_nFlags |= IMAGE_OVERLAY_ALPHA | IMAGE_OVERLAY_PIXEL_HIT;
    // Must follow both the mode and the image: the mode decides how the rectangle is split, and
    // the image size turns the parts into UVs.
    SetUVRect(uvPixels);
}

ITexImage::~ITexImage()
{
    m_spImage.Release();
}

// Splits one pixel rectangle into two caps and a middle. Side by side, the caps are the left and
// right of the upper half and the middle is the whole lower half. Stacked, the caps are the top
// and bottom of the left half and the middle is the whole right half. A 64 x 32 rectangle gives
// caps 32 long in the first case and 16 long in the second.
void ITexImage::SetUVRect(const URect& p)
{
    const int32_t w = p.right - p.left, h = p.bottom - p.top;
    URect start, end, middle;
    start.Set(p.left, p.top, p.left + w / 2, p.top + h / 2);
    if (!(m_nMode & TEXIMAGE_STACKED)) {
        // Measured back from the right edge, so an odd width leaves its centre column out of both
        // caps: width 5 gives columns 0 to 1 and 3 to 4.
        end.Set(p.right - w / 2, p.top, p.right, p.top + h / 2);
        middle.Set(p.left, p.top + h / 2, p.right, p.bottom);
        m_nStartLength = m_nEndLength = w / 2;
    } else {
        end.Set(p.left, p.bottom - h / 2, p.left + w / 2, p.bottom);
        middle.Set(p.left + w / 2, p.top, p.right, p.bottom);
        m_nStartLength = m_nEndLength = h / 2;
    }
    // A size of 1 stands in when there is no image or its size is not positive, which keeps the
    // divisions below defined.
    const float iw = m_spImage && m_spImage->m_nWidth > 0 ? static_cast<float>(m_spImage->m_nWidth) : 1.0f;
    const float ih = m_spImage && m_spImage->m_nHeight > 0 ? static_cast<float>(m_spImage->m_nHeight) : 1.0f;
    auto store = [&](UV& uv, const URect& r) {
        uv.u0 = r.left / iw;
        uv.v0 = r.top / ih;
        uv.u1 = r.right / iw;
        uv.v1 = r.bottom / ih;
    };
    store(m_uvStart, start);
    store(m_uvEnd, end);
    store(m_uvMiddle, middle);
}

void ITexImage::Pieces(int32_t span, int32_t* start, int32_t* end, int32_t* middle) const
{
    const int32_t c1 = m_nStartLength, c2 = m_nEndLength;
    // The three lengths add up to the span for any span. With caps of 32, a span of 100 gives 32,
    // 32 and a middle of 36; a span of 41 gives 20, 21 and no middle, the odd pixel going to the
    // end cap.
    if (span >= c1 + c2) {
        *start = c1;
        *end = c2;
        *middle = span - c1 - c2;
    } else {
        *start = span / 2;
        *end = span - *start;
        *middle = 0;
    }
}

void ITexImage::Draw(const URect& clip)
{
    (void)clip;
    if (!m_spImage || g_pEngine == nullptr)
        return;
    g_pEngine->SetAlphaBlendEnable(m_cColor.GetAlpha() < 255 || (m_nFlags & IMAGE_OVERLAY_ALPHA) != 0);
    const bool horizontal = (m_nMode & TEXIMAGE_HORIZONTAL) != 0;
    // SetUVRect splits by TEXIMAGE_STACKED, while the cap shortening here goes by
    // TEXIMAGE_SIDE_BY_SIDE. A mode needs exactly one of the two for cap lengths and UVs to run
    // along the same axis.
    const bool alongU = (m_nMode & TEXIMAGE_SIDE_BY_SIDE) != 0;
    // The picture gets a quarter turn when its caps are laid out along one axis and the strip is
    // drawn along the other: stacked art on a horizontal strip, or side-by-side art on a vertical
    // one.
    const bool rotate = horizontal ? (m_nMode & TEXIMAGE_STACKED) != 0 : alongU;
    const int32_t lo = horizontal ? m_rBounds.left : m_rBounds.top;
    const int32_t hi = horizontal ? m_rBounds.right : m_rBounds.bottom;
    int32_t startLen, endLen, middleLen;
    Pieces(hi - lo, &startLen, &endLen, &middleLen);
    UV start = m_uvStart, end = m_uvEnd, middle = m_uvMiddle;
    // On a short strip the caps are cropped rather than squeezed, and each keeps its outer edge. A
    // start cap drawn 20 long out of 32 shows its first 20 texels, an end cap its last 20. When
    // the span equals both caps exactly, the ratio is 1 and nothing changes.
    if (middleLen == 0) {
        // Caps shortened along their length axis.
        if (alongU) {
            if (m_nStartLength > 0)
                start.u1 = start.u0 + (start.u1 - start.u0) * startLen / m_nStartLength;
            if (m_nEndLength > 0)
                end.u0 = end.u1 - (end.u1 - end.u0) * endLen / m_nEndLength;
        } else {
            if (m_nStartLength > 0)
                start.v1 = start.v0 + (start.v1 - start.v0) * startLen / m_nStartLength;
            if (m_nEndLength > 0)
                end.v0 = end.v1 - (end.v1 - end.v0) * endLen / m_nEndLength;
        }
    }
    // Covers a to b along the strip and the full bounds across it.
    auto piece = [&](int32_t a, int32_t b) {
        URect r = m_rBounds;
        if (horizontal) {
            r.left = a;
            r.right = b;
        } else {
            r.top = a;
            r.bottom = b;
        }
        return r;
    };
    URect rs = piece(lo, lo + startLen);
    g_pEngine->DrawTexturedRect(
        &rs, &m_cColor, m_spImage.Get(), start.u0, start.v0, start.u1, start.v1, rotate);
    URect re = piece(hi - endLen, hi);
    g_pEngine->DrawTexturedRect(&re, &m_cColor, m_spImage.Get(), end.u0, end.v0, end.u1, end.v1, rotate);
    if (middleLen >= 1) {
        // The middle takes at most one texel per pixel of its length. With 64 texels in the
        // source, a middle of 36 shows the first 36 unscaled, while a middle of 100 stretches all
        // 64.
        if (alongU) {
            const float limit = middle.u0 + static_cast<float>(middleLen) / m_spImage->m_nWidth;
            middle.u1 = std::min(middle.u1, limit);
        } else {
            const float limit = middle.v0 + static_cast<float>(middleLen) / m_spImage->m_nHeight;
            middle.v1 = std::min(middle.v1, limit);
        }
        URect rm = piece(lo + startLen, hi - endLen);
        g_pEngine->DrawTexturedRect(
            &rm, &m_cColor, m_spImage.Get(), middle.u0, middle.v0, middle.u1, middle.v1, rotate);
    }
}

bool ITexImage::HitTest(const UPoint& pt)
{
    if (OwnerHidden(m_pOwner) || !m_spImage || !m_rBounds.Contains(pt))
        return false;
    // The texel test needs both flags; with either one missing, any point in the bounds is a hit.
    if ((m_nFlags & (IMAGE_OVERLAY_ALPHA | IMAGE_OVERLAY_PIXEL_HIT))
        != (IMAGE_OVERLAY_ALPHA | IMAGE_OVERLAY_PIXEL_HIT))
        return true;
    BImage* image = m_spImage.Get();
    const int32_t iw = image->m_nWidth, ih = image->m_nHeight;
    int32_t startLen, endLen, middleLen;
    Pieces(m_rBounds.Width(), &startLen, &endLen, &middleLen);
    const int32_t px = pt.x - m_rBounds.left, py = pt.y - m_rBounds.top;
    // The piece under the point supplies the source area, and ox is the distance from that piece's
    // own start, so each piece is read from its own corner of the image.
    const UV* uv = &m_uvMiddle;
    int32_t ox = px - startLen;
    if (px < startLen) {
        uv = &m_uvStart;
        ox = px;
    } else if (px > m_rBounds.right - endLen - m_rBounds.left) {
        uv = &m_uvEnd;
        ox = px - (m_rBounds.right - endLen - m_rBounds.left);
    }
    const int32_t x0 = static_cast<int32_t>(uv->u0 * iw), y0 = static_cast<int32_t>(uv->v0 * ih);
    const int32_t x1 = static_cast<int32_t>(uv->u1 * iw), y1 = static_cast<int32_t>(uv->v1 * ih);
    UColor texel;
    if (!ReadTexel(image, x0 + ox, y0 + py, x0, y0, x1, y1, &texel))
        return false;
    // Alpha 9 is enough here, a lower bar than the 16 in IImgOvly::HitTest.
    return texel.GetAlpha() >= 9;
}

// ---- IImageElement

IImageElement::IImageElement(const URect& rect, const UColor& color, BImage* image, int32_t priority)
    : IOverlay(rect, priority, nullptr, true)
    , m_cColor(color)
{
    m_spImage = image;
    m_nFlags |= 0x0008;
}

IImageElement::~IImageElement()
{
    m_spImage.Release();
}

// Null is a valid value: Draw then fills with the plain colour.
void IImageElement::SetImage(BImage* image)
{
    m_spImage = image;
}

void IImageElement::Draw(const URect& clip)
{
    if (g_pEngine == nullptr)
        return;
    URect common;
    if (!m_rBounds.Intersect(clip, &common))
        return;
    if (!m_spImage) {
        // Only the part of the bounds inside the clip is filled, with no texture, so the tint
        // itself is the colour.
        g_pEngine->DrawTexturedRect(&common, &m_cColor, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, false);
        return;
    }
    const int32_t iw = m_spImage->m_nWidth, ih = m_spImage->m_nHeight;
    URect source, dest;
    source.Set(0, 0, iw, ih);
    // A bottom of 0, the default, means no target is set, and the whole image goes to the bounds.
    // With a target, a piece of that size is cut from the middle of the image: a 1024 x 768 image
    // and an 800 x 600 target give a source of 112 to 912 by 84 to 684.
    if (m_rTarget.bottom != 0) {
        const int32_t tw = m_rTarget.Width(), th = m_rTarget.Height();
        source.Set(iw / 2 - tw / 2, ih / 2 - th / 2, iw / 2 + tw / 2, ih / 2 + th / 2);
        dest = m_rTarget;
    } else {
        dest = m_rBounds;
    }
    // Both calls pass the same values and differ only in the constness of the rectangle pointers.
    // Dropping the casts would make the two branches the same call.
    if (m_nFlags & IMAGE_OVERLAY_ALPHA)
        g_pEngine->RenderImage(m_spImage.Get(), static_cast<const URect*>(&source),
            static_cast<const URect*>(&dest), static_cast<uint32_t>(m_nPriority), 1.0f);
    else
        g_pEngine->RenderImage(m_spImage.Get(), &source, &dest, static_cast<uint32_t>(m_nPriority), 1.0f);
}

// ---- IRotImage

IRotImage::IRotImage(const UPoint& centre, BImage* image, float width, float height, const float rotation[3],
    int32_t priority, const UColor* color, IControl* owner, float u0, float v0, float u1, float v1)
    : IOverlay(centre, 0, 0, priority, owner)
    , m_cColor(color != nullptr ? *color : c_white)
    , m_fX0(-width / 2)
    , m_fY0(-height / 2)
    , m_fX1(width / 2)
    , m_fY1(height / 2)
    , m_fU0(u0)
    , m_fV0(v0)
    , m_fU1(u1)
    , m_fV1(v1)
{
    m_spImage = image;
    // Null leaves the three angles at 0.
    if (rotation != nullptr)
        for (int i = 0; i < 3; ++i)
            m_afRotation[i] = rotation[i];
    m_afCentre[0] = static_cast<float>(centre.x);
    m_afCentre[1] = static_cast<float>(centre.y);
    // The corners are kept relative to the centre for drawing, while the bounds are in screen
    // coordinates and truncated to whole pixels.
    m_rBounds.Set(static_cast<int32_t>(centre.x + m_fX0), static_cast<int32_t>(centre.y + m_fY0),
        static_cast<int32_t>(centre.x + m_fX1), static_cast<int32_t>(centre.y + m_fY1));
    m_nFlags |= IMAGE_OVERLAY_FILTER;
}

// Reads a needle or dial from a profile section. If its image cannot be read, the rest is skipped
// and the overlay stays empty: Draw does nothing and HitTest returns false.
IRotImage::IRotImage(UProfile& profile, const char* section, int32_t priority)
    : IOverlay(UPoint { 0, 0 }, 0, 0, priority, nullptr)
{
    bool transparent = false;
    profile.GetBool(section, "Transparent", &transparent, false);
    URect uv = { 0, 0, 0, 0 };
    UColor color(0u);
    if (IButton::ReadStateImage(profile, section, nullptr, transparent, m_spImage, &uv, &color)) {
        m_cColor = color;
        const float iw = m_spImage->m_nWidth > 0 ? m_spImage->m_nWidth : 1.0f;
        const float ih = m_spImage->m_nHeight > 0 ? m_spImage->m_nHeight : 1.0f;
        m_fU0 = uv.left / iw;
        m_fV0 = uv.top / ih;
        m_fU1 = uv.right / iw;
        m_fV1 = uv.bottom / ih;
        float cx = 0.0f, cy = 0.0f, hw = 0.0f, hh = 0.0f;
        URect bounds;
        // The place comes either from a Bounds rectangle or from Center, Width and Height; both
        // ways leave bounds, hw and hh filled for the steps below.
        if (GetLayoutRect(profile, section, "Bounds", &bounds, 1.0f)) {
            cx = static_cast<float>(bounds.left + bounds.Width() / 2);
            cy = static_cast<float>(bounds.top + bounds.Height() / 2);
            hw = bounds.Width() / 2.0f;
            hh = bounds.Height() / 2.0f;
        } else {
            UPoint centre = { 0, 0 };
            GetLayoutPoint(profile, section, "Center", &centre);
            float width = 0.0f, height = 0.0f;
            GetLayoutFloat(profile, section, "Width", &width, 0.0f);
            GetLayoutFloat(profile, section, "Height", &height, 0.0f);
            cx = static_cast<float>(centre.x);
            cy = static_cast<float>(centre.y);
            hw = width / 2.0f;
            hh = height / 2.0f;
            bounds.Set(static_cast<int32_t>(cx - hw), static_cast<int32_t>(cy - hh),
                static_cast<int32_t>(cx + hw), static_cast<int32_t>(cy + hh));
        }
        m_fX0 = -hw;
        m_fY0 = -hh;
        m_fX1 = hw;
        m_fY1 = hh;
        // Worked out from the float half size, so an odd size keeps its half pixel: bounds from 10
        // to 15 turn about 12.5.
        m_afCentre[0] = bounds.left + hw;
        m_afCentre[1] = bounds.top + hh;
        m_afCentre[2] = 1.0f;
        float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
        char text[PROFILE_VALUE_LENGTH];
        // Reading the key as text first tells whether it is there; without it the angles stay 0.
        // The profile holds degrees and the fields hold radians, so 90 becomes about 1.5708. The
        // fourth number is not used.
        if (profile.GetString(section, "Rotation", text, "", sizeof(text))) {
            profile.GetFloat4(section, "Rotation", &a, &b, &c, &d);
            m_afRotation[0] = a * 3.141593f / 180.0f;
            m_afRotation[1] = b * 3.141593f / 180.0f;
            m_afRotation[2] = c * 3.141593f / 180.0f;
        }
        UPoint offset;
        // Moves the quad but not the pivot, so the picture can turn about a point other than its
        // middle. A height of 40 with an offset of -20 runs from -40 to 0, which puts the pivot on
        // its bottom edge.
        if (GetLayoutPoint(profile, section, "Offset", &offset)) {
            m_fX0 += offset.x;
            m_fX1 += offset.x;
            m_fY0 += offset.y;
            m_fY1 += offset.y;
        }
        float radius = 0.0f;
        // The hit area becomes a circle round the pivot, with the bounds as its enclosing square.
        // The finite check matters because converting an infinite or NaN float to an integer is
        // undefined.
        if (GetLayoutFloat(profile, section, "HitRadius", &radius, 0.0f) && std::isfinite(radius)) {
            bounds.Set(static_cast<int32_t>(m_afCentre[0] - radius),
                static_cast<int32_t>(m_afCentre[1] - radius), static_cast<int32_t>(m_afCentre[0] + radius),
                static_cast<int32_t>(m_afCentre[1] + radius));
            m_fHitRadius2 = radius * radius;
        }
        SetBounds(bounds);
    }
    m_nFlags |= IMAGE_OVERLAY_FILTER;
}

// Members are copied by hand, so a field added to the class needs a line here as well, or the copy
// starts with its default.
IRotImage::IRotImage(const IRotImage& other)
    : IOverlay(other.m_rBounds, other.m_nPriority, other.m_pOwner, other.IsClickable())
    , m_cColor(other.m_cColor)
    , m_fX0(other.m_fX0)
    , m_fY0(other.m_fY0)
    , m_fX1(other.m_fX1)
    , m_fY1(other.m_fY1)
    , m_fU0(other.m_fU0)
    , m_fV0(other.m_fV0)
    , m_fU1(other.m_fU1)
    , m_fV1(other.m_fV1)
    , m_fHitRadius2(other.m_fHitRadius2)
    , m_fAngle(other.m_fAngle)
{
    m_spImage = other.m_spImage;
    for (int i = 0; i < 3; ++i) {
        m_afRotation[i] = other.m_afRotation[i];
        m_afCentre[i] = other.m_afCentre[i];
    }
    // The copy has not been shown itself, so it starts hidden whatever the state of the source.
    m_nFlags = other.m_nFlags & ~OVERLAY_VISIBLE;
}

IRotImage::~IRotImage()
{
    m_spImage.Release();
}

void IRotImage::Draw(const URect& clip)
{
    (void)clip;
    if (!m_spImage || g_pEngine == nullptr)
        return;
    RMatrix3 rotation;
    // The live angle is added to the fixed third angle, so a needle can be moved through m_fAngle
    // without losing its starting tilt.
    rotation.SetRotationZXY(RVector3(m_afRotation[0], m_afRotation[1], m_afRotation[2] + m_fAngle));
    g_pEngine->PushTransforms();
    // The vertices below are relative to the pivot: they are turned first and then moved to the
    // centre. The push and pop keep this transform from reaching later drawing.
    g_pEngine->SetWorldTransform(rotation, RVector3(m_afCentre[0], m_afCentre[1], m_afCentre[2]));
    g_pEngine->SetTexture(m_spImage.Get(), 0);
    g_pEngine->SetColor(&m_cColor);
    g_pEngine->SetZEnable(false);
    g_pEngine->SetMinFilter(true, 0);
    g_pEngine->SetMagFilter(true, 0);
    g_pEngine->ApplyStage(0);
    g_pEngine->BeginTriangleFan();
    g_pEngine->AddVertex(RVector3(m_fX0, m_fY0, 0.0f), m_fU0, m_fV0);
    g_pEngine->AddVertex(RVector3(m_fX1, m_fY0, 0.0f), m_fU1, m_fV0);
    g_pEngine->AddVertex(RVector3(m_fX1, m_fY1, 0.0f), m_fU1, m_fV1);
    g_pEngine->AddVertex(RVector3(m_fX0, m_fY1, 0.0f), m_fU0, m_fV1);
    g_pEngine->EndPrimitive();
    g_pEngine->PopTransforms();
    g_pEngine->SetMinFilter(false, 0);
    g_pEngine->SetMagFilter(false, 0);
}

// Draw places the quad by m_afCentre alone, so moving just the bounds would leave the picture
// behind its hit area. The corners are relative to the centre and need no change.
void IRotImage::Offset(const UPoint& delta)
{
    IOverlay::Offset(delta);
    m_afCentre[0] += static_cast<float>(delta.x);
    m_afCentre[1] += static_cast<float>(delta.y);
}

bool IRotImage::HitTest(const UPoint& pt)
{
    if (!m_spImage || !m_rBounds.Contains(pt))
        return false;
    // No radius means the rectangle test above is enough.
    if (m_fHitRadius2 <= 0.0f)
        return true;
    const float dx = pt.x - m_afCentre[0], dy = pt.y - m_afCentre[1];
    // Squares are compared, so no root is needed. The rim itself is outside: with radius 10, a
    // point 6 and 8 away gives 100, which is not below 100.
    return dx * dx + dy * dy < m_fHitRadius2;
}
