// The frame the engine draws and the window that shows it. The screens come
// at the sizes their layouts are made for; a window of another size (a
// desktop's own mode, a window the desktop shrank) gets the frame drawn off
// screen and shown scaled to fit, its aspect kept, between black bars.
#include "port/GLRender.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cstring>

#include "port/Window.h"

namespace port {

namespace {

// The frame-buffer entry points: core since GL 3.0, an extension of every
// 2.1 driver that matters. The extension's names and numbers are the same
// as the core ones.
struct FrameEntries
{
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
};
// One table serves every device. It is filled by LoadFrameEntries each time MakeFrameBuffer runs;
// the other methods read it without a test, which holds because m_uFrameBuffer becomes non-zero
// only after the whole table was loaded.
FrameEntries g_frame;

// Tries the core name first, then the extension's name when one is given; false leaves fn null.
template <typename Fn> bool Entry(Fn& fn, const char* core, const char* ext)
{
    fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(core));
    if (fn == nullptr && ext != nullptr)
        fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(ext));
    return fn != nullptr;
}

bool LoadFrameEntries()
{
    int major = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Takes the first digit only: "2.1" gives 2, "4.6" gives 4. Without a version string major
    // stays 0 and the extensions alone decide.
    if (version != nullptr)
        major = version[0] - '0';
    // Asked before any entry is looked up, because on some platforms SDL_GL_GetProcAddress returns
    // a pointer even for a function the driver does not support.
    const bool offered = major >= 3 || SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object")
        || SDL_GL_ExtensionSupported("GL_EXT_framebuffer_object");
    if (!offered)
        return false;
    FrameEntries& f = g_frame;
    // The chain stops at the first entry that is missing, so the table may be partly filled when
    // this returns false.
    return Entry(f.genFramebuffers, "glGenFramebuffers", "glGenFramebuffersEXT")
        && Entry(f.deleteFramebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT")
        && Entry(f.bindFramebuffer, "glBindFramebuffer", "glBindFramebufferEXT")
        && Entry(f.framebufferTexture2D, "glFramebufferTexture2D", "glFramebufferTexture2DEXT")
        && Entry(f.checkFramebufferStatus, "glCheckFramebufferStatus", "glCheckFramebufferStatusEXT")
        && Entry(f.genRenderbuffers, "glGenRenderbuffers", "glGenRenderbuffersEXT")
        && Entry(f.deleteRenderbuffers, "glDeleteRenderbuffers", "glDeleteRenderbuffersEXT")
        && Entry(f.bindRenderbuffer, "glBindRenderbuffer", "glBindRenderbufferEXT")
        && Entry(f.renderbufferStorage, "glRenderbufferStorage", "glRenderbufferStorageEXT")
        && Entry(f.framebufferRenderbuffer, "glFramebufferRenderbuffer", "glFramebufferRenderbufferEXT");
}

// The size is in pixels, which on a high-density display can differ from the window's size in
// screen coordinates.
void DrawableSize(void* window, int* w, int* h)
{
    *w = *h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window), w, h);
}

} // namespace

bool GLRender::SetFrameSize(int32_t width, int32_t height)
{
    if (!m_pContext || width <= 0 || height <= 0)
        return false;
    // The old buffers go first: they have the old size, and without them the window's own buffer
    // is the target again, which is what a frame of the drawable's size needs.
    DeleteFrameBuffer();
    m_nFrameWidth = width;
    m_nFrameHeight = height;
    SetMainWindowFrame(width, height);
    int w = 0, h = 0;
    DrawableSize(m_pWindow, &w, &h);
    if (w != width || h != height) {
        m_nWidth = width;
        m_nHeight = height;
        if (!MakeFrameBuffer()) {
            // No off-screen drawing: the window is made the frame's size.
            SDL_Window* sdl = static_cast<SDL_Window*>(m_pWindow);
            // A full-screen window keeps the size of its mode. The drawable is measured again
            // afterwards, since the desktop need not grant the size asked for.
            if ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) == 0)
                SDL_SetWindowSize(sdl, width, height);
            DrawableSize(m_pWindow, &w, &h);
        }
    }
    // Without an off-screen buffer the frame is whatever the drawable measures. Asked for 640 x
    // 480 on a full-screen 1024 x 768 window with no frame buffers, the device ends at 1024 x 768
    // and the call returns false.
    if (m_uFrameBuffer == 0) {
        m_nWidth = w;
        m_nHeight = h;
    }
    SetViewport(0, 0, m_nWidth, m_nHeight);
    return m_nWidth == width && m_nHeight == height;
}

bool GLRender::MakeFrameBuffer()
{
    if (!LoadFrameEntries())
        return false;
    const FrameEntries& f = g_frame;
    // The texture bound to the current unit is put back below, so that the device's records of
    // what it has bound stay true.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The texture has a single level; GL's default minifying filter expects mipmaps and would
    // leave it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The frame's pixels are the window's: blending against the destination's
    // alpha gives the same picture either way.
    glTexImage2D(GL_TEXTURE_2D, 0, m_bAlphaPlanes ? GL_RGBA8 : GL_RGB8, m_nFrameWidth, m_nFrameHeight, 0,
        GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    GLuint depth = 0;
    f.genRenderbuffers(1, &depth);
    f.bindRenderbuffer(GL_RENDERBUFFER, depth);
    f.renderbufferStorage(GL_RENDERBUFFER,
        m_caps.depthBits >= 24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, m_nFrameWidth, m_nFrameHeight);
    f.bindRenderbuffer(GL_RENDERBUFFER, 0);
    GLuint buffer = 0;
    f.genFramebuffers(1, &buffer);
    f.bindFramebuffer(GL_FRAMEBUFFER, buffer);
    f.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    f.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    // Stored before the completeness check because DeleteFrameBuffer frees by these members and
    // does nothing while m_uFrameBuffer is 0. On success the new buffer stays bound, so the
    // engine's next draws land in it.
    m_uFrameBuffer = buffer;
    m_uFrameTexture = texture;
    m_uFrameDepth = depth;
    if (f.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        DeleteFrameBuffer();
        return false;
    }
    // The frame starts black, as a new window does.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

// Leaves the window's buffer bound but does not touch m_nWidth and m_nHeight; the caller settles
// those.
void GLRender::DeleteFrameBuffer()
{
    if (m_uFrameBuffer == 0)
        return;
    const FrameEntries& f = g_frame;
    f.bindFramebuffer(GL_FRAMEBUFFER, 0);
    GLuint buffer = m_uFrameBuffer, depth = m_uFrameDepth, texture = m_uFrameTexture;
    f.deleteFramebuffers(1, &buffer);
    f.deleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &texture);
    m_uFrameBuffer = m_uFrameTexture = m_uFrameDepth = 0;
}

// Returns with the window's buffer bound, so each caller must bind m_uFrameBuffer again before the
// engine draws on.
void GLRender::ShowFrame()
{
    const FrameEntries& f = g_frame;
    int w = 0, h = 0;
    DrawableSize(m_pWindow, &w, &h);
    const FrameRect shown = FitFrame(m_nWidth, m_nHeight, w, h);
    f.bindFramebuffer(GL_FRAMEBUFFER, 0);
    BeginPlain(w, h);
    // The whole window is cleared, since a back buffer's contents are undefined after a swap; what
    // the quad leaves uncovered becomes the bars.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_uFrameTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The frame's rows count from the bottom, as the window's do.
    const float x0 = static_cast<float>(shown.x), x1 = static_cast<float>(shown.x + shown.width);
    // The rectangle counts from the top and GL from the bottom: y 100 and height 600 in a window
    // 768 high give y0 = 68 and y1 = 668.
    const float y0 = static_cast<float>(h - shown.y - shown.height), y1 = static_cast<float>(h - shown.y);
    PlainQuad(0.0f, 0.0f, 1.0f, 1.0f, x0, y0, x1, y1);
    glBindTexture(GL_TEXTURE_2D, 0);
    EndPlain();
}

void GLRender::Present()
{
    if (!m_pWindow)
        return;
    SDL_Window* sdl = static_cast<SDL_Window*>(m_pWindow);
    m_lastFrame = m_frame;
    m_frame = GLDrawStats();
    if (m_uFrameBuffer != 0) {
        ShowFrame();
        SDL_GL_SwapWindow(sdl);
        g_frame.bindFramebuffer(GL_FRAMEBUFFER, m_uFrameBuffer);
        return;
    }
    SDL_GL_SwapWindow(sdl);
    // A window the desktop gave another size than the frame's (a window
    // manager's rules, a screen too small for it) shows the frame scaled
    // from the next frame on.
    if (m_nFrameWidth > 0) {
        int w = 0, h = 0;
        DrawableSize(m_pWindow, &w, &h);
        // A drawable of no size is passed over. Once the buffer is made, Present takes the branch
        // above and no longer comes to this test.
        if ((w != m_nFrameWidth || h != m_nFrameHeight) && w > 0 && h > 0) {
            m_nWidth = m_nFrameWidth;
            m_nHeight = m_nFrameHeight;
            if (MakeFrameBuffer()) {
                // Same rectangle, set again because its distance from the bottom depends on the
                // frame's height, which may just have changed.
                SetViewport(m_aViewport[0], m_aViewport[1], m_aViewport[2], m_aViewport[3]);
            } else {
                // The frame follows the window for now; the next Present tries again while the
                // sizes differ.
                m_nWidth = w;
                m_nHeight = h;
            }
        }
    }
}

bool GLRender::ReadWindow(std::vector<uint8_t>& bgra, int32_t* width, int32_t* height)
{
    if (!m_pContext)
        return false;
    int w = 0, h = 0;
    DrawableSize(m_pWindow, &w, &h);
    if (w <= 0 || h <= 0)
        return false;
    // Drawn anew, as the window's back buffer holds nothing dependable after a swap. An unscaled
    // frame is read as it stands, so it must be read before Present.
    if (m_uFrameBuffer != 0)
        ShowFrame();
    std::vector<uint8_t> rows(static_cast<size_t>(w) * 4 * static_cast<size_t>(h));
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    if (m_uFrameBuffer != 0)
        g_frame.bindFramebuffer(GL_FRAMEBUFFER, m_uFrameBuffer);
    bgra.resize(rows.size());
    const size_t pitch = static_cast<size_t>(w) * 4;
    // GL returns the bottom row first: with h = 3, output row 0 comes from row 2.
    for (int r = 0; r < h; ++r)
        std::memcpy(bgra.data() + static_cast<size_t>(r) * pitch,
            rows.data() + static_cast<size_t>(h - 1 - r) * pitch, pitch);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    // An error still pending from an earlier GL call also gives false, though the picture and size
    // are already filled in.
    return glGetError() == GL_NO_ERROR;
}

} // namespace port
