#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "port/GLRender.h"
#include "port/NullRender.h"
#include "render/BDeviceLinks.h"
#include "render/BEngine.h"
#include "render/BFontTable.h"

class BD3DImage;
class BD3DVertexList;
namespace port {
class MovieDecoder;
}

// The engine of both programs on the OpenGL device: a 2.1 compatibility
// context of the program's window, fixed-function lights, materials, fog,
// texture-environment combiners for the stages, client vertex arrays.
//
// Where the device differs from the one the engine was laid out for:
// - Depth runs 0..1 and pixel centres lie on whole coordinates in the
//   engine's matrices; the device converts both in its projection, so a
//   vertex lands on the same pixel. Windows rows count from the top.
// - Clip planes and lights are given in world space and are placed through
//   the view matrix again whenever it changes.
// - No w-buffer, no table or range fog (fog is per vertex by eye depth), no
//   bump-environment mapping or bump formats: the capabilities say so, and
//   the setters that need them do nothing, as on a device without them.
// - No device state blocks: a material's states are set directly each time
//   it is applied (a material that is current already costs a comparison).
// - ProcessVertices draws the range as it stands: the device transforms and
//   lights at draw time, so the frame vertex buffer is the list itself.
// - Blits draw the image's texture 1:1 (or scaled) with nearest sampling and
//   no blending, which is what a blit without colour key does.
// - Frames into a target image draw on the back buffer and are copied into
//   the image at the end of the frame (no render-to-texture).
// - Movies are decoded with FFmpeg into a texture drawn centred on the
//   screen; they play without sound.
class BD3DEngine : public BEngine
{
public:
    // display: the index of the display to use (EnumerateGLDisplays).
    BD3DEngine(
        int32_t width, int32_t height, int32_t depth, bool use3D, bool fullScreen, int32_t display = 0);
    ~BD3DEngine() override;

    void BeginFrame(BImage* target) override;
    void ClearFrameCounters() override;
    void EndFrame() override;
    void Begin3D(RViewport* viewport) override;
    void End3D() override;
    void Begin2D() override;
    void SetBatchFlag(bool batch) override;
    void RestoreSurfaces() override;
    void ScreenToClient(UPoint* point) override;
    void ClientToScreen(UPoint* point) override;
    void GetScreenRect(URect* out) override;
    void SetViewport2D(const URect& rect) override;
    void SetViewport3D(const URect& rect) override;
    int32_t AddLight(RLightObject* light) override;
    int32_t RemoveLight(RLightObject* light) override;
    int32_t UpdateLight(RLightObject* light) override;
    void ClearLights() override;
    void SetAmbient(const RVector3& rgb) override;
    void SetCamera(RCamera* camera) override;
    void SetWorldMatrix(const RMatrix4& m) override;
    void SetWorldTransform(const RMatrix3& rotation, const RVector3& position) override;
    void ProcessVertices(BVertexList* list, int32_t start, int32_t count) override;
    void SubmitVertices(BVertexList* list, int32_t start, int32_t count) override;
    void PushTransforms() override;
    void PopTransforms() override;
    int32_t ApplyMaterial(RMaterial* material) override;
    void ReleaseMaterial(RMaterial* material) override;
    void SetMaterialColors(const UColor* diffuse, const UColor* ambient, const UColor* specular,
        const UColor* emissive) override;
    void SetColor(const UColor* color) override;
    void SetBlendMode(int32_t source, int32_t dest) override;
    void SetShadeMode(int32_t mode) override;
    void SetCullMode(int32_t mode) override;
    void SetZWriteDisable(bool disable) override;
    void SetZBias(int32_t bias) override;
    void SetLighting(bool on) override;
    void SetZEnable(bool on) override;
    void SetFogEnable(bool on) override;
    void SetWBufferEnable(bool on) override;
    void SetRangeFogEnable(bool on) override;
    void SetAlphaBlendEnable(bool on) override;
    void SetAlphaTestEnable(bool on) override;
    void SetEdgeAntialias(bool on) override;
    void SetTexture(BImage* image, int32_t stage) override;
    void SetTexCoordIndex(int32_t set, int32_t stage) override;
    void SetMagFilter(bool linear, int32_t stage) override;
    void SetMinFilter(bool linear, int32_t stage) override;
    void SetClampU(bool clamp, int32_t stage) override;
    void SetClampV(bool clamp, int32_t stage) override;
    void SetTexGen(int32_t mode, int32_t stage) override;
    void SetTextureMatrix(const RMatrix4* matrix, int32_t stage) override;
    void SetBumpEnv(
        float m00, float m01, float m10, float m11, float lumScale, float lumOffset, int32_t stage) override;
    void SetBumpEnvValues(const float values[6], int32_t stage) override;
    bool ApplyStage(int32_t stage) override;
    BImage* CreateImageFromPixels(const uint8_t* source, int32_t sourceDepth, int32_t width, int32_t height,
        int32_t sourcePitch, int32_t use, int32_t format, uint32_t flags, int32_t stage) override;
    BImage* CreateImage(int32_t width, int32_t height, int32_t use, int32_t format, uint32_t flags,
        int32_t stage, int32_t frames) override;
    BImage* LoadImage(const PPath* folder, const char* name, int32_t use, int32_t format, uint32_t flags,
        int32_t stage) override;
    void GetFrameBuffer(BImage* dest, URect* source, UPoint* corner) override;
    void EvictTextures() override;
    bool OpenMovie(const char* name) override;
    bool IsMoviePlaying() override;
    int32_t GetMovieWidth() override;
    int32_t GetMovieHeight() override;
    bool MovieNextFrame(bool rewind) override;
    void CloseMovie() override;
    bool IsEngineWindow(void* window) override;
    void* GetWindow() override;
    void SetClipping(bool on) override;
    void SetClipPlane(int32_t plane, const float coefficients[4]) override;
    void EnableClipPlane(int32_t plane, bool on) override;
    void ClearZBuffer(URect* rect, float depth) override;
    void SetFogColor(const UColor* color) override;
    void SetFogMode(int32_t mode) override;
    void SetFogRange(float start, float end) override;
    void SetFogDensity(float density) override;
    BVertexList* CreateVertexList(uint32_t format, int32_t texCount, int32_t capacity) override;
    int32_t AddImmediateVertex(
        float x, float y, float z, float u, float v, uint32_t color, int32_t extra) override;
    void DrawIndexedTriangles(BVertexList* list, const uint16_t* indices, int32_t count) override;
    void DrawTriangleList(BVertexList* list, int32_t start, int32_t count) override;
    void DrawTriangleFan(BVertexList* list, int32_t start, int32_t count) override;
    void DrawTriangleStrip(BVertexList* list, int32_t start, int32_t count) override;
    void DrawIndexedLines(BVertexList* list, const uint16_t* indices, int32_t count) override;
    void DrawLineList(BVertexList* list, int32_t start, int32_t count) override;
    void DrawLineStrip(BVertexList* list, int32_t start, int32_t count) override;
    void DrawPointList(BVertexList* list, int32_t start, int32_t count) override;
    void DrawBillboards(const BBillboard* entries, int32_t count) override;
    void BeginTriangleFan() override;
    void BeginLineStrip() override;
    void BeginLineList() override;
    void BeginPointList() override;
    void EndPrimitive() override;
    void AddVertex(const RVector3& point, float u, float v) override;
    void AddVertex(int32_t x, int32_t y, float u, float v) override;
    void AddVertex(const UPoint* point, float u, float v) override;
    void DrawTexturedRect(const URect* rect, const UColor* color, BImage* image, float leftU, float topV,
        float rightU, float bottomV, bool rotate) override;
    void BuildTextVertices(const char* text, BVertexList* list, int32_t* vertexCount, uint16_t* indices,
        int32_t* indexCount, const UPoint& point, UColor color, int32_t font) override;
    void DrawText(const char* text, const UPoint& point, UColor color, int32_t font) override;
    void DrawTextVertices(BVertexList* list, int32_t vertexCount, const uint16_t* indices, int32_t indexCount,
        int32_t font) override;
    void RenderImage(BImage* image, URect* source, URect* dest, uint32_t value, float factor) override;
    void RenderImage(
        BImage* image, const URect* source, const URect* dest, uint32_t value, float factor) override;
    int32_t LoadFont(const char* name) override;
    void FreeFont(int32_t font) override;
    bool IsFontContinued(int32_t font) override;
    int32_t CountTextLines(const char* text, int32_t font, int32_t width) override;
    int32_t GetTextWidth(const char* text, int32_t font) override;
    int32_t GetFontLeading(int32_t font) override;
    int32_t GetFontHeight(int32_t font) override;

    // The device context: window, display mode, device, capabilities and
    // default states. False (with log lines) when any step fails.
    bool BuildContext();
    // The line calibration: decides whether line vertices move by half a
    // pixel on this rasteriser.
    void CalibrateLines();
    // Sends a light description to a device slot (the body of UpdateLight).
    void SendLight(int32_t slot, const BLightDesc* light);
    // The vertex list chain: a list leaving it on destruction.
    void RemoveVertexList(BD3DVertexList* list);

    port::GLRender& Device() { return m_GL; }
    // Why the device context could not be built, in words for the player;
    // empty while it stands.
    const std::string& GetFailure() const { return m_sFailure; }
    const port::NullRenderCaps& Capabilities() const { return m_caps; }
    BD3DVertexList* GetDefaultVertices() const { return m_pDefaultVertices; }
    UColor GetCurrentColor() const { return m_cCurrent; }
    float GetLineOffsetX() const { return m_fLineOffsetX; }
    float GetLineOffsetY() const { return m_fLineOffsetY; }
    int32_t GetClientX() const { return m_nClientX; }
    int32_t GetClientY() const { return m_nClientY; }

    // The ten font slots.
    BFontTable m_FontTable;

private:
    void EnsureDefaultVertices();
    // Brings the device's matrices, lights and clip planes up to the
    // engine's before a draw.
    void FlushTransforms();
    void SendView();
    void DrawList(port::GLPrim prim, BVertexList* list, int32_t start, int32_t count);
    void DrawIndexedList(port::GLPrim prim, BVertexList* list, int32_t lowest, int32_t reach,
        const uint16_t* indices, int32_t count);
    void DrawRange(port::GLPrim prim, BVertexList* list, int32_t start, int32_t count, int32_t triangles,
        int32_t lines, bool skipEmpty);
    void BeginPrimitive(int32_t kind, bool lines);
    // Stage parts A to E.
    void ApplyTextureAndOps(int32_t stage);
    // The second argument of a dot-product stage, with the texture factor
    // set to the light vector it takes.
    int32_t DotProductLight(const BTextureStage& record);
    void ApplySampling(int32_t stage);
    void ApplyTexGen(int32_t stage);
    void ApplyTextureTransform(int32_t stage);
    void UnsetStage(int32_t deviceStage);
    int32_t DeviceStage(int32_t stage) const { return stage < m_nStageCnt ? stage : 0; }
    void SendMaterial();
    void SendDefaultStates();
    void DrawSheet(const BD3DFont& sheet, BVertexList* list, int32_t vertexCount, const uint16_t* indices,
        int32_t indexCount);
    bool Blit(BD3DImage* image, const URect& source, const URect& dest);
    void DrawMovieFrame();
    bool FogPossible() const { return m_bFogCap && m_bLODFog; }

    port::GLRender m_GL;
    // The capabilities of the GL device in the engine's terms; images choose
    // their formats from them (through the memory side they share with the
    // null device).
    port::NullRenderCaps m_caps;
    std::unique_ptr<port::NullRender> m_pMemory;
    bool m_bUse3D;
    int32_t m_nDisplay;
    int32_t m_nClientX = 0;
    int32_t m_nClientY = 0;
    bool m_bOwnWindow = false;
    std::string m_sFailure;
    bool m_bInScene = false;

    BD3DVertexList* m_pDefaultVertices = nullptr;
    BD3DVertexList* m_pFirstList = nullptr;
    BD3DVertexList* m_pLastList = nullptr;
    BVertexList* m_pSubmitted = nullptr;
    int32_t m_nSubmitStart = -1;
    int32_t nSubmitEnd = -1;
    bool m_bBatch = false;
    int32_t m_nPrimitive = PRIM_NONE;
    UColor m_cCurrent = UColor(0xFFFFFFFFu);
    float m_fLineOffsetX = 0.0f;
    float m_fLineOffsetY = 0.0f;
    float m_fVertexOffsetX = 0.0f;
    float m_fVertexOffsetY = 0.0f;
    int32_t m_aReserved[2] = { 0, 0 };

    // Device material: diffuse, ambient, specular, emissive (RGBA each), power.
    // The current material's flags and blend factors (while m_pMaterial is set).
    uint32_t m_uMaterialFlags = 0;
    int32_t m_nMaterialSrc = ONE;
    int32_t m_nMaterialDst = ZERO;
    int32_t m_nMaterialStages = 0;
    float m_aMaterial[17] = { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0 };
    bool m_bSpecular = false;
    // Filter defaults: mip filter of mip-mapped images (0 none, 1 point, 2
    // linear) and whether linear stages filter linearly.
    int32_t m_nMipFilter = 2;
    // What the device was last sent of the view, and the lights and clip
    // planes placed through it.
    RMatrix4 m_mSentView;
    bool m_bViewSent = false;
    BLightDesc m_aLightDesc[ENGINE_LIGHT_MAX];
    bool m_aLightOn[ENGINE_LIGHT_MAX] = {};
    float m_aClipPlanes[6][4] = {};

    // Movie state.
    std::unique_ptr<port::MovieDecoder> m_pMovie;
    BD3DImage* m_pMovieImage = nullptr;
    int16_t m_aMovieBox[4] = { 0, 0, 0, 0 }; // top, left, bottom, right
    bool m_bMovieDone = false;
    uint32_t m_nMovieStart = 0; // tick of the first frame
    int32_t m_nMovieFrames = 0;
};
