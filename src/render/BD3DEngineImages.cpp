/*
 * Creates and loads images, copies them to the back buffer, reads the screen back into them, and
 * plays movies through the same blit. RenderImage and the movie code both end in Blit, which needs
 * an image with a texture. A movie lives in shared members: OpenMovie sets up the decoder, its
 * image, the screen box and the clock, MovieNextFrame decodes into the image and has
 * DrawMovieFrame show it, and CloseMovie frees both objects. OpenMovie must come first, and
 * CloseMovie must come before another movie is opened.
 */
#include "render/BD3DEngine.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "port/MovieDecoder.h"
#include "port/PortTime.h"
#include "render/BD3DImage.h"
#include "render/BDDHelpers.h"

// Images, blits to the back buffer, frame-buffer copies and movies.

BImage* BD3DEngine::CreateImageFromPixels(const uint8_t* source, int32_t sourceDepth, int32_t width,
    int32_t height, int32_t sourcePitch, int32_t use, int32_t format, uint32_t flags, int32_t stage)
{
    // A stage beyond the device's count falls back to stage 0 instead of failing the creation.
    if (stage > m_nStageCnt)
        stage = 0;
    BD3DImage* image = new BD3DImage(
        source, sourceDepth, width, height, sourcePitch, use, format, flags, static_cast<uint32_t>(stage));
    // The constructor has no return value to report failure with, so the surface is the test. The
    // caller gets a usable image or null, never a half-made one.
    if (!image->HasSurface()) {
        delete image;
        return nullptr;
    }
    return image;
}

BImage* BD3DEngine::CreateImage(
    int32_t width, int32_t height, int32_t use, int32_t format, uint32_t flags, int32_t stage, int32_t frames)
{
    if (stage > m_nStageCnt)
        stage = 0;
    BD3DImage* image = new BD3DImage(width, height, use, format, flags, static_cast<uint32_t>(stage), frames);
    if (!image->HasSurface()) {
        delete image;
        return nullptr;
    }
    return image;
}

BImage* BD3DEngine::LoadImage(
    const PPath* folder, const char* name, int32_t use, int32_t format, uint32_t flags, int32_t stage)
{
    bool fromFile = false;
    // The lambda settles the concrete type, so LoadImageThrough can work with plain BImage
    // pointers.
    BImage* image = LoadImageThrough(
        folder, name, use, format, flags, stage,
        [](const PPath* f, const char* n, int32_t u, int32_t fmt, uint32_t fl, uint32_t st,
            bool first) -> BImage* { return new BD3DImage(f, n, u, fmt, fl, st, first); },
        &fromFile);
    return image;
}

void BD3DEngine::EvictTextures()
{
    // GL pages its textures itself; there is nothing to hand back.
}

bool BD3DEngine::Blit(BD3DImage* image, const URect& source, const URect& dest)
{
    const uint32_t texture = image->GetTexture();
    // Zero means no texture. RenderImage turns this false into a log line.
    if (!texture)
        return false;
    const int32_t s[4] = { source.left, source.top, source.right, source.bottom };
    const int32_t d[4] = { dest.left, dest.top, dest.right, dest.bottom };
    m_GL.Blit(texture, image->m_nWidth, image->m_nHeight, s, d);
    return true;
}

void BD3DEngine::RenderImage(BImage* image, URect* source, URect* dest, uint32_t value, float factor)
{
    // The casts pick the const overload. Without them the call would match this same method and
    // recurse without end.
    RenderImage(image, static_cast<const URect*>(source), static_cast<const URect*>(dest), value, factor);
}

void BD3DEngine::RenderImage(
    BImage* image, const URect* source, const URect* dest, uint32_t value, float factor)
{
    (void)value;
    (void)factor;
    if (!image || !source || !dest)
        return;
    // Working copies: the offset below must not reach the caller's rectangles.
    URect src = *source, dst = *dest;
    // The destination is relative to the viewport: with a viewport starting at x = 100, left 10
    // becomes 110. The source stays in image pixels.
    dst.Offset(m_rViewport.left, m_rViewport.top);
    // An image another device made has no texture here and is not drawn.
    BD3DImage* own = dynamic_cast<BD3DImage*>(image);
    if (!ClipBlit(src, dst) || !own || !image->HasSurface() || !Blit(own, src, dst)) {
        LogPrintf("BD3DEngine::RenderImage() failed: %s\n", image->GetName());
        return;
    }
}

// Copies screen pixels into an image, by one of two paths. When the formats differ, source and
// corner are ignored; when they match, the source rectangle goes to the corner, or the overlap of
// screen and image if source is null.
void BD3DEngine::GetFrameBuffer(BImage* dest, URect* source, UPoint* corner)
{
    if (!dest || !dest->HasSurface())
        return;
    // Pixels in memory take the copy whichever device made the image; only
    // this device's images have a texture to fill again.
    BD3DImage* image = dynamic_cast<BD3DImage*>(dest);
    if (dest->m_eFmt != m_nScreenFormat) {
        // Another format: the whole image from the top-left corner, through
        // the pixel translation.
        const int32_t w = dest->m_nWidth, h = dest->m_nHeight;
        // Zero-filled because the read may cover less than the image. A 1024x512 image on an
        // 800x600 screen gets 800x512 pixels, and the 224 columns to the right stay black.
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 0);
        const int32_t rw = w < m_nWidth ? w : m_nWidth, rh = h < m_nHeight ? h : m_nHeight;
        if (!m_GL.ReadPixels(0, 0, rw, rh, pixels.data(), w * 4))
            FatalError(
                -1, "BD3DEngine::GetFrameBuffer() - blt failure", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        // Bytes 3, 7, 11 and so on are the alpha. They are made opaque before the translation,
        // which may carry alpha into the image's format.
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 0xFF;
        dest->XlateFrom32(
            pixels.data(), w * 4, dest->m_eUse, dest->m_eFmt, dest->m_uFlags, dest->m_nStage, false);
        if (image)
            image->MarkChanged();
        return;
    }
    URect src, dst;
    if (!source) {
        const int32_t w = dest->m_nWidth < m_nWidth ? dest->m_nWidth : m_nWidth;
        const int32_t h = dest->m_nHeight < m_nHeight ? dest->m_nHeight : m_nHeight;
        src.Set(0, 0, w, h);
        dst = src;
    } else {
        src = *source;
        // The source must lie wholly on the screen; it is not clipped. Right and bottom are
        // exclusive, so a right edge equal to m_nWidth passes.
        if (src.left < 0)
            FatalError(-1, "nRectLeft < 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        if (src.top < 0)
            FatalError(-1, "nRectTop < 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        if (src.right > m_nWidth)
            FatalError(-1, "nRectRight > nWidth", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        if (src.bottom > m_nHeight)
            FatalError(-1, "nRectBottom > nHeight", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        const int32_t x = corner ? corner->x : 0, y = corner ? corner->y : 0;
        if (x < 0)
            FatalError(-1, "nRectLeft < 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        if (y < 0)
            FatalError(-1, "nRectTop < 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        // Same size as the source, so nothing is scaled: source (10, 20, 110, 70) with corner (5,
        // 5) gives (5, 5, 105, 55).
        dst.Set(x, y, x + src.Width(), y + src.Height());
        if (dst.right > dest->m_nWidth)
            FatalError(-1, "nRectRight > nImageWidth", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        if (dst.bottom > dest->m_nHeight)
            FatalError(-1, "nRectBottom > nImageHeight", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
    if (src.Width() <= 0 || src.Height() <= 0)
        return;
    // The display format is the image's: rows of BGRA words copied in.
    const bool wasLocked = dest->IsLocked();
    // The lock state was noted before this call, so that a lock the caller already holds is left
    // in place at the end.
    uint8_t* pixels = dest->Lock();
    if (!pixels)
        return;
    // The target address is whole rows plus four bytes per pixel: with a pitch of 4096 and dst at
    // (5, 5), 5 x 4096 + 5 x 4 = 20500 bytes in.
    m_GL.ReadPixels(src.left, src.top, src.Width(), src.Height(),
        pixels + static_cast<size_t>(dst.top) * static_cast<uint16_t>(dest->m_nPitch)
            + static_cast<size_t>(dst.left) * 4,
        static_cast<uint16_t>(dest->m_nPitch));
    if (!wasLocked)
        dest->Unlock();
    if (image)
        image->MarkChanged();
}

// ---------------------------------------------------------------------------
// Movies

bool BD3DEngine::OpenMovie(const char* name)
{
    // Only one movie can be open; a second open without CloseMovie is fatal.
    if (m_pMovie)
        FatalError(-1, "pQTMovie != 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (!name || !*name)
        return false;
    char fileName[FULL_PATH_LENGTH];
    std::snprintf(fileName, sizeof fileName, "%s.mov", name);
    PFile file(g_pathCurrent, fileName);
    if (!file.Exists())
        return false;
    m_pMovie = port::MovieDecoder::Open(file.GetPath());
    if (!m_pMovie)
        return false;
    const int32_t w = m_pMovie->GetWidth(), h = m_pMovie->GetHeight();
    m_pMovieImage = new BD3DImage(w, h, INTERFACE, PIXFMT_X8R8G8B8, 0, 0, 1);
    if (!m_pMovieImage->HasSurface()) {
        // Both objects are undone, so IsMoviePlaying reports false and a later OpenMovie can start
        // afresh.
        delete m_pMovieImage;
        m_pMovieImage = nullptr;
        m_pMovie.reset();
        return false;
    }
    // Centred on the screen, in 16-bit arithmetic.
    const int16_t dx = static_cast<int16_t>((-w + m_nWidth) / 2);
    // A 480-line movie on a 600-line screen starts at 60 and ends at 540. One of 720 lines starts
    // at -60.
    const int16_t dy = static_cast<int16_t>((-h + m_nHeight) / 2);
    // The box is kept as top, left, bottom, right, not in URect's order; the size getters and
    // DrawMovieFrame index it accordingly.
    m_aMovieBox[0] = dy;
    m_aMovieBox[1] = dx;
    m_aMovieBox[2] = static_cast<int16_t>(dy + h);
    m_aMovieBox[3] = static_cast<int16_t>(dx + w);
    m_bMovieDone = false;
    m_nMovieStart = port::GetTickCount();
    m_nMovieFrames = 0;
    // The screen around the movie is black.
    m_GL.Clear(nullptr, true, 0xFF000000u, false, 1.0f);
    return true;
}

bool BD3DEngine::IsMoviePlaying()
{
    return m_pMovie != nullptr;
}

int32_t BD3DEngine::GetMovieWidth()
{
    return m_pMovie ? m_aMovieBox[3] - m_aMovieBox[1] : 0;
}

int32_t BD3DEngine::GetMovieHeight()
{
    return m_pMovie ? m_aMovieBox[2] - m_aMovieBox[0] : 0;
}

// Needs an open movie, since m_pMovieImage is used unchecked; MovieNextFrame makes sure of that.
void BD3DEngine::DrawMovieFrame()
{
    URect source;
    source.Set(0, 0, m_pMovieImage->m_nWidth, m_pMovieImage->m_nHeight);
    URect dest;
    dest.Set(m_aMovieBox[1], m_aMovieBox[0], m_aMovieBox[3], m_aMovieBox[2]);
    Blit(m_pMovieImage, source, dest);
    m_GL.Present();
    // The back buffer shows the frame too, so that a copy of the screen
    // taken while the movie plays holds it.
    Blit(m_pMovieImage, source, dest);
}

// Meant to be called repeatedly: false while the movie runs, true when it has ended or none is
// open.
bool BD3DEngine::MovieNextFrame(bool rewind)
{
    if (!m_pMovie)
        return true;
    // The movie keeps its own time: frames whose time has not come yet wait,
    // frames that are late are decoded and dropped.
    const double now = static_cast<double>(port::GetTickCount() - m_nMovieStart) / 1000.0;
    bool shown = false;
    // The first frame is decoded whatever the time. The value of now is fixed for the call, so the
    // loop does not chase the clock. At now = 0.50, a frame time of 0.45 after decoding goes round
    // again and overwrites the image, while 0.55 stops and is shown.
    while (!m_bMovieDone && (m_nMovieFrames == 0 || m_pMovie->GetFrameTime() <= now)) {
        uint8_t* pixels = m_pMovieImage->Lock();
        // A null lock counts as a failed decode and ends the movie too.
        const bool got = pixels && m_pMovie->NextFrame(pixels);
        m_pMovieImage->Unlock();
        if (!got) {
            m_bMovieDone = true;
            break;
        }
        ++m_nMovieFrames;
        shown = true;
        if (m_pMovie->GetFrameTime() >= now)
            break;
    }
    // Comes before the end is handled, because frames may have been decoded in the same pass that
    // reached the end.
    if (shown)
        DrawMovieFrame();
    if (!m_bMovieDone)
        return false;
    // A successful rewind restarts clock and frame count together, so the next call shows the
    // first frame at once. Otherwise m_bMovieDone stays set and later calls decode nothing.
    if (rewind && m_pMovie->Rewind()) {
        m_bMovieDone = false;
        m_nMovieStart = port::GetTickCount();
        m_nMovieFrames = 0;
        return false;
    }
    return true;
}

void BD3DEngine::CloseMovie()
{
    if (!m_pMovie)
        return;
    // An empty m_pMovie is what marks the movie as closed for the other methods.
    m_pMovie.reset();
    delete m_pMovieImage;
    m_pMovieImage = nullptr;
}
