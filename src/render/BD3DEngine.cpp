/*
 * Draws the engine's frames through port::GLRender and keeps the device state the engine expects.
 * BuildContext opens the window and context, fills m_caps from what GL offers and sends the
 * default states. A frame then runs from BeginFrame through Begin3D and Begin2D passes to
 * EndFrame, which presents it or copies it into a target image. Camera and world changes only
 * update matrices in memory; FlushTransforms sends them, and m_bViewSent records whether the view,
 * with its lights and clip planes, must go out again.
 */
#include "render/BD3DEngine.h"

#include "scene/RCamera.h"

#include <cstdio>
#include <cstring>

#include "engine/PGame.h"
#include "engine/PLog.h"
#include "port/MovieDecoder.h"
#include "port/Window.h"
#include "render/BD3DImage.h"
#include "render/BD3DVertexList.h"
#include "render/BDDHelpers.h"
#include "scene/RCamera.h"
#include "ui/ICmpsitr.h"
#include "ui/IHandler.h"

namespace {

// The message the top handler receives after a frame was presented.
constexpr int32_t MSG_FRAME_PRESENTED = 0xF800;
// The immediate-mode list: position, colour and one texture pair.
constexpr int32_t DEFAULT_VERTEX_COUNT = 4096;
// Formats 1 to 9: luminance, luminance with alpha and the colour formats.
constexpr uint32_t GL_TEXTURE_FORMATS = 0x3FEu;

// Every step logs the same error code, so the step name is what tells failures apart in the log.
// The readable reason is kept separately, in m_sFailure.
void BuildContextError(const char* step)
{
    LogPrintf("BuildContext Error: %s\n", step);
    LogPrintf("Direct3D Initialization failed: 0x%08x\n", 0x80004005u);
}

} // namespace

BD3DEngine::BD3DEngine(
    int32_t width, int32_t height, int32_t depth, bool use3D, bool fullScreen, int32_t display)
    : BEngine(width, height, depth, fullScreen)
    , m_bUse3D(use3D)
    , m_nDisplay(display)
{
    // The pixel-centre offsets the scene's screen mapping is made for.
    m_fPixelX = 0.05f;
    m_fPixelY = 0.05f;
    m_nZMode = 1;
    m_bHardware = use3D;
    // A failed start does not throw: the object exists with m_bReady false, and its destructor
    // copes with whatever part was built.
    m_bReady = BuildContext();
    if (!m_bReady)
        LogPrintf("Error creating D3D Engine\n");
}

// The order matters: fonts, lists and stage images are let go while the context is still open,
// then the video mode and pointer are restored, then the context closes, and the window it was
// opened on goes last.
BD3DEngine::~BD3DEngine()
{
    LogPrintf("Deleting BD3DEngine: %p %d\n", static_cast<void*>(this), m_bFullScreen ? 1 : 0);
    CloseMovie();
    LogPrintf("Deleting fonts\n");
    m_FontTable.FreeAll();
    LogPrintf("Deleting tables\n");
    delete m_pDefaultVertices;
    m_pDefaultVertices = nullptr;
    // Lists their owners still hold outlive the engine without it.
    for (BD3DVertexList* list = m_pFirstList; list;) {
        // The link is read before it is cleared below; otherwise the walk would stop after the
        // first list.
        BD3DVertexList* next = static_cast<BD3DVertexList*>(list->m_pNext);
        list->ReleaseBuffer();
        list->DetachD3DEngine();
        list->m_pNext = nullptr;
        list = next;
    }
    m_pFirstList = m_pLastList = nullptr;
    for (BTextureStage& stage : m_aStages)
        stage.m_spImage.Release();
    if (m_bFullScreen && m_GL.IsOpen()) {
        LogPrintf("Restoring video mode\n");
        m_GL.SetFullScreen(false, m_nWidth, m_nHeight, m_nDepth);
    }
    if (m_GL.IsOpen())
        port::GLRender::ShowCursor(true);
    // Images that outlive the engine keep their pixels and drop their
    // textures with the context.
    if (BD3DImage::c_pGL == &m_GL)
        BD3DImage::c_pGL = nullptr;
    // The pointer is cleared only if it still names this engine's device, so one set since by
    // another engine stays in place.
    if (BNullImage::c_pDevice == m_pMemory.get())
        BNullImage::c_pDevice = nullptr;
    m_GL.Close();
    // A window that existed before this engine belongs to someone else and stays open.
    if (m_bOwnWindow) {
        LogPrintf("Deleting window\n");
        port::DestroyMainWindow();
    }
    LogPrintf("BD3DEngine destructor exiting\n");
}

// ---------------------------------------------------------------------------
// Start-up

bool BD3DEngine::BuildContext()
{
    // The engine window: the program's window when it has one.
    if (!port::GetMainWindow()) {
        // The window opens windowed even for a full-screen engine; the display mode is changed
        // further down, once the context exists.
        if (!port::CreateMainWindow(g_sExeName, m_nWidth, m_nHeight, false)) {
            m_sFailure = "no display to open a window on";
            BuildContextError("CreateEngineWindow");
            return false;
        }
        m_bOwnWindow = true;
    }
    if (!m_GL.Open(port::GetMainWindow())) {
        m_sFailure = m_GL.Failure();
        BuildContextError("SDL_GL_CreateContext");
        return false;
    }
    const port::GLCaps& gl = m_GL.Caps();
    LogPrintf("%s %s\n", gl.renderer.c_str(), gl.vendor.c_str());
    LogPrintf("   %s %s %s\n", "HW", gl.renderer.c_str(), gl.version.c_str());

    m_GL.MoveToDisplay(m_nDisplay);
    if (m_bFullScreen) {
        // Other depths are tried on this copy, so a failure message names the depth that was asked
        // for. m_nDepth changes only once a mode was accepted.
        int32_t depth = m_nDepth;
        LogPrintf("Video Mode: %d %d %d\n", m_nWidth, m_nHeight, depth);
        bool set = m_GL.SetFullScreen(true, m_nWidth, m_nHeight, depth);
        // Only a 24-bit request has fallbacks, first 32 and then 16 bits; a refused 16-bit or
        // 32-bit request fails at once.
        if (!set && depth == 24) {
            LogPrintf("24-bit display mode failed, attempting 32-bit display mode\n");
            depth = 32;
            set = m_GL.SetFullScreen(true, m_nWidth, m_nHeight, depth);
            if (!set) {
                depth = 16;
                set = m_GL.SetFullScreen(true, m_nWidth, m_nHeight, depth);
            }
        }
        if (!set) {
            char text[96];
            std::snprintf(text, sizeof text, "the display refused the mode %d x %d x %d", m_nWidth, m_nHeight,
                m_nDepth);
            m_sFailure = text;
            BuildContextError("IDirectDraw_SetDisplayMode");
            // Nothing is undone on this path: the open context and an own window are left to the
            // destructor.
            return false;
        }
        m_nDepth = depth;
    }
    if (!m_bFullScreen) {
        // In a window the requested depth gives way to the context's: 24 colour bits or more count
        // as 32, fewer as 16.
        m_nDepth = gl.colorBits >= 24 ? 32 : 16;
        port::GetMainWindowClientPos(&m_nClientX, &m_nClientY);
    }
    // The engine draws at its own size; a window of another size shows that
    // frame scaled.
    if (!m_GL.SetFrameSize(m_nWidth, m_nHeight))
        LogPrintf("*** The window cannot show a %d x %d frame: drawing at %d x %d\n", m_nWidth, m_nHeight,
            m_GL.GetWidth(), m_GL.GetHeight());
    else if (m_GL.IsFrameScaled())
        LogPrintf("*** The %d x %d frame is shown scaled to the window\n", m_nWidth, m_nHeight);
    // The game draws its own pointer: the system's shows only outside the
    // window.
    port::GLRender::ShowCursor(false);

    // Depth buffer.
    m_bZBufferCap = gl.depthBits > 0;
    if (m_bZBufferCap)
        LogPrintf("Z Buffer created: %d %d %d %x\n", m_nWidth, m_nHeight, gl.depthBits, 0);

    // What the device offers, in the engine's terms.
    m_caps = port::NullRenderCaps();
    m_caps.maxTextureWidth = gl.maxTextureSize;
    m_caps.maxTextureHeight = gl.maxTextureSize;
    m_caps.stageCount = gl.textureUnits;
    m_caps.simultaneousTextures = gl.textureUnits;
    m_caps.textureFormats = GL_TEXTURE_FORMATS;
    m_caps.displayFormat = PIXFMT_X8R8G8B8;
    m_caps.displayDepth = m_nDepth;
    m_caps.zBuffer = m_bZBufferCap;
    m_caps.zBufferlessHSR = false;
    m_caps.wBuffer = false;
    m_caps.fogVertex = true;
    m_caps.fogTable = false;
    m_caps.fogRange = false;
    m_caps.fogW = false;
    m_caps.edgeAntialias = gl.lineSmooth;
    m_caps.renderToTexture = false;
    m_caps.cubeMaps = gl.cubeMaps;
    m_caps.mipFilterLinear = true;
    m_caps.bumpEnvMap = false;
    m_caps.dotProduct3 = gl.dot3;
    m_caps.transformAndLight = false;
    // The null renderer is built from m_caps, so the fields above must be filled first. Images on
    // the null path reach it through c_pDevice, GL images reach the context through c_pGL.
    m_pMemory = std::make_unique<port::NullRender>(m_caps);
    m_pMemory->SetRecording(false);
    BNullImage::c_pDevice = m_pMemory.get();
    BD3DImage::c_pGL = &m_GL;

    m_nStageCnt = gl.textureUnits;
    m_bMultiTexture = gl.textureUnits >= 2;
    LogPrintf("Device: %s, texture units %d, texture size %d, lights %d, clip planes %d, depth %d\n",
        gl.version.c_str(), gl.textureUnits, gl.maxTextureSize, gl.maxLights, gl.maxClipPlanes, gl.depthBits);
    m_nScreenFormat = PIXFMT_X8R8G8B8;
    m_bBumpEnvMapCap = false;
    // The capability needs two texture units besides the combiner mode, so a single-unit device
    // reports none even if GL has dot3.
    m_bDotProduct3Cap = gl.dot3 && gl.textureUnits >= 2;
    m_nMipFilter = 2;
    m_bMipMapCap = true;
    m_bTableFogCap = false;
    m_bFogCap = true;
    m_bRangeFogCap = false;
    LogPrintf("*** No bump-environment mapping: bump-mapped materials draw their lower levels\n");
    LogPrintf("*** Fog by eye depth per vertex only: no table, range or w fog\n");

    URect whole;
    whole.Set(0, 0, m_nWidth, m_nHeight);
    // This also sets the 2D clip to the whole frame, so drawing has valid bounds before anyone
    // sets a viewport.
    SetViewport2D(whole);
    SendDefaultStates();
    return true;
}

void BD3DEngine::SendDefaultStates()
{
    using port::GLState;
    m_GL.SetState(GLState::ZTest, m_bZBufferCap ? 1 : 0);
    m_GL.SetState(GLState::ZWrite, 1);
    m_GL.SetState(GLState::Cull, CULL_CCW);
    m_GL.SetState(GLState::Dither, 1);
    // Stage 0 multiplies the texture's colour by the diffuse colour but takes alpha from diffuse
    // alone, so the texture's own alpha has no effect until a material changes this.
    port::GLCombiner stage0;
    stage0.colorOp = port::COMBINE_MODULATE;
    stage0.colorArg1 = port::ARG_TEXTURE;
    stage0.colorArg2 = port::ARG_DIFFUSE;
    stage0.alphaOp = port::COMBINE_SELECT;
    stage0.alphaArg1 = port::ARG_DIFFUSE;
    m_GL.SetCombiner(0, stage0);
    // The 17 floats are four colours of four and one single value at index 16. This loop sets
    // entries 0 to 11 to one, the next sets 12 to 16 to zero.
    for (int32_t i = 0; i < 4; ++i)
        m_aMaterial[i] = m_aMaterial[4 + i] = m_aMaterial[8 + i] = 1.0f;
    for (int32_t i = 12; i < 17; ++i)
        m_aMaterial[i] = 0.0f;
    m_bSpecular = false;
    SendMaterial();
    m_GL.SetState(GLState::VertexDiffuse, 0);
    m_GL.SetState(GLState::Specular, 0);
    m_GL.SetState(GLState::Shade, 1);
    m_GL.SetBlend(SRC_ALPHA, INVERSE_SRC_ALPHA);
    m_GL.SetState(GLState::AlphaBlend, 0);
    m_GL.SetState(GLState::AlphaRef, 0);
    m_GL.SetState(GLState::FogMode, FOG_LINEAR);
    m_GL.SetFogRange(m_fFogStart, m_fFogEnd, m_fFogDensity);
    m_GL.SetState(GLState::FogColor, m_cFogColor.GetValue());
    m_GL.SetTexGen(0, 0, 0);
}

// The specular colour stays in m_aMaterial while m_bSpecular is off and black is sent in its
// place, so switching it on again needs no new colour, only another call here.
void BD3DEngine::SendMaterial()
{
    // Without specular the lights give none.
    static const float c_aBlack[4] = { 0, 0, 0, 1 };
    m_GL.SetMaterial(m_aMaterial, m_aMaterial + 4, m_bSpecular ? m_aMaterial + 8 : c_aBlack, m_aMaterial + 12,
        m_aMaterial[16]);
}

bool BD3DEngine::IsEngineWindow(void* window)
{
    // Without the null test a null handle would match whenever the program has no window.
    return window != nullptr && window == GetWindow();
}

void* BD3DEngine::GetWindow()
{
    return port::GetMainWindow();
}

// ---------------------------------------------------------------------------
// Frames

void BD3DEngine::EnsureDefaultVertices()
{
    // The list is made at first use and then kept until the destructor, so callers may ask before
    // every use at no cost.
    if (!m_pDefaultVertices) {
        m_pDefaultVertices = new BD3DVertexList(nullptr, VERTEX_COLOR, 1, DEFAULT_VERTEX_COUNT);
        if (m_pDefaultVertices == 0)
            FatalError(-1, "pDefaultVertices == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
}

void BD3DEngine::BeginFrame(BImage* target)
{
    // The finished frame's counts move to the PREV slots before the zeroing below, so they can be
    // read throughout the new frame.
    m_aFrameStats[FRAME_STAT_PREV_TRIANGLES] = m_aFrameStats[FRAME_STAT_TRIANGLES];
    m_aFrameStats[FRAME_STAT_PREV_LINES] = m_aFrameStats[FRAME_STAT_LINES];
    m_aFrameStats[FRAME_STAT_PREV_VERTICES] = m_aFrameStats[FRAME_STAT_VERTICES];
    m_aFrameStats[FRAME_STAT_TRIANGLES] = 0;
    m_aFrameStats[FRAME_STAT_LINES] = 0;
    m_aFrameStats[FRAME_STAT_VERTICES] = 0;
    m_pMaterial = nullptr;
    EnsureDefaultVertices();
    m_pTarget = target;
    if (target) {
        // The device draws on the back buffer; EndFrame copies into the image.
        if (!target->HasSurface())
            FatalError(-1, "pSurf == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        // This goes straight to GL and leaves m_rViewport alone, which lets EndFrame put the
        // former viewport back from it.
        m_GL.SetViewport(0, 0, target->m_nWidth, target->m_nHeight);
    } else {
        m_GL.SetState(port::GLState::LocalViewer, 0);
        m_GL.SetState(port::GLState::Normalize, 0);
    }
    m_GL.SetState(port::GLState::AlphaBlend, 0);
    // Stage 0 keeps its texture; only the higher stages are emptied, up to the smaller of the
    // engine's limit and the device's count.
    for (int32_t stage = 1; stage < TEXTURE_STAGE_MAX && stage < m_caps.stageCount; ++stage)
        m_GL.BindTexture(stage, 0, false);
    SetBlitClip(0, 0, m_nWidth, m_nHeight);
    // Every light again, placed through the view of this frame.
    m_bViewSent = false;
    for (int32_t i = 0; i < ENGINE_LIGHT_MAX; ++i)
        if (m_aLights[i])
            UpdateLight(m_aLights[i]);
    // Frames do not nest: m_bInScene is still set if EndFrame has not run since the last
    // BeginFrame, and that is reported as fatal.
    if (m_bInScene)
        FatalError(-1, "(ddrval!=DD_OK)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_bInScene = true;
}

void BD3DEngine::ClearFrameCounters()
{
    m_aReserved[0] = 0;
    m_aReserved[1] = 0;
}

void BD3DEngine::EndFrame()
{
    m_bInScene = false;
    // A frame drawn for an image ends here: its pixels are copied, the viewport is restored, and
    // there is neither a present nor a message to the top handler.
    if (m_pTarget) {
        GetFrameBuffer(m_pTarget, nullptr, nullptr);
        m_pTarget = nullptr;
        m_GL.SetViewport(m_rViewport.left, m_rViewport.top, m_rViewport.Width(), m_rViewport.Height());
        return;
    }
    // While a movie plays it draws itself; nothing is presented.
    if (!IsMoviePlaying())
        m_GL.Present();
    if (g_pTopHandler) {
        // The flag is held for the length of the message. The pointer is tested again afterwards
        // because the handler runs other code in between.
        if (g_pCmpsitr)
            g_pCmpsitr->m_bLocked = true;
        g_pTopHandler->DoMessage(reinterpret_cast<intptr_t>(this), MSG_FRAME_PRESENTED, 0, 0);
        if (g_pCmpsitr)
            g_pCmpsitr->m_bLocked = false;
    }
}

void BD3DEngine::Begin3D(RViewport* viewport)
{
    BEngine::Begin3D(viewport);
    if (m_bZBufferCap) {
        // Depth starts at 1.0, the far end, at every Begin3D, so a later 3D pass is never hidden
        // by an earlier one. Without a depth buffer both steps are skipped.
        ClearZBuffer(nullptr, 1.0f);
        m_GL.SetState(port::GLState::ZTest, 1);
    }
    SetFogEnable(m_bFog);
    SetLighting(true);
    m_cCurrent = UColor(0xFFFFFFFFu);
}

// Nothing is undone here; Begin2D calls BEngine::End3D and resets the device states that the 3D
// pass used.
void BD3DEngine::End3D() { }

void BD3DEngine::Begin2D()
{
    using port::GLState;
    BEngine::End3D();
    // Begin3D passes m_bFog to SetFogEnable, so clearing it keeps one 3D pass's fog from carrying
    // over by itself.
    m_bFog = false;
    m_GL.SetState(GLState::Shade, 1);
    m_GL.SetState(GLState::Cull, CULL_NONE);
    m_GL.SetState(GLState::Lighting, 0);
    m_GL.SetState(GLState::VertexDiffuse, 0);
    m_GL.SetState(GLState::ZTest, 0);
    m_GL.SetState(GLState::ZBias, 0);
    m_GL.SetState(GLState::ZWrite, 1);
    m_GL.SetState(GLState::Specular, 0);
    m_GL.SetState(GLState::Fog, 0);
    m_GL.SetBlend(SRC_ALPHA, INVERSE_SRC_ALPHA);
    m_GL.SetState(GLState::AlphaBlend, 0);
    m_GL.SetState(GLState::LocalViewer, 0);
    m_GL.SetState(GLState::Normalize, 0);
    // At most three stages are reset: a device with two units gets stages 0 and 1, one with eight
    // gets 0 to 2.
    const int32_t stages = m_caps.stageCount < 3 ? m_caps.stageCount : 3;
    for (int32_t stage = 0; stage < stages; ++stage) {
        m_GL.BindTexture(stage, 0, false);
        m_GL.SetTexGen(stage, 0, 0);
        m_GL.SetTextureMatrix(stage, nullptr);
        port::GLCombiner off;
        off.colorOp = port::COMBINE_DISABLE;
        m_GL.SetCombiner(stage, off);
    }
    m_cCurrent = UColor(0xFFFFFFFFu);
}

void BD3DEngine::SetBatchFlag(bool batch)
{
    m_bBatch = batch;
    EnsureDefaultVertices();
    // Switching either way empties the shared list, so vertices gathered in it must be drawn
    // before this call.
    m_pDefaultVertices->m_nCount = 0;
}

void BD3DEngine::RestoreSurfaces()
{
    // GL keeps its surfaces; the lists say what they hold again all the same,
    // and their buffers go: the words go to new ones at their next draws.
    for (BD3DVertexList* list = m_pFirstList; list; list = static_cast<BD3DVertexList*>(list->m_pNext)) {
        list->ReleaseBuffer();
        list->Restore();
    }
}

void BD3DEngine::ScreenToClient(UPoint* point)
{
    if (m_bFullScreen || !point)
        return;
    // The position is fetched anew each time, since the window may have moved. With the client
    // area at (100, 50), screen point (130, 70) becomes (30, 20). In full screen both systems are
    // the same.
    port::GetMainWindowClientPos(&m_nClientX, &m_nClientY);
    point->x -= m_nClientX;
    point->y -= m_nClientY;
}

void BD3DEngine::ClientToScreen(UPoint* point)
{
    if (m_bFullScreen || !point)
        return;
    port::GetMainWindowClientPos(&m_nClientX, &m_nClientY);
    point->x += m_nClientX;
    point->y += m_nClientY;
}

void BD3DEngine::GetScreenRect(URect* out)
{
    out->Set(0, 0, m_nWidth, m_nHeight);
    if (m_bFullScreen)
        return;
    // Both corners move by the client position: an 800 x 600 engine at (100, 50) gives 100, 50,
    // 900, 650.
    UPoint topLeft = { 0, 0 }, bottomRight = { m_nWidth, m_nHeight };
    ClientToScreen(&topLeft);
    ClientToScreen(&bottomRight);
    out->Set(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

// ---------------------------------------------------------------------------
// Viewports and transforms

void BD3DEngine::SetViewport2D(const URect& rect)
{
    BEngine::SetViewport2D(rect);
    m_GL.SetViewport(rect.left, rect.top, rect.Width(), rect.Height());
    // A 2D viewport also clips blits to its rectangle, while SetViewport3D opens the clip to the
    // whole frame.
    SetBlitClip(rect);
}

void BD3DEngine::SetViewport3D(const URect& rect)
{
    BEngine::SetViewport3D(rect);
    m_GL.SetViewport(rect.left, rect.top, rect.Width(), rect.Height());
    SetBlitClip(0, 0, m_nWidth, m_nHeight);
}

void BD3DEngine::SetCamera(RCamera* camera)
{
    // The camera brings itself up to date; the device takes the matrices at
    // the next draw.
    if (camera) {
        // Update must come first, as the position and matrix read next depend on it. A null camera
        // leaves the former matrices in force.
        camera->Update();
        SetCameraMatrices(camera->GetWorldPosition(), camera->GetWorldMatrix(), camera->m_fFieldOfView,
            camera->m_fAspect, camera->m_fNear, camera->m_fFar);
    }
}

// Only the base class's matrices change here; GL sees the result at the next FlushTransforms, so
// several changes between draws cost one transfer.
void BD3DEngine::SetWorldMatrix(const RMatrix4& m)
{
    BEngine::SetWorldMatrix(m);
}

void BD3DEngine::SetWorldTransform(const RMatrix3& rotation, const RVector3& position)
{
    BEngine::SetWorldTransform(rotation, position);
}

void BD3DEngine::PushTransforms()
{
    BEngine::PushTransforms();
}

void BD3DEngine::PopTransforms()
{
    BEngine::PopTransforms();
}

void BD3DEngine::SendView()
{
    // The view goes first because lights and clip planes are placed through it. Only lights that
    // are on and planes whose mask bit is set follow: mask 5 sends planes 0 and 2.
    m_GL.SetView(&m_mView.m[0][0]);
    for (int32_t i = 0; i < ENGINE_LIGHT_MAX; ++i)
        if (m_aLightOn[i])
            SendLight(i, &m_aLightDesc[i]);
    for (int32_t i = 0; i < 6; ++i)
        if (m_uClipPlaneMask & (1u << i))
            m_GL.SetClipPlane(i, m_aClipPlanes[i]);
    m_mSentView = m_mView;
    m_bViewSent = true;
}

void BD3DEngine::FlushTransforms()
{
    // The comparison is by bytes, so a zero that only changed sign counts as a change too, which
    // costs one extra transfer. Projection and model-view are sent on every call.
    if (!m_bViewSent || std::memcmp(&m_mSentView, &m_mView, sizeof m_mView) != 0)
        SendView();
    m_GL.SetProjection(&m_mProjection.m[0][0]);
    m_GL.SetModelView(&m_mWorldView.m[0][0]);
}

void BD3DEngine::SetClipping(bool on)
{
    // GL always clips to the view volume.
    BEngine::SetClipping(on);
}

void BD3DEngine::SetClipPlane(int32_t plane, const float coefficients[4])
{
    // Planes are numbered 0 to 5; any other number or a null pointer is ignored and keeps the
    // stored values.
    if (plane < 0 || plane >= 6 || !coefficients)
        return;
    for (int32_t i = 0; i < 4; ++i)
        m_aClipPlanes[plane][i] = coefficients[i];
    // World-space planes go through the view matrix, now and whenever it
    // changes.
    m_bViewSent = false;
}

void BD3DEngine::EnableClipPlane(int32_t plane, bool on)
{
    BEngine::EnableClipPlane(plane, on);
    m_GL.SetState(port::GLState::ClipPlanes, m_uClipPlaneMask);
    // SendView skips planes that are off, so one whose coefficients were set meanwhile reaches GL
    // only because the view is marked unsent here.
    m_bViewSent = false;
}

void BD3DEngine::ClearZBuffer(URect* rect, float depth)
{
    if (!m_bZBufferCap)
        return;
    if (rect) {
        // GL.Clear takes the edges in this order, right and bottom as coordinates and not as
        // sizes.
        const int32_t r[4] = { rect->left, rect->top, rect->right, rect->bottom };
        m_GL.Clear(r, false, 0, true, depth);
    } else {
        m_GL.Clear(nullptr, false, 0, true, depth);
    }
}
