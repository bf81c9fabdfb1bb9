/*
 * Draws fixed-function 3D through OpenGL 2.1 in an SDL window. Open creates the context, reads its
 * limits and empties m_sent, the record of what GL was last told. Setters such as SetState compare
 * with that record and skip calls that change nothing, so GL state changed past it has to be
 * forgotten there or put back. Draws take vertices from memory or from a buffer and end in
 * AfterDraw, which updates the record and the counters. Callers count rows from the top and GL
 * from the bottom; m_nHeight converts between them.
 */
#include "port/GLRender.h"

#include <SDL.h>
// Must stand before the GL headers: it makes them declare functions past GL 1.1, and
// glDrawRangeElements is called here by name, not through a looked-up pointer.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <vector>

#include "port/Window.h"

namespace port {

namespace {

// Entry points past GL 1.1, taken from the context once it exists.
using ActiveTextureFn = void (*)(GLenum);
// Open fills both pointers and refuses a context that lacks one, so ActiveUnit and BindArrays call
// them without a test. GL keeps the unit for texture state apart from the unit for coordinate
// arrays, hence two functions.
ActiveTextureFn g_pActiveTexture = nullptr;
ActiveTextureFn g_pClientActiveTexture = nullptr;
bool g_bBgraColors = false; // colours can be read as BGRA bytes straight from the vertices
bool g_bForceClientArrays = false;

// Vertex buffers, core since 1.5.
struct BufferEntries
{
    PFNGLGENBUFFERSPROC genBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLBUFFERDATAPROC bufferData = nullptr;
    PFNGLBUFFERSUBDATAPROC bufferSubData = nullptr;
};
BufferEntries g_buffers;

template <typename Fn> bool BufferEntry(Fn& fn, const char* core, const char* ext)
{
    fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(core));
    if (fn == nullptr)
        fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(ext));
    return fn != nullptr;
}

// The chain stops at the first entry missing under both its core and its ARB name. Open then
// leaves m_bBuffers false and CreateBuffer returns 0.
bool LoadBufferEntries()
{
    BufferEntries& b = g_buffers;
    return BufferEntry(b.genBuffers, "glGenBuffers", "glGenBuffersARB")
        && BufferEntry(b.deleteBuffers, "glDeleteBuffers", "glDeleteBuffersARB")
        && BufferEntry(b.bindBuffer, "glBindBuffer", "glBindBufferARB")
        && BufferEntry(b.bufferData, "glBufferData", "glBufferDataARB")
        && BufferEntry(b.bufferSubData, "glBufferSubData", "glBufferSubDataARB");
}

constexpr int32_t UNIT_MAX = 8;

// Codes 0 to 9 index the table: 5 gives GL_ONE_MINUS_SRC_ALPHA. Code 11 gives the same factor; 10
// and codes out of range give GL_SRC_ALPHA. SetBlend handles 10 and 11 as sources itself, so here
// they matter only as destinations.
GLenum BlendFactor(int32_t factor)
{
    static const GLenum c_aFactors[] = { GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
        GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA };
    if (factor >= 0 && factor < 10)
        return c_aFactors[factor];
    return factor == 11 ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
}

GLenum Primitive(GLPrim prim)
{
    switch (prim) {
    case GLPrim::Points:
        return GL_POINTS;
    case GLPrim::Lines:
        return GL_LINES;
    case GLPrim::LineStrip:
        return GL_LINE_STRIP;
    case GLPrim::Triangles:
        return GL_TRIANGLES;
    case GLPrim::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case GLPrim::TriangleFan:
        return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

GLenum ArgSource(int32_t arg)
{
    switch (arg) {
    case ARG_TEXTURE:
        return GL_TEXTURE;
    case ARG_DIFFUSE:
        return GL_PRIMARY_COLOR;
    case ARG_FACTOR:
        return GL_CONSTANT;
    default:
        return GL_PREVIOUS;
    }
}

// Unpacks 0xAARRGGBB into red, green, blue, alpha from 0 to 1: 0x80FF0000 becomes 1, 0, 0 and
// about 0.502.
void ColorOf(uint32_t argb, float out[4])
{
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// How a pixel-format code goes to GL: internal format, pixel layout, type,
// bytes per pixel. Bump formats have no GL counterpart here.
struct UploadFormat
{
    GLint internal;
    GLenum format;
    GLenum type;
    int32_t bytes;
};

// Returns false and leaves out untouched for an unknown code. Codes 4 and 5 read the same
// four-byte BGRA pixels, but 4 stores no alpha and so samples as opaque; 6 and 8 differ in the
// same way for 1-5-5-5 pixels.
bool UploadFormatOf(int32_t code, UploadFormat* out)
{
    switch (code) {
    case 1:
        *out = { GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1 };
        return true;
    case 2:
        *out = { GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2 };
        return true;
    case 3:
        *out = { GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3 };
        return true;
    case 4:
        *out = { GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, 4 };
        return true;
    case 5:
        *out = { GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4 };
        return true;
    case 6:
        *out = { GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2 };
        return true;
    case 7:
        *out = { GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2 };
        return true;
    case 8:
        *out = { GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2 };
        return true;
    case 9:
        *out = { GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2 };
        return true;
    default:
        return false;
    }
}

// Matches whole names only: a hit must start the list or follow a space, and end at a space or the
// terminator. A name that is just the start of a longer one is passed over and the search goes on.
bool HasExtension(const char* name)
{
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all)
        return false;
    const size_t n = std::strlen(name);
    for (const char* p = std::strstr(all, name); p; p = std::strstr(p + 1, name))
        if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0))
            return true;
    return false;
}

} // namespace

// Starts SDL's video subsystem only if it is not running, and stops it again only then. If it
// cannot start, out keeps its old contents; otherwise out is rebuilt from empty, and finding no
// display returns false.
bool EnumerateGLDisplays(std::vector<GLDisplayDevice>& out)
{
    const bool started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    out.clear();
    const int displays = SDL_GetNumVideoDisplays();
    for (int d = 0; d < displays; ++d) {
        GLDisplayDevice device;
        char name[32];
        std::snprintf(name, sizeof name, "Display %d", d);
        device.name = name;
        const char* display = SDL_GetDisplayName(d);
        const char* driver = SDL_GetCurrentVideoDriver();
        device.description = std::string("OpenGL on ") + (display ? display : name) + " ("
            + (driver ? driver : "unknown") + ")";
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(d, &mode) == 0) {
            const int bits = SDL_BITSPERPIXEL(mode.format);
            device.current = DesktopMode { mode.w, mode.h, bits == 24 ? 32 : bits };
        }
        const int count = SDL_GetNumDisplayModes(d);
        for (int i = 0; i < count; ++i)
            if (SDL_GetDisplayMode(d, i, &mode) == 0) {
                const int bits = SDL_BITSPERPIXEL(mode.format);
                device.modes.push_back(DesktopMode { mode.w, mode.h, bits == 24 ? 32 : bits });
            }
        out.push_back(device);
    }
    if (!started)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return !out.empty();
}

GLRender::~GLRender()
{
    Close();
}

// Closes an earlier context first. Each failure stores a reason in m_sFailure, deletes a context
// just made and returns false before m_pContext is set, so Close finds none to undo.
bool GLRender::Open(void* window)
{
    Close();
    m_sFailure.clear();
    SDL_Window* sdl = static_cast<SDL_Window*>(window);
    if (!sdl) {
        m_sFailure = "there is no window to draw in";
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    if (!context) {
        // A visual without a 24-bit depth buffer still draws.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        context = SDL_GL_CreateContext(sdl);
    }
    if (!context || SDL_GL_MakeCurrent(sdl, context) != 0) {
        m_sFailure = std::string("the display offers no OpenGL context (") + SDL_GetError() + ")";
        if (context)
            SDL_GL_DeleteContext(context);
        return false;
    }
    int major = 0, minor = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Versions compare as major * 10 + minor: 2.1 gives 21 and passes, 1.5 gives 15 and fails. A
    // string that does not begin with two numbers fails too.
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2 || major * 10 + minor < 21) {
        m_sFailure = std::string("the display's OpenGL is ") + (version ? version : "of no known version")
            + ", below the 2.1 the game needs";
        SDL_GL_DeleteContext(context);
        return false;
    }
    g_pActiveTexture = reinterpret_cast<ActiveTextureFn>(SDL_GL_GetProcAddress("glActiveTexture"));
    g_pClientActiveTexture
        = reinterpret_cast<ActiveTextureFn>(SDL_GL_GetProcAddress("glClientActiveTexture"));
    if (!g_pActiveTexture || !g_pClientActiveTexture) {
        m_sFailure = std::string("the display's OpenGL ") + version + " cannot switch texture units";
        SDL_GL_DeleteContext(context);
        return false;
    }
    m_pWindow = window;
    m_pContext = context;
    // The software rasterisers take and give back frame-sized buffers every
    // frame; keeping freed memory in the heap spares the page faults of
    // taking it from the system again each time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // The limits are 32 MiB and 64 MiB: blocks below the first come from the heap instead of a
    // mapping of their own, and the heap returns its free top only past the second. Both hold for
    // the whole process.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // Frames go out as fast as they are drawn; the game paces itself.
    SDL_GL_SetSwapInterval(0);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl, &w, &h);
    m_nWidth = w;
    m_nHeight = h;

    m_caps = GLCaps();
    m_caps.vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    m_caps.renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    m_caps.version = version;
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    m_caps.maxTextureSize = value;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &value);
    m_caps.textureUnits = value < UNIT_MAX ? value : UNIT_MAX;
    glGetIntegerv(GL_MAX_LIGHTS, &value);
    m_caps.maxLights = value;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &value);
    m_caps.maxClipPlanes = value;
    glGetIntegerv(GL_DEPTH_BITS, &value);
    m_caps.depthBits = value;
    GLint r = 0, g = 0, b = 0, a = 0;
    glGetIntegerv(GL_RED_BITS, &r);
    glGetIntegerv(GL_GREEN_BITS, &g);
    glGetIntegerv(GL_BLUE_BITS, &b);
    glGetIntegerv(GL_ALPHA_BITS, &a);
    // A framebuffer without alpha still counts eight bits for it, so 8-8-8 reports 32;
    // m_bAlphaPlanes keeps the real answer.
    m_caps.colorBits = r + g + b + (a > 0 ? a : 8);
    m_bAlphaPlanes = a > 0;
    // Cube maps and the dot-product combiner are core since 1.3.
    m_caps.cubeMaps = true;
    m_caps.dot3 = true;
    g_bBgraColors = HasExtension("GL_ARB_vertex_array_bgra") || HasExtension("GL_EXT_vertex_array_bgra");
    // Buffers hold the words as the lists keep them, so their colours must be
    // readable as BGRA where they lie.
    m_bBuffers = !g_bForceClientArrays && g_bBgraColors && LoadBufferEntries();
    m_uArrayBuffer = 0;
    m_nBuffersLive = 0;
    m_nBufferBytes = 0;

    // The fixed states the engine never changes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 1.0);
    glCullFace(GL_BACK);
    glAlphaFunc(GL_GREATER, 0.0f);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glHint(GL_FOG_HINT, GL_NICEST);
    m_nActiveUnit = -1;
    for (bool& cube : m_bCubeBound)
        cube = false;
    // A fresh record knows nothing, so the first call of each caching setter reaches GL. It must
    // be emptied before CreateTexture and UploadTexture, which write to it.
    m_sent = StateRecord();
    const uint8_t white[4] = { 255, 255, 255, 255 };
    m_uBlankTexture = CreateTexture();
    // One opaque white texel in format 5 with a pitch of 4 bytes. Modulating by it changes
    // nothing, so a unit can stay switched on without a picture.
    UploadTexture(m_uBlankTexture, false, 0, 0, 1, 5, 1, 1, 4, white);
    SetViewport(0, 0, m_nWidth, m_nHeight);
    return true;
}

// Can be called twice or without a context. GL objects go first, while the context can still take
// calls. With m_bBuffers false, later buffer calls return at once.
void GLRender::Close()
{
    if (m_pContext) {
        DeleteFrameBuffer();
        DeleteTexture(m_uBlankTexture);
        m_uBlankTexture = 0;
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_pContext));
        m_pContext = nullptr;
        // The buffers went with the context.
        m_bBuffers = false;
        m_uArrayBuffer = 0;
        m_nBuffersLive = 0;
    }
    m_pWindow = nullptr;
    if (m_nFrameWidth > 0)
        SetMainWindowFrame(0, 0);
    m_nFrameWidth = m_nFrameHeight = 0;
}

bool GLRender::MoveToDisplay(int32_t display)
{
    SDL_Window* sdl = static_cast<SDL_Window*>(m_pWindow);
    if (!sdl || display < 0 || display >= SDL_GetNumVideoDisplays())
        return false;
    if (SDL_GetWindowDisplayIndex(sdl) == display)
        return true;
    SDL_SetWindowPosition(
        sdl, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    return SDL_GetWindowDisplayIndex(sdl) == display;
}

// Full screen is refused unless SDL's closest mode has exactly the size asked for; SDL may offer a
// larger one, such as 1280x1024 for 1024x768.
bool GLRender::SetFullScreen(bool on, int32_t width, int32_t height, int32_t depth)
{
    SDL_Window* sdl = static_cast<SDL_Window*>(m_pWindow);
    if (!sdl)
        return false;
    if (on) {
        SDL_DisplayMode want = {};
        want.w = width;
        want.h = height;
        want.format = depth == 16 ? SDL_PIXELFORMAT_RGB565
            : depth == 24         ? SDL_PIXELFORMAT_RGB888
                                  : SDL_PIXELFORMAT_ARGB8888;
        SDL_DisplayMode closest;
        const int display = SDL_GetWindowDisplayIndex(sdl);
        if (!SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &want, &closest))
            return false;
        if (closest.w != width || closest.h != height)
            return false;
        const int bits = SDL_BITSPERPIXEL(closest.format);
        if ((bits == 24 ? 32 : bits) != (depth == 24 ? 32 : depth) && depth == 24)
            return false;
        if (SDL_SetWindowDisplayMode(sdl, &closest) != 0
            || SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN) != 0)
            return false;
    } else {
        if (SDL_SetWindowFullscreen(sdl, 0) != 0)
            return false;
        SDL_SetWindowSize(sdl, width, height);
    }
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl, &w, &h);
    // The row flips in SetViewport, Clear, Blit and ReadPixels use m_nHeight, so the size is read
    // again after the change of mode.
    m_nWidth = w;
    m_nHeight = h;
    // The frame keeps its size in the new mode.
    if (m_nFrameWidth > 0)
        SetFrameSize(m_nFrameWidth, m_nFrameHeight);
    return true;
}

void GLRender::ShowCursor(bool show)
{
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// Keeps the caller's box, then flips it: with m_nHeight 600, a box at top 20 and 100 high starts
// at GL row 480. The projection is loaded again because its half-pixel shift depends on the
// viewport size.
void GLRender::SetViewport(int32_t left, int32_t top, int32_t width, int32_t height)
{
    m_aViewport[0] = left;
    m_aViewport[1] = top;
    m_aViewport[2] = width;
    m_aViewport[3] = height;
    glViewport(left, m_nHeight - top - height, width, height);
    LoadProjection();
}

// Clears inside rect (left, top, right, bottom) or, without one, inside the viewport. glClear
// ignores the viewport, so the scissor test sets the limits: with m_nHeight 600, rect 10, 20, 110,
// 70 becomes x 10, y 530, 100 by 50.
void GLRender::Clear(const int32_t* rect, bool color, uint32_t argb, bool depth, float z)
{
    GLbitfield mask = 0;
    if (color) {
        float c[4];
        ColorOf(argb, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    GLboolean depthWrite = GL_TRUE;
    if (depth) {
        // A depth clear obeys the depth write mask, so the mask is opened and then put back as GL
        // had it. The ZWrite value in m_sent goes on matching GL.
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    const int32_t* r = rect ? rect : nullptr;
    int32_t box[4];
    if (!r) {
        box[0] = m_aViewport[0];
        box[1] = m_aViewport[1];
        box[2] = m_aViewport[0] + m_aViewport[2];
        box[3] = m_aViewport[1] + m_aViewport[3];
        r = box;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(r[0], m_nHeight - r[3], r[2] - r[0], r[3] - r[1]);
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    if (depth)
        glDepthMask(depthWrite);
}

// SetProjection and SetViewport both end here, since each changes an input of the product.
// GL_MODELVIEW is left as the matrix mode, as SetTextureMatrix does too.
void GLRender::LoadProjection()
{
    // The engine's projection maps depth to 0..1 and whole coordinates to
    // pixel centres; GL clips depth to -1..1 and puts centres at halves.
    // Both are one more matrix after the projection: z' = 2z - w, and x, y
    // moved by half a pixel (right, and down on the screen).
    float c[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1 };
    // Clip space is 2 wide, so half a pixel in a viewport 800 wide is 1/800. In the last row the
    // entry is multiplied by w and so survives the divide as a constant shift. A zero size gets no
    // shift, which avoids dividing by it.
    if (m_aViewport[2] > 0)
        c[12] = 1.0f / static_cast<float>(m_aViewport[2]);
    if (m_aViewport[3] > 0)
        c[13] = -1.0f / static_cast<float>(m_aViewport[3]);
    float out[16];
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m_aProjection[r * 4 + k] * c[k * 4 + col];
            out[r * 4 + col] = sum;
        }
    glMatrixMode(GL_PROJECTION);
    // Row vectors times M in rows is M transposed in GL's columns: the same
    // sixteen floats.
    glLoadMatrixf(out);
    glMatrixMode(GL_MODELVIEW);
}

void GLRender::SetProjection(const float m[16])
{
    ++m_frame.stateCalls;
    std::memcpy(m_aProjection, m, sizeof m_aProjection);
    LoadProjection();
}

// Skips the load when all sixteen floats match the last ones bit for bit. SetLight also uses the
// kept copy, to know which matrix a light was placed under.
void GLRender::SetModelView(const float m[16])
{
    if (m_sent.modelViewKnown && std::memcmp(m_sent.modelView, m, sizeof m_sent.modelView) == 0)
        return;
    ++m_frame.stateCalls;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m);
    std::memcpy(m_sent.modelView, m, sizeof m_sent.modelView);
    m_sent.modelViewKnown = true;
}

// The view shares GL's model-view matrix, so lights meant to be placed by the view are set while
// it is loaded, before SetModelView replaces it.
void GLRender::SetView(const float m[16])
{
    SetModelView(m);
}

namespace {
bool SameLight(const GLLight& a, const GLLight& b)
{
    return a.kind == b.kind && std::memcmp(a.ambient, b.ambient, sizeof a.ambient) == 0
        && std::memcmp(a.diffuse, b.diffuse, sizeof a.diffuse) == 0
        && std::memcmp(a.specular, b.specular, sizeof a.specular) == 0
        && std::memcmp(a.position, b.position, sizeof a.position) == 0
        && std::memcmp(a.direction, b.direction, sizeof a.direction) == 0
        && std::memcmp(a.attenuation, b.attenuation, sizeof a.attenuation) == 0
        && std::memcmp(&a.cutoffDegrees, &b.cutoffDegrees, sizeof a.cutoffDegrees) == 0;
}
} // namespace

// A null light switches the index off. The call is skipped when the recorded on state, the light
// and the matrix it was placed under all match; for a light that is off only the state counts.
// Indices from 8 up have no record and are sent each time.
void GLRender::SetLight(int32_t index, const GLLight* light)
{
    if (index < 0 || index >= m_caps.maxLights)
        return;
    // A light is placed through the model-view matrix in force, so the same
    // light under another matrix is another light.
    const bool recorded = index < 8 && m_sent.modelViewKnown;
    if (recorded && m_sent.lightKnown[index] && m_sent.lightOn[index] == (light != nullptr)
        && (!light
            || (SameLight(m_sent.light[index], *light)
                && std::memcmp(m_sent.lightView[index], m_sent.modelView, sizeof m_sent.modelView) == 0)))
        return;
    ++m_frame.stateCalls;
    if (index < 8) {
        m_sent.lightKnown[index] = recorded;
        m_sent.lightOn[index] = light != nullptr;
        if (light) {
            m_sent.light[index] = *light;
            std::memcpy(m_sent.lightView[index], m_sent.modelView, sizeof m_sent.modelView);
        }
    }
    const GLenum id = GL_LIGHT0 + static_cast<GLenum>(index);
    if (!light) {
        glDisable(id);
        return;
    }
    glLightfv(id, GL_AMBIENT, light->ambient);
    glLightfv(id, GL_DIFFUSE, light->diffuse);
    glLightfv(id, GL_SPECULAR, light->specular);
    // Placed through the model-view matrix in force (the view, see SetView).
    if (light->kind == 0) {
        // A w of 0 makes GL read the position as a direction towards the light, hence the negated
        // vector: light shining along (0, -1, 0) is placed at (0, 1, 0, 0).
        const float toward[4] = { -light->direction[0], -light->direction[1], -light->direction[2], 0.0f };
        glLightfv(id, GL_POSITION, toward);
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
    } else {
        const float at[4] = { light->position[0], light->position[1], light->position[2], 1.0f };
        glLightfv(id, GL_POSITION, at);
        glLightfv(id, GL_SPOT_DIRECTION, light->direction);
        // Kind 2 alone uses a cone. GL accepts a cutoff of 0 to 90 degrees or exactly 180 and
        // answers others with an error, so 120 is sent as 90.
        float cutoff = light->kind == 2 ? light->cutoffDegrees : 180.0f;
        if (cutoff != 180.0f && (cutoff < 0.0f || cutoff > 90.0f))
            cutoff = 90.0f;
        glLightf(id, GL_SPOT_CUTOFF, cutoff);
        glLightf(id, GL_SPOT_EXPONENT, 0.0f);
    }
    glLightf(id, GL_CONSTANT_ATTENUATION, light->attenuation[0]);
    glLightf(id, GL_LINEAR_ATTENUATION, light->attenuation[1]);
    glLightf(id, GL_QUADRATIC_ATTENUATION, light->attenuation[2]);
    glEnable(id);
}

// GL transforms the plane through the model-view matrix in force, so equal numbers can mean
// another plane and no comparison is made. The plane cuts only while its bit in
// GLState::ClipPlanes is set.
void GLRender::SetClipPlane(int32_t index, const float plane[4])
{
    ++m_frame.stateCalls;
    if (index < 0 || index >= m_caps.maxClipPlanes)
        return;
    const GLdouble eq[4] = { plane[0], plane[1], plane[2], plane[3] };
    glClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(index), eq);
}

// All inputs are packed into 17 floats so that one comparison covers them. SetState and AfterDraw
// drop the record when vertex colours may have overwritten the material. GL allows a shininess of
// 0 to 128, so a power of 200 is sent as 128.
void GLRender::SetMaterial(const float diffuse[4], const float ambient[4], const float specular[4],
    const float emissive[4], float power)
{
    float material[17];
    std::memcpy(material, diffuse, 4 * sizeof(float));
    std::memcpy(material + 4, ambient, 4 * sizeof(float));
    std::memcpy(material + 8, specular, 4 * sizeof(float));
    std::memcpy(material + 12, emissive, 4 * sizeof(float));
    material[16] = power;
    if (m_sent.materialKnown && std::memcmp(m_sent.material, material, sizeof material) == 0)
        return;
    std::memcpy(m_sent.material, material, sizeof material);
    m_sent.materialKnown = true;
    ++m_frame.stateCalls;
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emissive);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, power < 0.0f ? 0.0f : (power > 128.0f ? 128.0f : power));
}

namespace {
void Switch(GLenum cap, bool on)
{
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}
} // namespace

// Each state has one record slot, which keeps repeated values away from GL. The meaning of value
// depends on the state: a flag, a small code, an ARGB colour or a bit mask.
void GLRender::SetState(GLState state, uint32_t value)
{
    const int32_t slot = static_cast<int32_t>(state);
    if (m_sent.known[slot] && m_sent.value[slot] == value)
        return;
    m_sent.known[slot] = true;
    m_sent.value[slot] = value;
    // Switched on, the vertex colour is copied into the material.
    if (state == GLState::VertexDiffuse && value != 0)
        m_sent.materialKnown = false;
    ++m_frame.stateCalls;
    switch (state) {
    case GLState::Lighting:
        Switch(GL_LIGHTING, value != 0);
        break;
    case GLState::VertexDiffuse:
        Switch(GL_COLOR_MATERIAL, value != 0);
        break;
    case GLState::ZTest:
        Switch(GL_DEPTH_TEST, value != 0);
        break;
    case GLState::ZWrite:
        glDepthMask(value != 0 ? GL_TRUE : GL_FALSE);
        break;
    case GLState::ZBias:
        Switch(GL_POLYGON_OFFSET_FILL, value != 0);
        Switch(GL_POLYGON_OFFSET_LINE, value != 0);
        glPolygonOffset(0.0f, -static_cast<float>(value));
        break;
    case GLState::Cull:
        // Faces that look counter-clockwise on the screen are culled by
        // making the clockwise ones the front (the sense survives GL's
        // bottom-up rows, since the picture is the same).
        if (value == 0) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            // GL culls back faces, so value 1 makes clockwise faces the front and removes
            // counter-clockwise ones; any other non-zero value does the reverse.
            glFrontFace(value == 1 ? GL_CW : GL_CCW);
        }
        break;
    case GLState::Shade:
        glShadeModel(value == 1 ? GL_SMOOTH : GL_FLAT);
        break;
    case GLState::AlphaBlend:
        Switch(GL_BLEND, value != 0);
        break;
    case GLState::AlphaTest:
        Switch(GL_ALPHA_TEST, value != 0);
        break;
    case GLState::AlphaRef:
        glAlphaFunc(GL_GREATER, static_cast<float>(value & 0xFF) / 255.0f);
        break;
    case GLState::Fog:
        Switch(GL_FOG, value != 0);
        break;
    case GLState::FogMode: {
        static const GLint c_aModes[] = { GL_LINEAR, GL_EXP, GL_EXP2 };
        // Values 0, 1 and 2 choose linear, exponential and squared exponential fog; larger ones
        // fall back to linear, which keeps the index inside the table.
        glFogi(GL_FOG_MODE, c_aModes[value < 3 ? value : 0]);
        break;
    }
    case GLState::FogColor: {
        float c[4];
        ColorOf(value, c);
        glFogfv(GL_FOG_COLOR, c);
        break;
    }
    case GLState::Specular:
        // Without specular the lights give none: the material's own colour
        // is kept by the engine and sent as black.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, value ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
        break;
    case GLState::LocalViewer:
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, value != 0 ? GL_TRUE : GL_FALSE);
        break;
    case GLState::Normalize:
        Switch(GL_NORMALIZE, value != 0);
        break;
    case GLState::Dither:
        Switch(GL_DITHER, value != 0);
        break;
    case GLState::EdgeAntialias:
        Switch(GL_LINE_SMOOTH, value != 0);
        break;
    case GLState::ClipPlanes:
        // Bit i switches plane i: 5 enables planes 0 and 2 and disables the rest. The limit of 32
        // keeps the shift within the word.
        for (int32_t i = 0; i < m_caps.maxClipPlanes && i < 32; ++i)
            Switch(GL_CLIP_PLANE0 + static_cast<GLenum>(i), (value >> i) & 1);
        break;
    case GLState::Ambient: {
        float c[4];
        ColorOf(value, c);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
        break;
    }
    }
}

void GLRender::SetBlend(int32_t source, int32_t dest)
{
    if (m_sent.blendKnown && m_sent.blend[0] == source && m_sent.blend[1] == dest)
        return;
    m_sent.blendKnown = true;
    m_sent.blend[0] = source;
    m_sent.blend[1] = dest;
    ++m_frame.stateCalls;
    // "Both" factors set the source and the matching destination at once.
    if (source == 10) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        return;
    }
    if (source == 11) {
        glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
        return;
    }
    glBlendFunc(BlendFactor(source), BlendFactor(dest));
}

void GLRender::SetFogRange(float start, float end, float density)
{
    const float fog[3] = { start, end, density };
    if (m_sent.fogKnown && std::memcmp(m_sent.fog, fog, sizeof fog) == 0)
        return;
    m_sent.fogKnown = true;
    std::memcpy(m_sent.fog, fog, sizeof fog);
    ++m_frame.stateCalls;
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
    glFogf(GL_FOG_DENSITY, density);
}

// GL may hand out a name that was deleted earlier, so sampling kept under it is dropped before the
// name is returned.
uint32_t GLRender::CreateTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    ForgetSampling(name);
    return name;
}

void GLRender::ForgetSampling(uint32_t texture)
{
    auto& list = m_sent.sampling;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].first == texture) {
            list[i] = list.back();
            list.pop_back();
            return;
        }
}

void GLRender::DeleteTexture(uint32_t texture)
{
    if (!texture || !m_pContext)
        return;
    GLuint name = texture;
    glDeleteTextures(1, &name);
    // A deleted texture is unbound from every unit, and its name may come
    // back for another.
    ForgetSampling(texture);
    // A unit that last had this texture must send its next bind even if the same number returns.
    // The bound names become 0, as GL falls back to there, so SetSampler does not look up the dead
    // name.
    for (UnitRecord& unit : m_sent.unit) {
        if (unit.texture == texture)
            unit.bindKnown = false;
        for (uint32_t& bound : unit.bound)
            bound = bound == texture ? 0 : bound;
    }
}

// GL's texture calls act on the active unit, so the per-unit setters come through here first.
// BeginPlain and EndPlain switch units past this record, and EndPlain resets it to -1.
void GLRender::ActiveUnit(int32_t unit)
{
    if (unit != m_nActiveUnit) {
        g_pActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        m_nActiveUnit = unit;
    }
}

// Sends one mip level, and for a cube one face, counted from GL_TEXTURE_CUBE_MAP_POSITIVE_X. A
// zero texture, null pixels or an unknown format is ignored without a report. The work is done on
// unit 0, which ends up switched off.
void GLRender::UploadTexture(uint32_t texture, bool cube, int32_t face, int32_t level, int32_t levels,
    int32_t format, int32_t width, int32_t height, int32_t pitch, const uint8_t* pixels)
{
    UploadFormat f;
    if (!texture || !pixels || !UploadFormatOf(format, &f))
        return;
    ActiveUnit(0);
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glBindTexture(target, texture);
    // Tells GL how many levels will come: 4 levels give a maximum of 3. Otherwise a chain that
    // stops early would leave the texture incomplete for mip filters.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels > 1 ? levels - 1 : 0);
    // The row length is in pixels: a pitch of 1024 bytes at 4 bytes per pixel gives 256. The reset
    // to 0 below makes later uploads use the image width again.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / f.bytes);
    const GLenum image = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face) : GL_TEXTURE_2D;
    glTexImage2D(image, level, f.internal, width, height, 0, f.format, f.type, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Unit 0 holds the texture now; the next bind sets it again.
    glBindTexture(target, 0);
    m_bCubeBound[0] = false;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    // The calls above went past BindTexture, so unit 0 is marked unknown and the next bind is sent
    // in full. Only the target used here loses its bound name.
    m_sent.unit[0].bindKnown = false;
    m_sent.unit[0].bound[cube ? 1 : 0] = 0;
}

// Texture 0 disables both targets but leaves the old texture bound, so bound and m_bCubeBound
// still tell SetSampler where filters go. For a real texture the other target is disabled, since
// GL prefers the cube map when both are on.
void GLRender::BindTexture(int32_t unit, uint32_t texture, bool cube)
{
    if (unit < 0 || unit >= m_caps.textureUnits)
        return;
    UnitRecord& sent = m_sent.unit[unit];
    // Texture 0 records only that the unit is off; what stays bound there is
    // not the record's.
    if (sent.bindKnown && sent.texture == texture && (texture == 0 || sent.cube == cube))
        return;
    ++m_frame.stateCalls;
    ActiveUnit(unit);
    sent.bindKnown = true;
    sent.texture = texture;
    sent.cube = cube;
    if (!texture) {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP);
        return;
    }
    glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, texture);
    sent.bound[cube ? 1 : 0] = texture;
    glDisable(cube ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP);
    glEnable(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    m_bCubeBound[unit] = cube;
}

void GLRender::BindBlankTexture(int32_t unit)
{
    BindTexture(unit, m_uBlankTexture, false);
}

// The LOD bias is compared by unit, the filters and wrapping by texture, and both must match for
// the call to be skipped. With no texture bound there is no entry to compare, so the call is sent
// each time.
void GLRender::SetSampler(
    int32_t unit, bool clampU, bool clampV, bool minLinear, bool magLinear, int32_t mip, float lodBias)
{
    if (unit < 0 || unit >= m_caps.textureUnits)
        return;
    // Filters and wrapping belong to the texture, the bias to the unit.
    UnitRecord& sent = m_sent.unit[unit];
    const bool biasSent = sent.lodBiasKnown && std::memcmp(&sent.lodBias, &lodBias, sizeof lodBias) == 0;
    // The filters go to the texture the unit holds, also when the unit is
    // switched off.
    const uint32_t texture = sent.bound[m_bCubeBound[unit] ? 1 : 0];
    Sampling* kept = nullptr;
    if (texture != 0) {
        for (auto& entry : m_sent.sampling)
            if (entry.first == texture)
                kept = &entry.second;
        if (kept && biasSent && kept->clampU == clampU && kept->clampV == clampV
            && kept->minLinear == minLinear && kept->magLinear == magLinear && kept->mip == mip)
            return;
        const Sampling now = { clampU, clampV, minLinear, magLinear, mip };
        if (kept) {
            *kept = now;
        } else {
            m_sent.sampling.emplace_back(texture, now);
        }
    }
    sent.lodBiasKnown = true;
    sent.lodBias = lodBias;
    ++m_frame.stateCalls;
    ActiveUnit(unit);
    const GLenum target = m_bCubeBound[unit] ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, clampU ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, clampV ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    // Mip codes other than 1 and 2 use no mip levels. Code 1 takes the nearest level and 2 blends
    // two, while minLinear filters inside a level: minLinear with 2 gives GL_LINEAR_MIPMAP_LINEAR.
    GLint min = minLinear ? GL_LINEAR : GL_NEAREST;
    if (mip == 1)
        min = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip == 2)
        min = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, lodBias);
}

// Translates one texture stage into GL_COMBINE settings, colour and alpha apart. COMBINE_DISABLE
// as the colour op returns before the record is touched, so the combiner GL still holds stays
// known and need not be sent again when the unit comes back.
void GLRender::SetCombiner(int32_t unit, const GLCombiner& c)
{
    if (unit < 0 || unit >= m_caps.textureUnits)
        return;
    UnitRecord& sent = m_sent.unit[unit];
    if (c.colorOp == COMBINE_DISABLE) {
        // The unit is switched off; its combiner stays as it was.
        BindTexture(unit, 0, false);
        return;
    }
    if (sent.combinerKnown && std::memcmp(&sent.combiner, &c, sizeof c) == 0)
        return;
    sent.combinerKnown = true;
    sent.combiner = c;
    ++m_frame.stateCalls;
    ActiveUnit(unit);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // Modulate with scale 1 is the start and also what a code missing from the switch gets. The 2X
    // and 4X ops change only the scale: 0.5 times 0.5 at 2X gives 0.5.
    GLint op = GL_MODULATE;
    GLfloat scale = 1.0f;
    switch (c.colorOp) {
    case COMBINE_SELECT:
        op = GL_REPLACE;
        break;
    case COMBINE_MODULATE2X:
        scale = 2.0f;
        break;
    case COMBINE_MODULATE4X:
        scale = 4.0f;
        break;
    case COMBINE_ADD:
        op = GL_ADD;
        break;
    case COMBINE_SUBTRACT:
        op = GL_SUBTRACT;
        break;
    case COMBINE_DOT3:
        op = GL_DOT3_RGB;
        break;
    default:
        break;
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, op);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, scale);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, static_cast<GLint>(ArgSource(c.colorArg1)));
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, static_cast<GLint>(ArgSource(c.colorArg2)));
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);

    // Replacing with the first argument is the default and covers COMBINE_SELECT. COMBINE_DISABLE
    // does the same with GL_PREVIOUS, passing the earlier unit's alpha through.
    GLint alpha = GL_REPLACE;
    GLint a1 = static_cast<GLint>(ArgSource(c.alphaArg1));
    switch (c.alphaOp) {
    case COMBINE_DISABLE:
        a1 = GL_PREVIOUS;
        break;
    case COMBINE_MODULATE:
    case COMBINE_MODULATE2X:
    case COMBINE_MODULATE4X:
        alpha = GL_MODULATE;
        break;
    case COMBINE_ADD:
        alpha = GL_ADD;
        break;
    case COMBINE_SUBTRACT:
        alpha = GL_SUBTRACT;
        break;
    default:
        break;
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, alpha);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, a1);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, static_cast<GLint>(ArgSource(c.alphaArg2)));
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
}

// GL keeps a constant colour per unit while the caller has one for all, so a change goes to each
// unit in use. SetCombiner reads it as GL_CONSTANT for ARG_FACTOR.
void GLRender::SetTextureFactor(uint32_t argb)
{
    if (m_sent.factorKnown && m_sent.factor == argb)
        return;
    m_sent.factorKnown = true;
    m_sent.factor = argb;
    ++m_frame.stateCalls;
    float c[4];
    ColorOf(argb, c);
    for (int32_t unit = 0; unit < m_caps.textureUnits; ++unit) {
        ActiveUnit(unit);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
    }
}

// The coordinate set is stored before the comparison, because BindArrays uses it at the next draw
// even if the mode is unchanged. Mode 0 takes coordinates from the vertices, 4 and 5 from the
// normal and the reflection, other modes from the eye-space position.
void GLRender::SetTexGen(int32_t unit, int32_t mode, int32_t coordSet)
{
    if (unit < 0 || unit >= m_caps.textureUnits)
        return;
    m_aCoordSet[unit] = coordSet;
    // The eye planes are taken under an identity matrix: the same mode is
    // the same generation whatever the matrices.
    UnitRecord& sent = m_sent.unit[unit];
    if (sent.texGenKnown && sent.texGen == mode)
        return;
    sent.texGenKnown = true;
    sent.texGen = mode;
    ++m_frame.stateCalls;
    ActiveUnit(unit);
    const GLenum coords[4] = { GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q };
    const GLenum names[4] = { GL_S, GL_T, GL_R, GL_Q };
    if (mode == 0) {
        for (GLenum c : coords)
            glDisable(c);
        return;
    }
    if (mode == 4 || mode == 5) {
        const GLint gen = mode == 4 ? GL_NORMAL_MAP : GL_REFLECTION_MAP;
        for (int i = 0; i < 3; ++i) {
            glTexGeni(names[i], GL_TEXTURE_GEN_MODE, gen);
            glEnable(coords[i]);
        }
        glDisable(GL_TEXTURE_GEN_Q);
        return;
    }
    // Eye-space position: the planes are taken under an identity model-view.
    glMatrixMode(GL_MODELVIEW);
    // The push and pop keep the loaded matrix, so m_sent.modelView still matches GL afterwards.
    glPushMatrix();
    glLoadIdentity();
    for (int i = 0; i < 4; ++i) {
        GLfloat plane[4] = { 0, 0, 0, 0 };
        // Plane i holds a single 1 at place i, so S, T, R and Q become eye-space x, y, z and w.
        plane[i] = 1.0f;
        glTexGeni(names[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGenfv(names[i], GL_EYE_PLANE, plane);
        glEnable(coords[i]);
    }
    glPopMatrix();
}

// Null means identity and is recorded by a flag alone; sent.matrix then keeps older numbers, which
// are not compared until a real matrix has been sent again.
void GLRender::SetTextureMatrix(int32_t unit, const float* m)
{
    if (unit < 0 || unit >= m_caps.textureUnits)
        return;
    UnitRecord& sent = m_sent.unit[unit];
    if (sent.matrixKnown && sent.identity == (m == nullptr)
        && (!m || std::memcmp(sent.matrix, m, sizeof sent.matrix) == 0))
        return;
    sent.matrixKnown = true;
    sent.identity = m == nullptr;
    if (m)
        std::memcpy(sent.matrix, m, sizeof sent.matrix);
    ++m_frame.stateCalls;
    ActiveUnit(unit);
    glMatrixMode(GL_TEXTURE);
    if (m)
        glLoadMatrixf(m);
    else
        glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

namespace {

// A part of the vertices at a byte offset: an address in memory, or an
// offset into the bound buffer (base 0).
const void* At(uintptr_t base, int32_t offset)
{
    return reinterpret_cast<const void*>(base + static_cast<uintptr_t>(offset));
}

// Points the arrays at the vertices, in memory or in the bound buffer;
// colours that GL cannot read as BGRA words are swizzled into scratch (only
// from memory: the device has no buffers then).
void BindArrays(const GLVertexLayout& layout, uintptr_t base, int32_t count, const int32_t* coordSets,
    int32_t units, std::vector<uint8_t>& scratch)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, layout.stride, At(base, 0));
    if (layout.normalOffset >= 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, layout.stride, At(base, layout.normalOffset));
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    if (layout.colorOffset >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        if (g_bBgraColors) {
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, layout.stride, At(base, layout.colorOffset));
        } else {
            const uint8_t* words = reinterpret_cast<const uint8_t*>(base);
            // Stored colour bytes run blue, green, red, alpha and GL gets red first: 10 20 30 FF
            // becomes 30 20 10 FF. GL reads client arrays at the draw, so scratch must keep its
            // address and contents until then.
            scratch.resize(static_cast<size_t>(count) * 4);
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t* c = words + static_cast<size_t>(i) * layout.stride + layout.colorOffset;
                uint8_t* o = scratch.data() + static_cast<size_t>(i) * 4;
                o[0] = c[2];
                o[1] = c[1];
                o[2] = c[0];
                o[3] = c[3];
            }
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, scratch.data());
        }
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    for (int32_t unit = 0; unit < units; ++unit) {
        g_pClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        // Each unit reads the coordinate set SetTexGen chose for it. A set the layout lacks
        // switches the array off; left on, it would go on reading through an earlier layout's
        // pointer.
        const int32_t set = coordSets[unit];
        if (set >= 0 && set < layout.texCount) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(layout.texSize[set], GL_FLOAT, layout.stride, At(base, layout.texOffset[set]));
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    g_pClientActiveTexture(GL_TEXTURE0);
}

// The current normal and colour a list without them draws with are set
// only when they may have changed: *plainNormal and *whiteColor say they
// hold (0, 0, -1) and white. The colour is set again whenever the vertex
// colour feeds the material (keepColor false), since setting it is what
// copies it there.
void SetPlainVertex(const GLVertexLayout& layout, bool* plainNormal, bool* whiteColor, bool keepColor)
{
    if (layout.normalOffset >= 0) {
        // An array leaves the current normal undefined.
        *plainNormal = false;
    } else {
        if (!*plainNormal)
            glNormal3f(0.0f, 0.0f, -1.0f);
        *plainNormal = true;
    }
    if (layout.colorOffset >= 0) {
        *whiteColor = false;
    } else {
        if (!*whiteColor || !keepColor)
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        *whiteColor = true;
    }
}

} // namespace

// True only when VertexDiffuse is known to be off. Before its first SetState it counts as on,
// which at worst sends a colour or material again.
bool GLRender::ColorKept() const
{
    const int32_t slot = static_cast<int32_t>(GLState::VertexDiffuse);
    return m_sent.known[slot] && m_sent.value[slot] == 0;
}

// Open alone reads the flag, so a change takes hold at the next Open and a context already open
// keeps its buffers.
void GLRender::ForceClientArrays(bool on)
{
    g_bForceClientArrays = on;
}

// Calls through g_buffers without a test, so a non-zero buffer may come here only while m_bBuffers
// is true. Binding 0 makes GL read array pointers as memory addresses again.
void GLRender::BindArrayBuffer(uint32_t buffer)
{
    if (buffer == m_uArrayBuffer)
        return;
    g_buffers.bindBuffer(GL_ARRAY_BUFFER, buffer);
    m_uArrayBuffer = buffer;
}

// Returns 0 when buffers are off, bytes is not positive or GL gives no name; the other buffer
// methods ignore 0. The new buffer stays bound.
uint32_t GLRender::CreateBuffer(const uint8_t* data, int32_t bytes)
{
    if (!m_bBuffers || bytes <= 0)
        return 0;
    GLuint name = 0;
    g_buffers.genBuffers(1, &name);
    if (name == 0)
        return 0;
    BindArrayBuffer(name);
    g_buffers.bufferData(GL_ARRAY_BUFFER, bytes, data, GL_STATIC_DRAW);
    ++m_nBuffersLive;
    // Adds up bytes sent since Open, not memory in use: updates add to it and deletion takes
    // nothing away.
    m_nBufferBytes += bytes;
    return name;
}

void GLRender::UpdateBuffer(uint32_t buffer, int32_t offset, const uint8_t* data, int32_t bytes)
{
    if (!m_bBuffers || buffer == 0 || bytes <= 0 || offset < 0)
        return;
    BindArrayBuffer(buffer);
    g_buffers.bufferSubData(GL_ARRAY_BUFFER, offset, bytes, data);
    m_nBufferBytes += bytes;
}

// Calling bufferData with null gives the buffer new storage, so the driver need not wait for draws
// still reading the old one. Then the first bytes are filled; what lies between bytes and capacity
// stays undefined.
void GLRender::StreamBuffer(uint32_t buffer, int32_t capacity, const uint8_t* data, int32_t bytes)
{
    if (!m_bBuffers || buffer == 0 || capacity <= 0 || bytes < 0 || bytes > capacity)
        return;
    BindArrayBuffer(buffer);
    g_buffers.bufferData(GL_ARRAY_BUFFER, capacity, nullptr, GL_STREAM_DRAW);
    if (bytes > 0)
        g_buffers.bufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
    m_nBufferBytes += bytes;
}

// GL may give the same name to a later buffer. With the two records kept, that buffer would pass
// for already bound, or for the one the arrays read, and calls it needs would be skipped.
void GLRender::DeleteBuffer(uint32_t buffer)
{
    if (!m_bBuffers || buffer == 0)
        return;
    if (m_uArrayBuffer == buffer)
        m_uArrayBuffer = 0; // deleting a bound buffer unbinds it
    if (m_sent.arrays.buffer == buffer)
        m_sent.arrays.known = false; // and the arrays that read it
    GLuint name = buffer;
    g_buffers.deleteBuffers(1, &name);
    --m_nBuffersLive;
}

// Draws from memory: with first 100 and a stride of 32, the arrays start 3200 bytes in and GL
// begins at 0. A bound buffer is released before, as GL would take the addresses for offsets into
// it.
void GLRender::Draw(
    GLPrim prim, const GLVertexLayout& layout, const uint8_t* vertices, int32_t first, int32_t count)
{
    if (!vertices || count <= 0)
        return;
    if (m_uArrayBuffer != 0)
        BindArrayBuffer(0);
    // Pointing the arrays at the first vertex keeps the colour scratch small.
    const uint8_t* base = vertices + static_cast<size_t>(first) * layout.stride;
    m_sent.arrays.known = false;
    BindArrays(layout, reinterpret_cast<uintptr_t>(base), count, m_aCoordSet, m_caps.textureUnits, m_scratch);
    SetPlainVertex(layout, &m_sent.normalKnown, &m_sent.colorKnown, ColorKept());
    glDrawArrays(Primitive(prim), 0, count);
    AfterDraw(false, count, 0);
}

// vertexCount is one past the highest vertex: lowest 10 and vertexCount 50 promise GL indices from
// 10 to 49, and 40 vertices are counted. Indices count from the start of vertices, not from
// lowest.
void GLRender::DrawIndexed(GLPrim prim, const GLVertexLayout& layout, const uint8_t* vertices, int32_t lowest,
    int32_t vertexCount, const uint16_t* indices, int32_t count)
{
    if (!vertices || !indices || count <= 0 || vertexCount <= 0 || lowest < 0 || lowest >= vertexCount)
        return;
    if (m_uArrayBuffer != 0)
        BindArrayBuffer(0);
    m_sent.arrays.known = false;
    BindArrays(layout, reinterpret_cast<uintptr_t>(vertices), vertexCount, m_aCoordSet, m_caps.textureUnits,
        m_scratch);
    SetPlainVertex(layout, &m_sent.normalKnown, &m_sent.colorKnown, ColorKept());
    glDrawRangeElements(Primitive(prim), static_cast<GLuint>(lowest), static_cast<GLuint>(vertexCount - 1),
        count, GL_UNSIGNED_SHORT, indices);
    AfterDraw(false, vertexCount - lowest, count);
}

// Hands first to GL instead of moving the arrays as Draw does, so draws from different parts of
// one buffer share the same array setup.
void GLRender::DrawBuffer(
    GLPrim prim, const GLVertexLayout& layout, uint32_t buffer, int32_t first, int32_t count)
{
    if (!m_bBuffers || buffer == 0 || count <= 0 || first < 0)
        return;
    BindBufferArrays(layout, buffer);
    glDrawArrays(Primitive(prim), first, count);
    AfterDraw(true, count, 0);
}

void GLRender::DrawIndexedBuffer(GLPrim prim, const GLVertexLayout& layout, uint32_t buffer, int32_t lowest,
    int32_t vertexCount, const uint16_t* indices, int32_t count)
{
    if (!m_bBuffers || buffer == 0 || !indices || count <= 0 || vertexCount <= 0 || lowest < 0
        || lowest >= vertexCount)
        return;
    BindBufferArrays(layout, buffer);
    glDrawRangeElements(Primitive(prim), static_cast<GLuint>(lowest), static_cast<GLuint>(vertexCount - 1),
        count, GL_UNSIGNED_SHORT, indices);
    AfterDraw(true, vertexCount - lowest, count);
}

void GLRender::BindBufferArrays(const GLVertexLayout& layout, uint32_t buffer)
{
    // Draws from one list follow each other (the passes of the sea, the
    // parts of a hull, every ship of a class): the arrays already read its
    // buffer as this layout wants, and setting them again would only make
    // the driver check them again.
    ArrayRecord& sent = m_sent.arrays;
    const int32_t units = m_caps.textureUnits;
    const bool same = sent.known && sent.buffer == buffer
        && std::memcmp(&sent.layout, &layout, sizeof layout) == 0
        && std::equal(m_aCoordSet, m_aCoordSet + units, sent.coordSet);
    // Array pointers remember the buffer that was bound when they were set. On a match nothing
    // needs binding, even if UpdateBuffer has bound another buffer since.
    if (!same) {
        BindArrayBuffer(buffer);
        // Base 0 makes the offsets count from the start of the buffer. A count of 0 is enough,
        // because buffers are used only with g_bBgraColors, when no colours are copied.
        BindArrays(layout, 0, 0, m_aCoordSet, units, m_scratch);
        sent.known = true;
        sent.buffer = buffer;
        sent.layout = layout;
        std::copy(m_aCoordSet, m_aCoordSet + units, sent.coordSet);
    }
    SetPlainVertex(layout, &m_sent.normalKnown, &m_sent.colorKnown, ColorKept());
}

void GLRender::AfterDraw(bool fromBuffer, int32_t vertices, int32_t indices)
{
    // A draw whose colours feed the material leaves it what they made it.
    if (!ColorKept())
        m_sent.materialKnown = false;
    ++m_frame.draws;
    m_frame.bufferDraws += fromBuffer ? 1 : 0;
    m_frame.vertices += vertices;
    m_frame.indices += indices;
}

// Saves GL's state and sets up flat drawing, one unit per pixel from the bottom left, with tests,
// lighting and texturing off. These calls go past m_sent, which stays right only because EndPlain
// restores GL, so the two must come in pairs.
void GLRender::BeginPlain(int32_t width, int32_t height)
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, width, height);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    for (int32_t i = 0; i < m_caps.maxClipPlanes; ++i)
        glDisable(GL_CLIP_PLANE0 + static_cast<GLenum>(i));
    // Runs from the last unit down so that unit 0 is active at the end, where Blit binds its
    // texture. Each unit's matrix is pushed by hand, as glPushAttrib does not save matrices.
    for (int32_t unit = m_caps.textureUnits - 1; unit >= 0; --unit) {
        g_pActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
    }
    glMatrixMode(GL_MODELVIEW);
}

// Pops the matrices by hand and the rest through glPopAttrib, which also restores the viewport,
// matrix mode and active unit. The unit switched past ActiveUnit here, so -1 makes its next call
// reach GL.
void GLRender::EndPlain()
{
    for (int32_t unit = m_caps.textureUnits - 1; unit >= 0; --unit) {
        g_pActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    m_nActiveUnit = -1;
}

// Copies source texels to dest pixels, both given as left, top, right, bottom. Nearest filtering
// keeps the texels exact when the sizes match. Texel 64 of 256 becomes coordinate 0.25.
void GLRender::Blit(
    uint32_t texture, int32_t texWidth, int32_t texHeight, const int32_t source[4], const int32_t dest[4])
{
    if (!texture || texWidth <= 0 || texHeight <= 0)
        return;
    // The copy sets the texture's own filters and wrapping.
    ForgetSampling(texture);
    BeginPlain(m_nWidth, m_nHeight);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const float u0 = static_cast<float>(source[0]) / static_cast<float>(texWidth);
    const float v0 = static_cast<float>(source[1]) / static_cast<float>(texHeight);
    const float u1 = static_cast<float>(source[2]) / static_cast<float>(texWidth);
    const float v1 = static_cast<float>(source[3]) / static_cast<float>(texHeight);
    // Window rows count from the bottom.
    const float x0 = static_cast<float>(dest[0]), x1 = static_cast<float>(dest[2]);
    // The top edge gets v0: with m_nHeight 600, dest rows 0 to 100 become y 600 and 500.
    const float y0 = static_cast<float>(m_nHeight - dest[1]), y1 = static_cast<float>(m_nHeight - dest[3]);
    PlainQuad(u0, v0, u1, v1, x0, y0, x1, y1);
    glBindTexture(GL_TEXTURE_2D, 0);
    EndPlain();
}

void GLRender::PlainQuad(float u0, float v0, float u1, float v1, float x0, float y0, float x1, float y1)
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(u0, v0);
    glVertex2f(x0, y0);
    glTexCoord2f(u1, v0);
    glVertex2f(x1, y0);
    glTexCoord2f(u1, v1);
    glVertex2f(x1, y1);
    glTexCoord2f(u0, v1);
    glVertex2f(x0, y1);
    glEnd();
}

// Copies a box counted from the top left into out as four-byte BGRA pixels, with pitch bytes from
// row to row. GL delivers the lowest row first, so the rows are copied in reverse: of 100, row 0
// of out is row 99 of rows.
bool GLRender::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out, int32_t pitch)
{
    if (!m_pContext || width <= 0 || height <= 0 || !out)
        return false;
    std::vector<uint8_t> rows(static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
    // With a frame buffer object in use, the picture is read from its first colour attachment, not
    // from the back buffer.
    glReadBuffer(m_uFrameBuffer != 0 ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glReadPixels(x, m_nHeight - y - height, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(out + static_cast<size_t>(r) * pitch,
            rows.data() + static_cast<size_t>(height - 1 - r) * width * 4, static_cast<size_t>(width) * 4);
    // An error left by an earlier GL call and not yet fetched makes this false as well.
    return glGetError() == GL_NO_ERROR;
}

// Fetching an error clears it in GL, so the same one is not reported twice. Without a context the
// answer is 0, the value of GL_NO_ERROR.
uint32_t GLRender::TakeError()
{
    return m_pContext ? static_cast<uint32_t>(glGetError()) : 0;
}

} // namespace port
