/*
 * Declares the drawing engine that answers every BEngine call against a port::NullRender device.
 * Callers work through the BEngine virtuals, while the private helpers carry what several draw
 * paths share: range draws, state changes and sheets of text quads. The object itself holds the
 * chain of vertex lists, the last submitted vertex range, the kind of primitive being built and
 * the current colour. Calls that open something have a closing partner that must follow, such as
 * BeginFrame and EndFrame or PushTransforms and PopTransforms.
 */
#pragma once

#include <cstdint>

#include "port/NullRender.h"
#include "render/BEngine.h"
#include "render/BFontTable.h"

// A forward declaration is enough because only pointers to the type appear below. Code that
// follows such a pointer has to include the type's own header.
class BNullVertexList;

// The engine on the null device: every operation keeps the bookkeeping a real
// back end keeps (frames, viewports, transforms, states, stages, statistics,
// images and vertex lists in memory) and records its device calls, but no
// pixel reaches a screen. Asked for by the setting or KV_RENDER=null; headless
// runs and tests draw through it.
class BNullEngine : public BEngine
{
public:
    // The capabilities come from the caller, so the same engine can be built to behave like
    // devices with different limits.
    BNullEngine(
        int32_t width, int32_t height, int32_t depth, bool fullScreen, const port::NullRenderCaps& caps);
    // Overrides a virtual destructor, so deleting the engine through a BEngine pointer also runs
    // this one.
    ~BNullEngine() override;

    void BeginFrame(BImage* target) override;
    void ClearFrameCounters() override;
    void EndFrame() override;
    // Begin3D is closed by End3D, while Begin2D has no closing call in this interface.
    void Begin3D(RViewport* viewport) override;
    void End3D() override;
    void Begin2D() override;
    void SetBatchFlag(bool batch) override;
    void RestoreSurfaces() override;
    // The conversion works in place: the same point is input and result, so a caller that still
    // needs the old coordinates must copy them first.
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
    // The 6 matches the six floats of SetBumpEnv, but the compiler does not enforce it: the
    // parameter is a plain pointer, and a shorter array would compile and be read past its end.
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
    bool MovieNextFrame(bool rewind) override;
    void CloseMovie() override;
    bool IsEngineWindow(void* window) override;
    void* GetWindow() override;
    void SetClipping(bool on) override;
    // As with any array parameter, the 4 is a promise by the caller and not a checked size.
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
    // Indices are 16 bits wide, so one call can reach only vertices 0 to 65535 of the list. The
    // range draws below take a 32-bit start and count instead.
    void DrawIndexedTriangles(BVertexList* list, const uint16_t* indices, int32_t count) override;
    void DrawTriangleList(BVertexList* list, int32_t start, int32_t count) override;
    void DrawTriangleFan(BVertexList* list, int32_t start, int32_t count) override;
    void DrawTriangleStrip(BVertexList* list, int32_t start, int32_t count) override;
    void DrawIndexedLines(BVertexList* list, const uint16_t* indices, int32_t count) override;
    void DrawLineList(BVertexList* list, int32_t start, int32_t count) override;
    void DrawLineStrip(BVertexList* list, int32_t start, int32_t count) override;
    void DrawPointList(BVertexList* list, int32_t start, int32_t count) override;
    void DrawBillboards(const BBillboard* entries, int32_t count) override;
    // Immediate drawing is a sequence: one Begin call for the kind, an AddVertex for each point,
    // then EndPrimitive. m_nPrimitive carries the kind between these calls, with PRIM_NONE as its
    // starting value.
    void BeginTriangleFan() override;
    void BeginLineStrip() override;
    void BeginLineList() override;
    void BeginPointList() override;
    void EndPrimitive() override;
    void AddVertex(const RVector3& point, float u, float v) override;
    // The overloads are told apart by their arguments: four arguments mean an integer pair, a
    // pointer means a UPoint, and a reference means an RVector3.
    void AddVertex(int32_t x, int32_t y, float u, float v) override;
    void AddVertex(const UPoint* point, float u, float v) override;
    void DrawTexturedRect(const URect* rect, const UColor* color, BImage* image, float leftU, float topV,
        float rightU, float bottomV, bool rotate) override;
    // The list, indices and both counts are passed so that they can be written, and
    // DrawTextVertices takes the same four as input. Both calls should be given the same font,
    // because the quads are laid out for that font's sheets.
    void BuildTextVertices(const char* text, BVertexList* list, int32_t* vertexCount, uint16_t* indices,
        int32_t* indexCount, const UPoint& point, UColor color, int32_t font) override;
    void DrawText(const char* text, const UPoint& point, UColor color, int32_t font) override;
    void DrawTextVertices(BVertexList* list, int32_t vertexCount, const uint16_t* indices, int32_t indexCount,
        int32_t font) override;
    void RenderImage(BImage* image, URect* source, URect* dest, uint32_t value, float factor) override;
    void RenderImage(
        BImage* image, const URect* source, const URect* dest, uint32_t value, float factor) override;

    // The returned number is the handle that the other font methods take as their font argument.
    int32_t LoadFont(const char* name) override;
    void FreeFont(int32_t font) override;
    bool IsFontContinued(int32_t font) override;
    int32_t CountTextLines(const char* text, int32_t font, int32_t width) override;
    int32_t GetTextWidth(const char* text, int32_t font) override;
    int32_t GetFontLeading(int32_t font) override;
    int32_t GetFontHeight(int32_t font) override;

    // The chain of vertex lists: a list leaving it on destruction.
    void RemoveVertexList(BNullVertexList* list);
    // Hands out the pointer as it stands and creates nothing, so the result is null for as long as
    // the field has not been set.
    BNullVertexList* GetDefaultVertices() const { return m_pDefaultVertices; }
    // Starting point for a walk over the chain; null means that the chain is empty.
    BNullVertexList* GetFirstVertexList() const { return m_pFirstList; }
    UColor GetCurrentColor() const { return m_cCurrent; }
    int32_t GetPrimitiveKind() const { return m_nPrimitive; }

    port::NullRender* m_pDevice;
    // The ten font slots.
    BFontTable m_FontTable;

private:
    void EnsureDefaultVertices();
    // A range draw: statistics always; the draw itself only with a list.
    void DrawRange(const char* op, BVertexList* list, int32_t start, int32_t count, int32_t triangles,
        int32_t lines, bool skipEmpty);
    void BeginPrimitive(int32_t kind, bool lines);
    // The device state of a setter that applies; drops the current material.
    void DeviceState(const char* op, int64_t value, bool dropMaterial = true);
    // One sheet's quads as an indexed list with the sheet as stage 0's texture.
    void DrawSheet(const BD3DFont& sheet, BVertexList* list, int32_t vertexCount, const uint16_t* indices,
        int32_t indexCount);
    // Fog needs both the device capability and the detail setting. With the capability present and
    // the setting off, the answer is still false.
    bool FogPossible() const { return m_bFogCap && m_bLODFog; }
    // Tested independently of FogPossible, so it can be true while fog as a whole is unavailable;
    // code that needs both must ask both.
    bool TableFog() const { return m_bTableFogCap && m_bLODTableFog; }

    BNullVertexList* m_pDefaultVertices = nullptr;
    // First and last are null together when the chain is empty. Removing a list at either end must
    // move the matching pointer, and removing the only list must clear both.
    BNullVertexList* m_pFirstList = nullptr;
    BNullVertexList* m_pLastList = nullptr;
    BVertexList* m_pSubmitted = nullptr;
    // Start and end begin at -1, below any real vertex index, so a range starting at 0 cannot be
    // mistaken for one already submitted.
    int32_t m_nSubmitStart = -1;
    int32_t nSubmitEnd = -1;
    bool m_bBatch = false;
    int32_t m_nPrimitive = PRIM_NONE;
    // All four bytes start at 255, which is white at full alpha.
    UColor m_cCurrent = UColor(0xFFFFFFFFu);
    float m_fLineOffsetX = 0.0f;
    float m_fLineOffsetY = 0.0f;
    float m_fVertexOffsetX = 0.0f;
    float m_fVertexOffsetY = 0.0f;
    int32_t m_aReserved[2] = { 0, 0 };
};
