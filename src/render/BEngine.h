#pragma once

#include <cstdint>

#include "engine/PPath.h"
#include "engine/RMatrix3.h"
#include "engine/RMatrix4.h"
#include "engine/RVector3.h"
#include "engine/UColor.h"
#include "engine/UPoint.h"
#include "engine/URect.h"
#include "render/BTextureStage.h"

class BImage;
class BVertexList;
class RCamera;
class RLightObject;
class RMaterial;
class RViewport;

// Light slots of the engine.
constexpr int32_t ENGINE_LIGHT_MAX = 8;
// Levels of the transform stack.
constexpr int32_t ENGINE_TRANSFORM_STACK = 6;

// Indices of m_aFrameStats.
enum EFrameStat : int32_t {
    FRAME_STAT_TRIANGLES = 0,
    FRAME_STAT_LINES = 1,
    FRAME_STAT_VERTICES = 2,
    FRAME_STAT_PREV_TRIANGLES = 3,
    FRAME_STAT_PREV_LINES = 4,
    FRAME_STAT_PREV_VERTICES = 5,
};

// One camera-facing quad of DrawBillboards.
struct BBillboard
{
    RVector3 position;
    float leftU, topV, rightU, bottomV;
    float width, height;
    uint32_t color;
    uint32_t flags; // BILLBOARD_*
    uint32_t value; // the caller's; the engine does not read it
};
constexpr uint32_t BILLBOARD_RISE = 0x1;
constexpr uint32_t BILLBOARD_HANG = 0x2;
constexpr uint32_t BILLBOARD_HIDDEN = 0x4;

// The one drawing interface of both programs. Every part that draws calls the
// operations of the single engine in g_pEngine; nothing else touches the
// display device. The base keeps what every back end shares: screen size,
// viewport and its centre, depth range, light slots, ambient colour, the four
// texture-stage records, the transforms with their stack, fog values, clip
// planes, frame statistics and the fonts folder. The operations are virtual in
// a fixed slot order (the comment behind each); a back end overrides what its
// device does and calls the base for the bookkeeping.
class BEngine
{
public:
    // Blend factors (SetBlendMode and material blends).
    enum EBlend : int32_t {
        ZERO = 0,
        ONE = 1,
        SRC_COLOR = 2,
        INVERSE_SRC_COLOR = 3,
        SRC_ALPHA = 4,
        INVERSE_SRC_ALPHA = 5,
        DEST_COLOR = 6,
        INVERSE_DEST_COLOR = 7,
        DEST_ALPHA = 8,
        INVERSE_DEST_ALPHA = 9,
        BOTH_SRC_ALPHA = 10,
        BOTH_INVERSE_SRC_ALPHA = 11,
    };
    enum ECull : int32_t { CULL_NONE = 0, CULL_CCW = 1, CULL_CW = 2 };
    enum EFog : int32_t { FOG_LINEAR = 0, FOG_EXP = 1, FOG_EXP2 = 2 };
    enum EShade : int32_t { SHADE_GOURAUD = 1 };
    enum ELight : int32_t { LIGHT_DIRECTIONAL = 0, LIGHT_POINT = 1, LIGHT_SPOT = 2 };
    // Stage operations (0: chosen from the image use).
    enum EStageOp : int32_t {
        SELECT_TEXTURE = 1,
        SELECT_DIFFUSE = 2,
        SELECT_CURRENT = 3,
        ADD = 4,
        SUBTRACT = 5,
        MODULATE = 6,
        MODULATE2X = 7,
        MODULATE4X = 8,
        DOTPRODUCT3 = 9,
    };
    // Texture-coordinate generation.
    enum ETexGen : int32_t {
        TEXGEN_NONE = 0,
        POSITION = 1,
        CAMERA = 2,
        PROJECTED = 3,
        NORMAL = 4,
        REFLECT = 5
    };
    // Immediate-mode primitive kinds.
    enum EPrimitive : int32_t {
        PRIM_NONE = 0,
        PRIM_TRIANGLE_FAN = 1,
        PRIM_LINE_STRIP = 2,
        PRIM_LINE_LIST = 3,
        PRIM_POINT_LIST = 4
    };

    BEngine();
    BEngine(int32_t width, int32_t height, int32_t depth, bool fullScreen);

    BEngine(const BEngine&) = delete;
    BEngine& operator=(const BEngine&) = delete;

    virtual ~BEngine(); // 0
    virtual void Reserved1(); // 1
    virtual void Reserved2(); // 2
    virtual void BeginFrame(BImage* target); // 3
    virtual void ClearFrameCounters(); // 4
    virtual void EndFrame(); // 5
    virtual void Begin3D(RViewport* viewport); // 6
    virtual void End3D(); // 7
    virtual void Begin2D(); // 8
    virtual void End2D(); // 9
    virtual void SetBatchFlag(bool batch); // 10
    virtual void EndBatch(); // 11
    virtual void RestoreSurfaces(); // 12
    virtual void ScreenToClient(UPoint* point); // 13
    virtual void ClientToScreen(UPoint* point); // 14
    virtual void GetScreenRect(URect* out); // 15
    virtual void Reserved16(); // 16
    virtual void SetViewport2D(const URect& rect); // 17
    virtual void SetViewport3D(const URect& rect); // 18
    virtual int32_t AddLight(RLightObject* light); // 19
    virtual int32_t RemoveLight(RLightObject* light); // 20
    virtual int32_t UpdateLight(RLightObject* light); // 21
    virtual void ClearLights(); // 22
    virtual void SetAmbient(const RVector3& rgb); // 23
    virtual void SetCamera(RCamera* camera); // 24
    virtual void SetWorldMatrix(const RMatrix4& m); // 25
    virtual void SetWorldTransform(const RMatrix3& rotation, const RVector3& position); // 26
    virtual int32_t CullSphere(const RVector3& centre, float radius); // 27
    virtual void TransformToWorld(const RVector3& in, RVector3* out); // 28
    virtual void TransformToView(const RVector3& in, RVector3* out); // 29
    virtual void TransformToScreen(const RVector3& in, RVector3* out); // 30
    virtual void ProcessVertices(BVertexList* list, int32_t start, int32_t count); // 31
    virtual void SubmitVertices(BVertexList* list, int32_t start, int32_t count); // 32
    virtual void PushTransforms(); // 33
    virtual void PopTransforms(); // 34
    virtual int32_t ApplyMaterial(RMaterial* material); // 35
    virtual void ReleaseMaterial(RMaterial* material); // 36
    virtual void SetMaterialColors(
        const UColor* diffuse, const UColor* ambient, const UColor* specular, const UColor* emissive); // 37
    virtual void SetColor(const UColor* color); // 38
    virtual void SetBlendMode(int32_t source, int32_t dest); // 39
    virtual void SetShadeMode(int32_t mode); // 40
    virtual void SetCullMode(int32_t mode); // 41
    virtual void SetZWriteDisable(bool disable); // 42
    virtual void SetZBias(int32_t bias); // 43
    virtual void SetLighting(bool on); // 44
    virtual void SetZEnable(bool on); // 45
    virtual void SetFogEnable(bool on); // 46
    virtual void SetWBufferEnable(bool on); // 47
    virtual void SetRangeFogEnable(bool on); // 48
    virtual void SetAlphaBlendEnable(bool on); // 49
    virtual void SetAlphaTestEnable(bool on); // 50
    virtual void SetEdgeAntialias(bool on); // 51
    virtual void SetTexture(BImage* image, int32_t stage); // 52
    virtual void SetTexCoordIndex(int32_t set, int32_t stage); // 53
    virtual void SetMagFilter(bool linear, int32_t stage); // 54
    virtual void SetMinFilter(bool linear, int32_t stage); // 55
    virtual void SetClampU(bool clamp, int32_t stage); // 56
    virtual void SetClampV(bool clamp, int32_t stage); // 57
    virtual void SetStageUse(int32_t use, int32_t stage); // 58
    virtual void SetTexGen(int32_t mode, int32_t stage); // 59
    virtual void SetTextureMatrix(const RMatrix4* matrix, int32_t stage); // 60
    virtual void SetBumpEnv(float m00, float m01, float m10, float m11, float lumScale, float lumOffset,
        int32_t stage); // 61
    virtual void SetBumpEnvValues(const float values[6], int32_t stage); // 62
    virtual bool ApplyStage(int32_t stage); // 63
    virtual BImage* CreateImageFromPixels(const uint8_t* source, int32_t sourceDepth, int32_t width,
        int32_t height, int32_t sourcePitch, int32_t use, int32_t format, uint32_t flags,
        int32_t stage); // 64
    virtual BImage* CreateImage(int32_t width, int32_t height, int32_t use, int32_t format, uint32_t flags,
        int32_t stage, int32_t frames); // 65
    // folder null: the current image folder.
    virtual BImage* LoadImage(const PPath* folder, const char* name, int32_t use, int32_t format,
        uint32_t flags,
        int32_t stage); // 66
    virtual void GetFrameBuffer(BImage* dest, URect* source, UPoint* corner); // 67
    virtual void Reserved68(int32_t a, int32_t b); // 68
    virtual void EvictTextures(); // 69
    virtual bool OpenMovie(const char* name); // 70
    virtual bool IsMoviePlaying(); // 71
    virtual int32_t GetMovieWidth(); // 72
    virtual int32_t GetMovieHeight(); // 73
    virtual void SetMovieOrigin(const UPoint& origin); // 74
    virtual bool MovieNextFrame(bool rewind); // 75
    virtual void CloseMovie(); // 76
    virtual void SetDepthRange(float nearDistance, float farDistance); // 77
    virtual bool IsEngineWindow(void* window); // 78
    virtual void* GetWindow(); // 79
    virtual void SetClipping(bool on); // 80
    virtual void SetClipPlane(int32_t plane, const float coefficients[4]); // 81
    virtual void EnableClipPlane(int32_t plane, bool on); // 82
    virtual void ClearZBuffer(URect* rect, float depth); // 83
    virtual void SetFogColor(const UColor* color); // 84
    virtual void SetFogMode(int32_t mode); // 85
    virtual void SetFogRange(float start, float end); // 86
    virtual void SetFogDensity(float density); // 87
    virtual BVertexList* CreateVertexList(uint32_t format, int32_t texCount, int32_t capacity); // 88
    virtual int32_t AddImmediateVertex(
        float x, float y, float z, float u, float v, uint32_t color, int32_t extra); // 89
    virtual void Reserved90(int32_t a, int32_t b, int32_t c); // 90
    virtual void DrawIndexedTriangles(BVertexList* list, const uint16_t* indices, int32_t count); // 91
    virtual void DrawTriangleList(BVertexList* list, int32_t start, int32_t count); // 92
    virtual void DrawTriangleFan(BVertexList* list, int32_t start, int32_t count); // 93
    virtual void DrawTriangleStrip(BVertexList* list, int32_t start, int32_t count); // 94
    virtual void DrawIndexedLines(BVertexList* list, const uint16_t* indices, int32_t count); // 95
    virtual void DrawLineList(BVertexList* list, int32_t start, int32_t count); // 96
    virtual void DrawLineStrip(BVertexList* list, int32_t start, int32_t count); // 97
    virtual void DrawPointList(BVertexList* list, int32_t start, int32_t count); // 98
    virtual void DrawBillboards(const BBillboard* entries, int32_t count); // 99
    virtual void BeginTriangleFan(); // 100
    virtual void BeginLineStrip(); // 101
    virtual void BeginLineList(); // 102
    virtual void BeginPointList(); // 103
    virtual void EndPrimitive(); // 104
    virtual void AddVertex(const RVector3& point, float u, float v); // 105
    virtual void AddVertex(int32_t x, int32_t y, float u, float v); // 106
    virtual void AddVertex(const UPoint* point, float u, float v); // 107
    virtual void DrawTexturedRect(const URect* rect, const UColor* color, BImage* image, float leftU,
        float topV, float rightU, float bottomV, bool rotate); // 108
    virtual void BuildTextVertices(const char* text, BVertexList* list, int32_t* vertexCount,
        uint16_t* indices, int32_t* indexCount, const UPoint& point, UColor color, int32_t font); // 109
    virtual void DrawTextAt(
        const char* text, int32_t x, int32_t y, UColor color, int32_t font, int32_t extra); // 110
    virtual void DrawTextInRect(
        const char* text, URect* rect, int32_t flags, UColor color, int32_t font, int32_t extra); // 111
    virtual void DrawText(const char* text, const UPoint& point, UColor color, int32_t font); // 112
    virtual void DrawTextVertices(BVertexList* list, int32_t vertexCount, const uint16_t* indices,
        int32_t indexCount, int32_t font); // 113
    virtual void RenderImage(BImage* image, URect* source, URect* dest, uint32_t value, float factor); // 114
    // The second entry, behaving as the first.
    virtual void RenderImage(
        BImage* image, const URect* source, const URect* dest, uint32_t value, float factor); // 115
    virtual int32_t LoadFont(const char* name); // 116
    virtual void FreeFont(int32_t font); // 117
    virtual bool IsFontContinued(int32_t font); // 118
    virtual int32_t CountTextLines(const char* text, int32_t font, int32_t width); // 119
    virtual int32_t GetTextWidth(const char* text, int32_t font); // 120
    virtual int32_t GetFontLeading(int32_t font); // 121
    virtual int32_t GetFontHeight(int32_t font); // 122

    // Transform bookkeeping that every back end shares (no device involved).
    // The camera's part of SetCamera: view V from the camera's world position
    // and rotation, the left-handed perspective P from the vertical field of
    // view, aspect (height over width), near and far, then the products.
    void SetCameraMatrices(const RVector3& position, const RMatrix3& rotation, float fov, float aspect,
        float nearDistance, float farDistance);
    int32_t GetTransformDepth() const { return m_nStackDepth; }
    // Adds to the statistics of the current frame.
    void CountPrimitives(int32_t triangles, int32_t lines, int32_t vertices);

    // Fields of the interface, in their order.
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nDepth = 0;
    int32_t m_nScreenFormat = 0;
    URect m_rViewport = { 0, 0, 0, 0 };
    float m_fNear = -500.0f;
    float m_fDepthRange = 1000.0f;
    float m_fFar = 500.0f;
    RViewport* m_pViewport = nullptr;
    float m_fCenterX = 0.0f;
    float m_fCenterY = 0.0f;
    float m_fPixelX = -0.5f;
    float m_fPixelY = -0.5f;
    float m_fViewLeft = 0.0f;
    float m_fViewTop = 0.0f;
    float m_fViewRight = 0.0f;
    float m_fViewBottom = 0.0f;
    PPath m_Fonts;
    BImage* m_pTarget = nullptr;
    bool m_bReady = false;
    bool m_bFullScreen = false;
    bool m_bHardware = false;
    // Capability switches, set by start-up from the device.
    bool m_bMultiTexture = false;
    bool m_bRangeFogCap = false;
    bool m_bTableFogCap = false;
    bool m_bMipMapCap = false;
    bool m_bBumpEnvMapCap = false;
    bool m_bDotProduct3Cap = false;
    bool m_bZBufferCap = false;
    bool m_bZBufferlessHSR = false;
    bool m_bFogCap = false;
    // Detail switches, set by start-up from the configuration.
    bool m_bLODFog = false;
    bool m_bLODTableFog = false;
    bool m_bLODRangeFog = false;
    bool m_bLODMipMapFilter = true;
    bool m_bLODEnviroMap = false;
    bool m_bLODCubicMap = false;
    bool m_bLODBumpMap = false;
    bool m_bLODNormalMap = false;
    bool m_bLODSpecular = false;
    float m_fLODFactor = 1.0f;
    float m_fMipBias = 3.0f;
    int32_t m_aFrameStats[6] = { 0, 0, 0, 0, 0, 0 };
    RMaterial* m_pMaterial = nullptr;
    BTextureStage m_aStages[TEXTURE_STAGE_MAX];
    int32_t m_nStageCnt = 1;
    bool m_bFog = false;
    RLightObject* m_aLights[ENGINE_LIGHT_MAX] = {};
    float m_vAmbient[3] = { 0.0f, 0.0f, 0.0f };
    bool m_bLightsChanged = false;
    RLightObject* m_pBumpLight = nullptr;
    bool m_bClipping = true;
    UPoint m_ptMovieOrigin = { 0, 0 };

    // Shared device-side state of the back ends.
    RMatrix4 m_mWorld;
    RMatrix4 m_mView;
    RMatrix4 m_mProjection;
    RMatrix4 m_mWorldView;
    RMatrix4 m_mInvWorldView;
    RMatrix4 m_mScreen;
    RMatrix4 m_mWorldToScreen;
    RMatrix4 m_mProjToScreen;
    bool m_b2D = false;
    int32_t m_nZMode = 1; // 1 z-buffer, 2 w-buffer
    float m_fFogStart = 100.0f;
    float m_fFogEnd = 1000.0f;
    float m_fFogDensity = 0.15f;
    UColor m_cFogColor = UColor(0xFFFFFFFFu);
    int32_t m_nFogMode = FOG_LINEAR;
    uint32_t m_uClipPlaneMask = 0;

protected:
    // The stage number check of every stage operation.
    static void CheckStage(int32_t stage);
    // A stage about to change: checked, and the material set last no longer
    // says what the device holds.
    BTextureStage& ChangeStage(int32_t stage);
    // The rectangle both viewport kinds keep, with its centre (the device's
    // pixel offset included) and its edges as floats.
    void TakeViewport(const URect& rect);
    // W x V, its inverse and the world-to-screen product after W or V changed.
    void RebuildWorldProducts();
    // The device's image read from a file (first: the first of the two tries
    // a file gets, as the devices make them).
    using FileImageMaker = BImage* (*)(const PPath* folder, const char* name, int32_t use, int32_t format,
        uint32_t flags, uint32_t stage, bool first);
    // What every device's LoadImage does: the image registered under the
    // name, else the store's record, else the file through make (registered
    // once made). fromFile tells whether the image came from the file.
    BImage* LoadImageThrough(const PPath* folder, const char* name, int32_t use, int32_t format,
        uint32_t flags, int32_t stage, FileImageMaker make, bool* fromFile);

    struct TransformLevel
    {
        RMatrix4 world, view, projection, worldView, invWorldView, worldToScreen, projToScreen;
    };
    TransformLevel m_aStack[ENGINE_TRANSFORM_STACK];
    int32_t m_nStackDepth = 0;
};

extern BEngine* g_pEngine;
