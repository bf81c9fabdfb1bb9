/*
 * Holds the renderer's state that needs no device: viewport, light slots, transform matrices,
 * texture stages and frame counts. Many of the drawing, image, movie and text calls are empty here
 * or return null, zero, false or -1, so callers must cope with those results. A 3D pass goes from
 * Begin3D, which sets the screen matrix, to SetCameraMatrices, which builds view and projection,
 * then to world matrices, and ends with End3D, which returns to 2D. The matrix products are
 * cached, so a change to one input has to be followed by a rebuild of what depends on it.
 */
#include "render/BEngine.h"

#include "scene/RTexProc.h"

#include <cmath>

#include "engine/PLog.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "render/BImage.h"
#include "scene/RViewport.h"

BEngine* g_pEngine = nullptr;

namespace {

// (x, y, z, 1) times m with the fourth component.
void TransformPoint4(const RVector3& in, const RMatrix4& m, float out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = in.x * m.m[0][c] + in.y * m.m[1][c] + in.z * m.m[2][c] + m.m[3][c];
}

// Works on a copy, so neither operand changes and the result may be assigned to either of them.
// The transform a is applied first, then b.
RMatrix4 Multiply(const RMatrix4& a, const RMatrix4& b)
{
    RMatrix4 r = a;
    r *= b;
    return r;
}

} // namespace

BEngine::BEngine()
    : BEngine(0, 0, 0, false)
{
}

// Only the viewport numbers are set here, with whole-number halves: a width of 641 gives a centre
// of 320. The matrices get their viewport values later, from SetViewport2D or SetViewport3D.
BEngine::BEngine(int32_t width, int32_t height, int32_t depth, bool fullScreen)
    : m_nWidth(width)
    , m_nHeight(height)
    , m_nDepth(depth)
    , m_bFullScreen(fullScreen)
{
    m_rViewport.Set(0, 0, width, height);
    m_fCenterX = static_cast<float>(width / 2);
    m_fCenterY = static_cast<float>(height / 2);
    m_fViewRight = static_cast<float>(width);
    m_fViewBottom = static_cast<float>(height);
    // The fonts live in the "Fonts" folder under the home folder.
    m_Fonts.ToSubFolder("Fonts");
    // One texture generator serves the whole run.
    if (!g_pTexProc)
        g_pTexProc = new RTexProc();
}

BEngine::~BEngine() = default;

void BEngine::Reserved1() { }
void BEngine::Reserved2() { }
void BEngine::BeginFrame(BImage* target)
{
    (void)target;
}
void BEngine::ClearFrameCounters() { }
void BEngine::EndFrame() { }

// A null viewport means the whole engine area. The pointer is kept until End3D, so the viewport
// must outlive the 3D pass.
void BEngine::Begin3D(RViewport* viewport)
{
    m_pViewport = viewport;
    URect rect;
    if (viewport)
        rect = viewport->GetRect();
    else
        rect.Set(0, 0, m_nWidth, m_nHeight);
    SetViewport3D(rect);
}

void BEngine::End3D()
{
    URect rect;
    rect.Set(0, 0, m_nWidth, m_nHeight);
    // While drawing into an image, the 2D area is that image's size and not the screen's.
    if (m_pTarget)
        rect.Set(0, 0, m_pTarget->m_nWidth, m_pTarget->m_nHeight);
    SetViewport2D(rect);
    m_pViewport = nullptr;
}

void BEngine::Begin2D() { }
void BEngine::End2D() { }
void BEngine::SetBatchFlag(bool batch)
{
    (void)batch;
}
void BEngine::EndBatch() { }
void BEngine::RestoreSurfaces() { }
void BEngine::ScreenToClient(UPoint* point)
{
    (void)point;
}
void BEngine::ClientToScreen(UPoint* point)
{
    (void)point;
}
void BEngine::GetScreenRect(URect* out)
{
    (void)out;
}
void BEngine::Reserved16() { }

// ---------------------------------------------------------------------------
// Viewports

void BEngine::TakeViewport(const URect& rect)
{
    m_rViewport = rect;
    m_fCenterX
        = static_cast<float>(rect.right - rect.left) / 2.0f + m_fPixelX + static_cast<float>(rect.left);
    m_fCenterY = static_cast<float>(rect.bottom - rect.top) / 2.0f + m_fPixelY + static_cast<float>(rect.top);
    m_fViewLeft = static_cast<float>(rect.left);
    m_fViewTop = static_cast<float>(rect.top);
    m_fViewRight = static_cast<float>(rect.right);
    m_fViewBottom = static_cast<float>(rect.bottom);
}

// Replaces the world, view and projection matrices, so 3D drawing afterwards needs its camera and
// world set again. Push the transforms first if they must come back.
void BEngine::SetViewport2D(const URect& rect)
{
    TakeViewport(rect);

    // Pixels with y down: an orthographic projection over the rectangle's size.
    const int32_t w = rect.Width(), h = rect.Height();
    m_b2D = true;
    m_mWorld.SetIdentity();
    m_mView.SetIdentity();
    m_mProjection.SetIdentity();
    // An empty rectangle keeps the identity projection, which avoids dividing by zero.
    if (w != 0 && h != 0) {
        // Depth is centred on zero so that flat drawing at z = 0 lands mid-range. A width of 640
        // gives -320..320, a scale of 1/640 and an offset of 0.5, so z = 0 becomes 0.5. A width of
        // 1 makes both ends 0, which the zf != zn tests catch.
        const float zn = static_cast<float>(-(w / 2)), zf = static_cast<float>(w / 2);
        m_mProjection.m[0][0] = 2.0f / static_cast<float>(w);
        m_mProjection.m[1][1] = -2.0f / static_cast<float>(h);
        m_mProjection.m[2][2] = zf != zn ? 1.0f / (zf - zn) : 1.0f;
        // Together with the scales this maps x = 0 to -1 and x = w to 1, while y = 0 goes to 1 and
        // y = h to -1, which turns y downwards.
        m_mProjection.m[3][0] = -1.0f;
        m_mProjection.m[3][1] = 1.0f;
        m_mProjection.m[3][2] = zf != zn ? zn / (zn - zf) : 0.0f;
    }
    m_mWorldView.SetIdentity();
    m_mInvWorldView.SetIdentity();
    // With the identity here, TransformToScreen returns 2D points unchanged.
    m_mWorldToScreen.SetIdentity();
    m_mScreen.SetIdentity();
    m_mScreen.m[0][0] = static_cast<float>(w);
    m_mScreen.m[1][1] = -static_cast<float>(h);
    m_mScreen.m[3][1] = static_cast<float>(h);
    m_mProjToScreen = Multiply(m_mProjection, m_mScreen);
}

// Sets only the screen matrix. The products that contain it still hold the old viewport until
// SetCameraMatrices runs, so set the viewport first and the camera after it.
void BEngine::SetViewport3D(const URect& rect)
{
    TakeViewport(rect);

    // Clip space to screen pixels; the camera rebuilds the products.
    const int32_t w = rect.Width(), h = rect.Height();
    m_b2D = false;
    m_mScreen.SetIdentity();
    // For a 640 by 480 rectangle at the origin, clip (-1, 1) becomes (0, 0) and (1, -1) becomes
    // (640, 480). The y scale is negative because clip y points up and screen y down.
    m_mScreen.m[0][0] = static_cast<float>(w / 2);
    m_mScreen.m[1][1] = -static_cast<float>(h / 2);
    m_mScreen.m[3][0] = static_cast<float>(w / 2 + rect.left);
    m_mScreen.m[3][1] = static_cast<float>(rect.bottom - h / 2);
    m_mScreen.m[2][2] = 1.0f;
    m_mScreen.m[3][2] = 0.0f;
}

// ---------------------------------------------------------------------------
// Light slots

int32_t BEngine::AddLight(RLightObject* light)
{
    // No light is no light: it must not match a free slot.
    if (!light)
        return -1;
    // The whole array is searched for the light before a free slot is taken, because removals
    // leave gaps. With A, empty, C in the slots, adding C again must return 2 and not fill slot 1.
    for (int32_t i = 0; i < ENGINE_LIGHT_MAX; ++i)
        if (m_aLights[i] == light)
            return i;
    for (int32_t i = 0; i < ENGINE_LIGHT_MAX; ++i)
        if (m_aLights[i] == nullptr) {
            m_aLights[i] = light;
            m_bLightsChanged = true;
            return i;
        }
    return -1;
}

// Empties the slot without moving the others, so the indices already handed out stay valid. The
// null test keeps a null light from matching an empty slot.
int32_t BEngine::RemoveLight(RLightObject* light)
{
    for (int32_t i = 0; i < ENGINE_LIGHT_MAX; ++i)
        if (light && m_aLights[i] == light) {
            m_aLights[i] = nullptr;
            m_bLightsChanged = true;
            return i;
        }
    return -1;
}

// Raises the changed flag for a light whose own values changed. The slot itself stays as it is,
// and a light in no slot gives -1 and raises nothing.
int32_t BEngine::UpdateLight(RLightObject* light)
{
    for (int32_t i = 0; i < ENGINE_LIGHT_MAX; ++i)
        if (light && m_aLights[i] == light) {
            m_bLightsChanged = true;
            return i;
        }
    return -1;
}

void BEngine::ClearLights()
{
    // The loop variable is a reference to the pointer, so that the slot itself is cleared. The
    // flag is raised only if a light was really there.
    for (RLightObject*& slot : m_aLights)
        if (slot) {
            slot = nullptr;
            m_bLightsChanged = true;
        }
}

void BEngine::SetAmbient(const RVector3& rgb)
{
    m_vAmbient[0] = rgb.x;
    m_vAmbient[1] = rgb.y;
    m_vAmbient[2] = rgb.z;
}

// ---------------------------------------------------------------------------
// Transforms

void BEngine::SetCamera(RCamera* camera)
{
    (void)camera;
}

// Must run after each change to the world or view matrix. It also reads the projection and screen
// matrices, so those have to be up to date first.
void BEngine::RebuildWorldProducts()
{
    m_mWorldView = Multiply(m_mWorld, m_mView);
    m_mInvWorldView = m_mWorldView;
    // A world matrix with a zero scale has no inverse; the identity then stands in for it.
    if (!m_mInvWorldView.Invert())
        m_mInvWorldView.SetIdentity();
    m_mWorldToScreen = Multiply(Multiply(m_mWorldView, m_mProjection), m_mScreen);
}

void BEngine::SetCameraMatrices(const RVector3& position, const RMatrix3& rotation, float fov, float aspect,
    float nearDistance, float farDistance)
{
    // p_view = (p - position) x R^T
    RMatrix3 t = rotation;
    // The transpose equals the inverse only for a pure rotation, so the camera's rotation must
    // carry no scale or skew.
    t.Transpose();
    RMatrix4 r;
    r.SetFromMatrix3(t);
    // The translation comes first and the rotation second, so that the camera's position becomes
    // the origin before the axes turn.
    m_mView.SetTranslation(-position.x, -position.y, -position.z);
    m_mView *= r;

    // The angle is in radians and measures the vertical view: a quarter turn gives c = 1. It must
    // be greater than zero, or the division fails.
    const float c = 1.0f / std::tan(fov / 2.0f);
    const float depth = farDistance - nearDistance;
    m_mProjection.SetIdentity();
    // Because aspect multiplies the horizontal scale, square pixels need height over width, such
    // as 0.75 for 640 by 480.
    m_mProjection.m[0][0] = aspect * c;
    m_mProjection.m[1][1] = c;
    // Maps the near distance to depth 0 and the far one to 1 after the division by w. With 1 and
    // 101 the scale is 1.01 and the offset -1.01, so z = 1 gives 0 and z = 101 gives 101 / 101 =
    // 1.
    m_mProjection.m[2][2] = depth != 0.0f ? farDistance / depth : 1.0f;
    // Copies view z into w, which makes the later division the perspective one. That is also why
    // m[3][3] has to be 0.
    m_mProjection.m[2][3] = 1.0f;
    m_mProjection.m[3][2] = depth != 0.0f ? -nearDistance * farDistance / depth : 0.0f;
    m_mProjection.m[3][3] = 0.0f;

    RebuildWorldProducts();
    m_mProjToScreen = Multiply(m_mProjection, m_mScreen);
    m_fNear = nearDistance;
    m_fFar = farDistance;
    m_fDepthRange = farDistance - nearDistance;
}

void BEngine::SetWorldMatrix(const RMatrix4& m)
{
    m_mWorld = m;
    RebuildWorldProducts();
}

// The translation goes into row 3 after the rotation has been set, and the products are rebuilt
// once, when the matrix is complete.
void BEngine::SetWorldTransform(const RMatrix3& rotation, const RVector3& position)
{
    m_mWorld.SetFromMatrix3(rotation);
    m_mWorld.m[3][0] = position.x;
    m_mWorld.m[3][1] = position.y;
    m_mWorld.m[3][2] = position.z;
    RebuildWorldProducts();
}

// Returns 0 when the sphere can be skipped and 2 when it has to be drawn. The centre is in the
// space of the current world matrix, but the radius is used as it is, so a scaled world needs a
// scaled radius. The far distance is not tested.
int32_t BEngine::CullSphere(const RVector3& centre, float radius)
{
    RVector3 c;
    TransformToView(centre, &c);
    if (c.z + radius < m_fNear)
        return 0;
    // The sphere reaches the camera's plane, where projecting it gives no useful bounds, so it
    // counts as visible.
    if (radius > std::fabs(c.z))
        return 2;
    float a[4], b[4];
    TransformPoint4(c, m_mProjToScreen, a);
    TransformPoint4(RVector3(radius, -radius, c.z), m_mProjToScreen, b);
    // The fourth component is the view depth; zero would divide by zero, so the sphere is kept.
    if (a[3] == 0.0f || b[3] == 0.0f)
        return 2;
    const float sx = a[0] / a[3], sy = a[1] / a[3];
    const float px = b[0] / b[3], py = b[1] / b[3];
    const float w = static_cast<float>(m_rViewport.Width()), h = static_cast<float>(m_rViewport.Height());
    if (sx + px < 0.0f || sx - px > w || sy + py < 0.0f || sy - py > h)
        return 0;
    return 2;
}

void BEngine::TransformToWorld(const RVector3& in, RVector3* out)
{
    *out = in;
    out->Transform(m_mWorld);
}

void BEngine::TransformToView(const RVector3& in, RVector3* out)
{
    *out = in;
    out->Transform(m_mWorldView);
}

void BEngine::TransformToScreen(const RVector3& in, RVector3* out)
{
    // The result is built in a local array, so in and out may be the same vector. A point behind
    // the camera has a negative w and is divided all the same, so callers that care must test the
    // depth themselves.
    float p[4];
    TransformPoint4(in, m_mWorldToScreen, p);
    if (p[3] != 0.0f)
        out->Set(p[0] / p[3], p[1] / p[3], p[2] / p[3]);
    else
        out->Set(p[0], p[1], p[2]);
}

void BEngine::ProcessVertices(BVertexList* list, int32_t start, int32_t count)
{
    (void)list;
    (void)start;
    (void)count;
}

void BEngine::SubmitVertices(BVertexList* list, int32_t start, int32_t count)
{
    (void)list;
    (void)start;
    (void)count;
}

// Saves the matrices and their products, but not the screen matrix, the viewport or the near and
// far distances; a viewport change before the pop is not undone. A push on a full stack is
// dropped, so nesting must stay within ENGINE_TRANSFORM_STACK for pushes and pops to pair up.
void BEngine::PushTransforms()
{
    if (m_nStackDepth >= ENGINE_TRANSFORM_STACK)
        return;
    TransformLevel& level = m_aStack[m_nStackDepth++];
    level.world = m_mWorld;
    level.view = m_mView;
    level.projection = m_mProjection;
    level.worldView = m_mWorldView;
    level.invWorldView = m_mInvWorldView;
    level.worldToScreen = m_mWorldToScreen;
    level.projToScreen = m_mProjToScreen;
}

void BEngine::PopTransforms()
{
    if (m_nStackDepth <= 0)
        return;
    // The products are restored with their inputs, so no rebuild is needed. A pop on an empty
    // stack returns before this and changes nothing.
    const TransformLevel& level = m_aStack[--m_nStackDepth];
    m_mWorld = level.world;
    m_mView = level.view;
    m_mProjection = level.projection;
    m_mWorldView = level.worldView;
    m_mInvWorldView = level.invWorldView;
    m_mWorldToScreen = level.worldToScreen;
    m_mProjToScreen = level.projToScreen;
}

int32_t BEngine::ApplyMaterial(RMaterial* material)
{
    (void)material;
    return 0;
}

void BEngine::ReleaseMaterial(RMaterial* material)
{
    (void)material;
}

void BEngine::SetMaterialColors(const UColor*, const UColor*, const UColor*, const UColor*) { }
void BEngine::SetColor(const UColor*) { }
void BEngine::SetBlendMode(int32_t, int32_t) { }
void BEngine::SetShadeMode(int32_t) { }
void BEngine::SetCullMode(int32_t) { }
void BEngine::SetZWriteDisable(bool) { }
void BEngine::SetZBias(int32_t) { }
void BEngine::SetLighting(bool) { }
void BEngine::SetZEnable(bool) { }
void BEngine::SetFogEnable(bool) { }
void BEngine::SetWBufferEnable(bool) { }
void BEngine::SetRangeFogEnable(bool) { }
void BEngine::SetAlphaBlendEnable(bool) { }
void BEngine::SetAlphaTestEnable(bool) { }
void BEngine::SetEdgeAntialias(bool) { }

// ---------------------------------------------------------------------------
// Texture stages

void BEngine::CheckStage(int32_t stage)
{
    if (stage < 0 || stage >= TEXTURE_STAGE_MAX)
        FatalError(-1, "nStage < 0 || nStage >= TEXTURE_STAGE_MAX", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

// The common way to alter a stage. It forgets the current material, because the stages no longer
// match what that material set up.
BTextureStage& BEngine::ChangeStage(int32_t stage)
{
    CheckStage(stage);
    m_pMaterial = nullptr;
    return m_aStages[stage];
}

void BEngine::SetTexture(BImage* image, int32_t stage)
{
    ChangeStage(stage).SetImage(image);
    // Clearing a texture is applied at once, while a new image waits until the stage is next
    // applied.
    if (!image)
        ApplyStage(stage);
}

void BEngine::SetTexCoordIndex(int32_t set, int32_t stage)
{
    // The set number is cut to 16 bits, so it has to lie in 0..65535; -1 would be stored as 65535.
    ChangeStage(stage).m_uTexCoord = static_cast<uint16_t>(set);
}

namespace {
// Changes only the given bit and leaves the other settings alone. STAGE_CHANGED is raised even
// when the bit already had the wanted value.
void SetStageFlag(BTextureStage& s, uint32_t flag, bool on)
{
    if (on)
        s.m_uFlags |= flag;
    else
        s.m_uFlags &= ~flag;
    s.m_uFlags |= STAGE_CHANGED;
}
} // namespace

void BEngine::SetMagFilter(bool linear, int32_t stage)
{
    SetStageFlag(ChangeStage(stage), STAGE_MAG_LINEAR, linear);
}

void BEngine::SetMinFilter(bool linear, int32_t stage)
{
    SetStageFlag(ChangeStage(stage), STAGE_MIN_LINEAR, linear);
}

void BEngine::SetClampU(bool clamp, int32_t stage)
{
    SetStageFlag(ChangeStage(stage), STAGE_CLAMP_U, clamp);
}

void BEngine::SetClampV(bool clamp, int32_t stage)
{
    SetStageFlag(ChangeStage(stage), STAGE_CLAMP_V, clamp);
}

// Goes through CheckStage alone, so unlike the other stage setters it keeps the current material.
void BEngine::SetStageUse(int32_t use, int32_t stage)
{
    CheckStage(stage);
    m_aStages[stage].m_eUse = use;
}

void BEngine::SetTexGen(int32_t mode, int32_t stage)
{
    ChangeStage(stage).m_eTexGen = mode;
}

void BEngine::SetTextureMatrix(const RMatrix4* matrix, int32_t stage)
{
    BTextureStage& s = ChangeStage(stage);
    // Null switches the matrix off by its flag and leaves the old values in place. Otherwise the
    // matrix is copied, so the caller's need not live on.
    if (!matrix) {
        s.m_uFlags &= ~STAGE_TEXTURE_MATRIX;
        return;
    }
    s.m_mTexture = *matrix;
    s.m_uFlags |= STAGE_TEXTURE_MATRIX;
}

void BEngine::SetBumpEnv(
    float m00, float m01, float m10, float m11, float lumScale, float lumOffset, int32_t stage)
{
    const float values[6] = { m00, m01, m10, m11, lumScale, lumOffset };
    // The qualified name always runs this class's version, even when a derived class overrides
    // SetBumpEnvValues.
    BEngine::SetBumpEnvValues(values, stage);
}

void BEngine::SetBumpEnvValues(const float values[6], int32_t stage)
{
    BBumpEnv* env = ChangeStage(stage).GetBumpEnv();
    for (int i = 0; i < 6; ++i)
        env->v[i] = values[i];
}

bool BEngine::ApplyStage(int32_t stage)
{
    (void)stage;
    return false;
}

// ---------------------------------------------------------------------------
// Images, movies, window

BImage* BEngine::CreateImageFromPixels(
    const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t)
{
    return nullptr;
}

BImage* BEngine::CreateImage(int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t, int32_t)
{
    return nullptr;
}

BImage* BEngine::LoadImage(const PPath*, const char*, int32_t, int32_t, uint32_t, int32_t)
{
    return nullptr;
}

void BEngine::GetFrameBuffer(BImage*, URect*, UPoint*) { }
void BEngine::Reserved68(int32_t, int32_t) { }
void BEngine::EvictTextures() { }
bool BEngine::OpenMovie(const char*)
{
    return false;
}
bool BEngine::IsMoviePlaying()
{
    return false;
}
int32_t BEngine::GetMovieWidth()
{
    return 0;
}
int32_t BEngine::GetMovieHeight()
{
    return 0;
}

void BEngine::SetMovieOrigin(const UPoint& origin)
{
    m_ptMovieOrigin = origin;
}

bool BEngine::MovieNextFrame(bool)
{
    return false;
}
void BEngine::CloseMovie() { }

// Changes only the stored distances, which CullSphere reads. The projection keeps its depth
// mapping until SetCameraMatrices is called.
void BEngine::SetDepthRange(float nearDistance, float farDistance)
{
    m_fNear = nearDistance;
    m_fFar = farDistance;
    m_fDepthRange = farDistance - nearDistance;
}

bool BEngine::IsEngineWindow(void*)
{
    return false;
}

void* BEngine::GetWindow()
{
    return nullptr;
}

void BEngine::SetClipping(bool on)
{
    m_bClipping = on;
}

void BEngine::SetClipPlane(int32_t, const float*) { }

void BEngine::EnableClipPlane(int32_t plane, bool on)
{
    // The mask has one bit per plane, and shifting by a negative count or by 32 and more is
    // undefined, so other numbers are ignored. Plane 3 uses bit value 8.
    if (plane < 0 || plane >= 32)
        return;
    if (on)
        m_uClipPlaneMask |= 1u << plane;
    else
        m_uClipPlaneMask &= ~(1u << plane);
}

void BEngine::ClearZBuffer(URect*, float) { }
void BEngine::SetFogColor(const UColor*) { }
void BEngine::SetFogMode(int32_t) { }
void BEngine::SetFogRange(float, float) { }
void BEngine::SetFogDensity(float) { }

// ---------------------------------------------------------------------------
// Primitives and text

BVertexList* BEngine::CreateVertexList(uint32_t, int32_t, int32_t)
{
    return nullptr;
}

int32_t BEngine::AddImmediateVertex(float, float, float, float, float, uint32_t, int32_t)
{
    return -1;
}

void BEngine::Reserved90(int32_t, int32_t, int32_t) { }
void BEngine::DrawIndexedTriangles(BVertexList*, const uint16_t*, int32_t) { }
void BEngine::DrawTriangleList(BVertexList*, int32_t, int32_t) { }
void BEngine::DrawTriangleFan(BVertexList*, int32_t, int32_t) { }
void BEngine::DrawTriangleStrip(BVertexList*, int32_t, int32_t) { }
void BEngine::DrawIndexedLines(BVertexList*, const uint16_t*, int32_t) { }
void BEngine::DrawLineList(BVertexList*, int32_t, int32_t) { }
void BEngine::DrawLineStrip(BVertexList*, int32_t, int32_t) { }
void BEngine::DrawPointList(BVertexList*, int32_t, int32_t) { }
void BEngine::DrawBillboards(const BBillboard*, int32_t) { }
void BEngine::BeginTriangleFan() { }
void BEngine::BeginLineStrip() { }
void BEngine::BeginLineList() { }
void BEngine::BeginPointList() { }
void BEngine::EndPrimitive() { }
void BEngine::AddVertex(const RVector3&, float, float) { }
void BEngine::AddVertex(int32_t, int32_t, float, float) { }
void BEngine::AddVertex(const UPoint*, float, float) { }
void BEngine::DrawTexturedRect(const URect*, const UColor*, BImage*, float, float, float, float, bool) { }
void BEngine::BuildTextVertices(
    const char*, BVertexList*, int32_t*, uint16_t*, int32_t*, const UPoint&, UColor, int32_t)
{
}

// Measures the text and passes on a rectangle of exactly that width and one font height, so x and
// y are its top left corner.
void BEngine::DrawTextAt(const char* text, int32_t x, int32_t y, UColor color, int32_t font, int32_t extra)
{
    const int32_t height = GetFontHeight(font);
    const int32_t width = GetTextWidth(text, font);
    URect rect;
    rect.Set(x, y, x + width, y + height);
    DrawTextInRect(text, &rect, 0, color, font, extra);
}

void BEngine::DrawTextInRect(const char*, URect*, int32_t, UColor, int32_t, int32_t) { }
void BEngine::DrawText(const char*, const UPoint&, UColor, int32_t) { }
void BEngine::DrawTextVertices(BVertexList*, int32_t, const uint16_t*, int32_t, int32_t) { }
void BEngine::RenderImage(BImage*, URect*, URect*, uint32_t, float) { }
void BEngine::RenderImage(BImage*, const URect*, const URect*, uint32_t, float) { }

int32_t BEngine::LoadFont(const char*)
{
    return -1;
}

void BEngine::FreeFont(int32_t) { }

bool BEngine::IsFontContinued(int32_t)
{
    return false;
}

int32_t BEngine::CountTextLines(const char*, int32_t, int32_t)
{
    return 0;
}

int32_t BEngine::GetTextWidth(const char*, int32_t)
{
    return 0;
}

int32_t BEngine::GetFontLeading(int32_t)
{
    return 0;
}

int32_t BEngine::GetFontHeight(int32_t)
{
    return 0;
}

// Adds to the running totals and never resets them.
void BEngine::CountPrimitives(int32_t triangles, int32_t lines, int32_t vertices)
{
    m_aFrameStats[FRAME_STAT_TRIANGLES] += triangles;
    m_aFrameStats[FRAME_STAT_LINES] += lines;
    m_aFrameStats[FRAME_STAT_VERTICES] += vertices;
}

// Looks for an image by name in the registry, then in the object store, then through make, and
// stops at the first that settles it. On success fromFile is false for a registered image and for
// one the store registered itself, and true for one registered at the end. Null means no usable
// image.
BImage* BEngine::LoadImageThrough(const PPath* folder, const char* name, int32_t use, int32_t format,
    uint32_t flags, int32_t stage, FileImageMaker make, bool* fromFile)
{
    *fromFile = false;
    if (!name || !*name)
        return nullptr;
    // A stage that is too high falls back to 0 and the load goes on.
    if (stage > m_nStageCnt)
        stage = 0;
    if (g_pObjectRegistry) {
        // A known image is returned with the settings it was first made with; the use, format and
        // flags asked for now are ignored. One without a surface gives null and is not loaded
        // again.
        if (BImage* known = static_cast<BImage*>(g_pObjectRegistry->GetObject(name, BImageSignature)))
            return known->HasSurface() ? known : nullptr;
    }
    BImage* image = nullptr;
    if (g_pObjectStore) {
        BImageParams params = { use, format, flags, static_cast<uint32_t>(stage) };
        // Finding the image in the registry shows that the store has already added it, so adding
        // it again below is avoided.
        image = static_cast<BImage*>(g_pObjectStore->LoadObject(BImageSignature, name, &params));
        // The store registers what it loaded under the record's name.
        if (image && g_pObjectRegistry && g_pObjectRegistry->FindObjectIndex(image) != -1)
            return image;
    }
    if (!image) {
        image = make(folder, name, use, format, flags, static_cast<uint32_t>(stage), true);
        // The first attempt produced no surface, so it is deleted and make runs once more with its
        // last argument false. The result is used without a null test, so make must always return
        // an object.
        if (!image->HasSurface()) {
            delete image;
            image = make(folder, name, use, format, flags, static_cast<uint32_t>(stage), false);
        }
    }
    if (!image->HasSurface()) {
        delete image;
        return nullptr;
    }
    // Registered only once it has a surface, so the next request for this name finds it at the top
    // and skips the loading.
    if (g_pObjectRegistry)
        g_pObjectRegistry->AddObject(name, image, BImageSignature);
    *fromFile = true;
    return image;
}
