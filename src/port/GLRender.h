#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "port/DesktopModes.h"

// The OpenGL render device: an OpenGL 2.1 compatibility context made from the
// program's SDL window, driven with the fixed-function pipeline. The engine
// talks to it in its own numbers (blend factors, cull modes, pixel-format
// codes, stage combinations) and with row-vector matrices as it keeps them;
// the conversions to GL (depth range, pixel centres, window rows counted from
// the bottom) happen here. No GL or SDL type leaves this header.
namespace port {

// One display of the machine as the device list shows it.
struct GLDisplayDevice
{
    std::string name; // "Display 0"
    std::string description; // what the configuration names
    DesktopMode current = { 0, 0, 0 };
    std::vector<DesktopMode> modes;
};

// The displays SDL reports (video started for the call when it was not).
bool EnumerateGLDisplays(std::vector<GLDisplayDevice>& out);

struct GLCaps
{
    std::string vendor;
    std::string renderer;
    std::string version;
    int32_t maxTextureSize = 0;
    int32_t textureUnits = 1;
    int32_t maxLights = 8;
    int32_t maxClipPlanes = 6;
    int32_t depthBits = 0;
    int32_t colorBits = 32;
    bool cubeMaps = false;
    bool dot3 = false; // texture-environment dot products
    bool lineSmooth = true;
};

// What one frame handed to the driver: the draw calls, the vertices they
// span (an indexed draw fetches its whole range) and the indices, and the
// calls that set matrices, lights, materials, switches and texture units.
struct GLDrawStats
{
    int32_t draws = 0;
    int32_t bufferDraws = 0; // of the draws, those read from device buffers
    int64_t vertices = 0;
    int64_t indices = 0;
    int32_t stateCalls = 0;
};

enum class GLPrim { Points, Lines, LineStrip, Triangles, TriangleStrip, TriangleFan };

// Where the parts of one vertex lie, in bytes from its start.
struct GLVertexLayout
{
    int32_t stride = 12;
    int32_t normalOffset = -1; // -1: none
    int32_t colorOffset = -1; // 0xAARRGGBB words
    int32_t texCount = 0;
    int32_t texSize[4] = { 0, 0, 0, 0 };
    int32_t texOffset[4] = { 0, 0, 0, 0 };
};

// One light as the fixed-function pipeline takes it. Position and direction
// are in world space; the device places them with the view matrix it is
// given.
struct GLLight
{
    int32_t kind = 0; // 0 directional, 1 point, 2 spot
    float ambient[4] = { 0, 0, 0, 1 };
    float diffuse[4] = { 1, 1, 1, 1 };
    float specular[4] = { 0, 0, 0, 1 };
    float position[3] = { 0, 0, 0 };
    float direction[3] = { 0, 0, 1 }; // the way the light shines
    float attenuation[3] = { 1, 0, 0 };
    float cutoffDegrees = 180.0f;
};

// The arguments and operations of one texture unit's combiner.
enum GLArg : int32_t { ARG_TEXTURE = 0, ARG_CURRENT = 1, ARG_DIFFUSE = 2, ARG_FACTOR = 3 };
enum GLCombineOp : int32_t {
    COMBINE_DISABLE = 0, // the unit passes what came before
    COMBINE_SELECT = 1, // argument 1
    COMBINE_MODULATE = 2,
    COMBINE_MODULATE2X = 3,
    COMBINE_MODULATE4X = 4,
    COMBINE_ADD = 5,
    COMBINE_SUBTRACT = 6, // argument 1 - argument 2
    COMBINE_DOT3 = 7,
};
struct GLCombiner
{
    int32_t colorOp = COMBINE_MODULATE;
    int32_t colorArg1 = ARG_TEXTURE;
    int32_t colorArg2 = ARG_CURRENT;
    int32_t alphaOp = COMBINE_SELECT;
    int32_t alphaArg1 = ARG_CURRENT;
    int32_t alphaArg2 = ARG_CURRENT;
};

// Switches and values by name; the numbers are the engine's.
enum class GLState {
    Lighting, // 0/1
    VertexDiffuse, // 1: the diffuse colour comes from the vertices
    ZTest, // 0 off, else on
    ZWrite,
    ZBias, // the engine's z-bias (0..16)
    Cull, // 0 none, 1 counter-clockwise, 2 clockwise faces culled
    Shade, // 1 Gouraud, else flat
    AlphaBlend,
    AlphaTest, // on: pass alpha greater than the reference
    AlphaRef, // 0..255
    Fog,
    FogMode, // 0 linear, 1 exp, 2 exp2
    FogColor, // 0xAARRGGBB
    Specular,
    LocalViewer,
    Normalize,
    Dither,
    EdgeAntialias,
    ClipPlanes, // bit mask
    Ambient, // 0xAARRGGBB
};

class GLRender
{
public:
    GLRender() = default;
    ~GLRender();
    GLRender(const GLRender&) = delete;
    GLRender& operator=(const GLRender&) = delete;

    // Makes the context on the window (an SDL window of the port's own) and
    // the default states. False when GL 2.1 is not to be had; Failure() then
    // says why, in words for the player.
    bool Open(void* window);
    const std::string& Failure() const { return m_sFailure; }
    void Close();
    bool IsOpen() const { return m_pContext != nullptr; }
    const GLCaps& Caps() const { return m_caps; }
    // The size of the frame the engine draws, in pixels: the drawable's own
    // size unless SetFrameSize gave another.
    int32_t GetWidth() const { return m_nWidth; }
    int32_t GetHeight() const { return m_nHeight; }

    // Makes the frame width x height whatever the window's size. When the
    // drawable is another size, the frame is drawn off screen and Present
    // shows it scaled to fit the window, its aspect kept, centred between
    // black bars; the window maps the mouse back (port::SetMainWindowFrame).
    // Without off-screen drawing the window is made the frame's size instead.
    // False when the frame cannot be had: then it is the drawable's size.
    bool SetFrameSize(int32_t width, int32_t height);
    // Whether the frame is drawn off screen and scaled to the window.
    bool IsFrameScaled() const { return m_uFrameBuffer != 0; }
    // The window's picture as Present shows it, frame and bars, as 32-bit
    // BGRA rows, top row first; the window's size in pixels.
    bool ReadWindow(std::vector<uint8_t>& bgra, int32_t* width, int32_t* height);

    // Moves the window onto one of the displays EnumerateGLDisplays lists.
    bool MoveToDisplay(int32_t display);
    // Full screen in the mode nearest to width x height x depth, or back to a
    // window of that size. False when the display refuses the mode.
    bool SetFullScreen(bool on, int32_t width, int32_t height, int32_t depth);
    // Shows the back buffer.
    void Present();
    // Shows or hides the mouse cursor over the window.
    static void ShowCursor(bool show);

    // The viewport in pixels from the top-left corner of the window.
    void SetViewport(int32_t left, int32_t top, int32_t width, int32_t height);
    // Clears depth (and colour when colour is set) inside a rectangle from the
    // top-left corner; a null rectangle clears the viewport.
    void Clear(const int32_t* rect, bool color, uint32_t argb, bool depth, float z);

    // Matrices in the engine's row-vector form. The projection maps depth to
    // 0..1 and puts pixel centres on whole coordinates; the device turns it
    // into its own. The model-view matrix is world x view.
    void SetProjection(const float m[16]);
    void SetModelView(const float m[16]);
    // Lights and clip planes are placed in world space through the view matrix.
    void SetView(const float m[16]);
    void SetLight(int32_t index, const GLLight* light); // null: switched off
    void SetClipPlane(int32_t index, const float plane[4]);

    void SetMaterial(const float diffuse[4], const float ambient[4], const float specular[4],
        const float emissive[4], float power);
    void SetState(GLState state, uint32_t value);
    void SetBlend(int32_t source, int32_t dest); // engine blend factors 0..11
    void SetFogRange(float start, float end, float density);

    // Textures: a name per image. Format is the engine's pixel-format code.
    uint32_t CreateTexture();
    void DeleteTexture(uint32_t texture);
    // One level (or, for a cube map, one face 0..5 of the top level) from
    // rows of pitch bytes. levels: the count the texture will have.
    void UploadTexture(uint32_t texture, bool cube, int32_t face, int32_t level, int32_t levels,
        int32_t format, int32_t width, int32_t height, int32_t pitch, const uint8_t* pixels);
    // Binds a texture to a unit and enables it (0 disables the unit).
    void BindTexture(int32_t unit, uint32_t texture, bool cube);
    // Binds a 1 x 1 opaque white texture: the unit then runs its combiner on
    // the colours before it (a disabled unit is skipped altogether).
    void BindBlankTexture(int32_t unit);
    // Sampling of the texture bound to a unit; mip: 0 none, 1 nearest, 2 linear.
    void SetSampler(
        int32_t unit, bool clampU, bool clampV, bool minLinear, bool magLinear, int32_t mip, float lodBias);
    void SetCombiner(int32_t unit, const GLCombiner& combiner);
    void SetTextureFactor(uint32_t argb);
    // 0 none, 1 eye-space position, 4 eye-space normal, 5 reflection vector.
    void SetTexGen(int32_t unit, int32_t mode, int32_t coordSet);
    void SetTextureMatrix(int32_t unit, const float* m); // null: identity

    void Draw(
        GLPrim prim, const GLVertexLayout& layout, const uint8_t* vertices, int32_t first, int32_t count);
    // The indices reach the vertices lowest to vertexCount - 1: the driver
    // fetches and transforms that range, whatever lies outside it is left.
    void DrawIndexed(GLPrim prim, const GLVertexLayout& layout, const uint8_t* vertices, int32_t lowest,
        int32_t vertexCount, const uint16_t* indices, int32_t count);
    // Vertex buffers kept on the device. A list's words are sent to its
    // buffer once after each change and drawn from there, instead of handing
    // its memory to the driver at every draw. Without buffers (a driver that
    // lacks them or cannot read BGRA colours from them, or ForceClientArrays)
    // the device reports none and the lists are drawn from memory as before.
    bool HasBuffers() const { return m_bBuffers; }
    // Takes effect for devices opened afterwards; for tests of the fallback.
    static void ForceClientArrays(bool on);
    // A buffer of bytes filled from data; 0 when the device has none.
    uint32_t CreateBuffer(const uint8_t* data, int32_t bytes);
    void UpdateBuffer(uint32_t buffer, int32_t offset, const uint8_t* data, int32_t bytes);
    // Gives the buffer fresh storage of capacity bytes, its first bytes
    // filled from data: draws made before read the old storage still, so
    // the driver never waits for them to finish before taking the new words.
    void StreamBuffer(uint32_t buffer, int32_t capacity, const uint8_t* data, int32_t bytes);
    void DeleteBuffer(uint32_t buffer);
    // Draw and DrawIndexed with the vertices read from a buffer.
    void DrawBuffer(GLPrim prim, const GLVertexLayout& layout, uint32_t buffer, int32_t first, int32_t count);
    void DrawIndexedBuffer(GLPrim prim, const GLVertexLayout& layout, uint32_t buffer, int32_t lowest,
        int32_t vertexCount, const uint16_t* indices, int32_t count);
    // The buffers made and the bytes uploaded into them since the device
    // opened (for tests and benchmarks).
    int32_t BuffersLive() const { return m_nBuffersLive; }
    int64_t BufferBytesUploaded() const { return m_nBufferBytes; }
    // The counts of the last frame shown (for benchmarks and tests).
    const GLDrawStats& LastFrameStats() const { return m_lastFrame; }

    // Copies a rectangle of a texture 1:1 or scaled onto the window, with
    // nearest sampling and no blending; rectangles from the top-left corner.
    void Blit(uint32_t texture, int32_t texWidth, int32_t texHeight, const int32_t source[4],
        const int32_t dest[4]);
    // Reads width x height pixels at (x, y) from the top-left corner of the
    // back buffer as 32-bit BGRA rows, top row first.
    bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out, int32_t pitch);

    // The device's own error, cleared by the call; 0 when none.
    uint32_t TakeError();

private:
    void LoadProjection();
    void BindArrayBuffer(uint32_t buffer);
    // Binds the buffer and points the arrays into it, unless they already
    // read it so.
    void BindBufferArrays(const GLVertexLayout& layout, uint32_t buffer);
    // Counts a draw and forgets what it may have changed behind the record.
    void AfterDraw(bool fromBuffer, int32_t vertices, int32_t indices);
    void ActiveUnit(int32_t unit);
    // Plain 2D drawing in pixels of an area width x height, rows from the
    // bottom: the engine's states are saved and switched off (textures and
    // their generation on every unit, unit 0 current) until EndPlain puts
    // them back.
    void BeginPlain(int32_t width, int32_t height);
    void EndPlain();
    // The bound texture's (u0, v0)-(u1, v1) on the area's (x0, y0)-(x1, y1).
    static void PlainQuad(float u0, float v0, float u1, float v1, float x0, float y0, float x1, float y1);
    // The off-screen frame (GLRenderFrame.cpp).
    bool MakeFrameBuffer();
    void DeleteFrameBuffer();
    // Draws the frame, scaled, into the window's back buffer.
    void ShowFrame();

    // What the device last handed the driver, so that a setting made again
    // with the same values is not sent again: every call that reaches the
    // driver makes it check its state again at the next draw. Cleared when
    // the context opens and wherever GL is driven behind these records.
    struct Sampling
    {
        bool clampU, clampV, minLinear, magLinear;
        int32_t mip;
    };
    struct UnitRecord
    {
        bool bindKnown = false;
        uint32_t texture = 0;
        bool cube = false;
        // What the unit's flat and cube targets hold, switched on or not:
        // the texture whose filters a sampler setting changes.
        uint32_t bound[2] = { 0, 0 };
        bool combinerKnown = false;
        GLCombiner combiner;
        bool texGenKnown = false;
        int32_t texGen = 0;
        bool matrixKnown = false;
        bool identity = true;
        float matrix[16] = {};
        bool lodBiasKnown = false;
        float lodBias = 0.0f;
    };
    // The arrays as the last draw from a buffer set them.
    struct ArrayRecord
    {
        bool known = false;
        uint32_t buffer = 0;
        GLVertexLayout layout;
        int32_t coordSet[8] = {};
    };
    struct StateRecord
    {
        static constexpr int32_t STATES = static_cast<int32_t>(GLState::Ambient) + 1;
        bool known[STATES] = {};
        uint32_t value[STATES] = {};
        bool materialKnown = false;
        float material[17] = {};
        bool blendKnown = false;
        int32_t blend[2] = { 0, 0 };
        bool fogKnown = false;
        float fog[3] = { 0, 0, 0 };
        bool factorKnown = false;
        uint32_t factor = 0;
        bool modelViewKnown = false;
        float modelView[16] = {};
        bool lightKnown[8] = {};
        bool lightOn[8] = {};
        GLLight light[8];
        float lightView[8][16] = {};
        bool normalKnown = false;
        bool colorKnown = false;
        UnitRecord unit[8];
        ArrayRecord arrays;
        std::vector<std::pair<uint32_t, Sampling>> sampling; // by texture
    };
    void ForgetSampling(uint32_t texture);
    bool ColorKept() const;
    StateRecord m_sent;

    void* m_pWindow = nullptr;
    void* m_pContext = nullptr;
    GLCaps m_caps;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    float m_aProjection[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    int32_t m_aViewport[4] = { 0, 0, 0, 0 };
    int32_t m_nActiveUnit = -1;
    bool m_bCubeBound[8] = {};
    uint32_t m_uBlankTexture = 0;
    int32_t m_aCoordSet[8] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    std::vector<uint8_t> m_scratch;
    std::string m_sFailure;
    // The frame asked for (0: the drawable's size), and its off-screen
    // buffers while it is scaled to the window.
    int32_t m_nFrameWidth = 0;
    int32_t m_nFrameHeight = 0;
    bool m_bAlphaPlanes = false; // the window's pixels have alpha (the off-screen frame matches)
    uint32_t m_uFrameBuffer = 0;
    uint32_t m_uFrameTexture = 0;
    uint32_t m_uFrameDepth = 0;
    bool m_bBuffers = false;
    uint32_t m_uArrayBuffer = 0; // the buffer the vertex arrays read, 0: memory
    int32_t m_nBuffersLive = 0;
    int64_t m_nBufferBytes = 0;
    GLDrawStats m_frame;
    GLDrawStats m_lastFrame;
};

} // namespace port
