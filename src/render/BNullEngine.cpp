/*
 * Stands in for a display device: drawing and state calls go through the BEngine bookkeeping and
 * are then handed as named entries to port::NullRender, so a run can be followed without pixels. A
 * frame runs from BeginFrame through Begin3D or Begin2D and the draw calls to EndFrame, which
 * presents and tells the top handler. Three pieces of state tie the methods together: m_pMaterial,
 * the material that need not be applied again; m_pSubmitted with its range, the vertices already
 * processed; and m_pDefaultVertices, one list shared by immediate primitives, billboards and text.
 * That shared list is refilled from zero by each of these users, so its content must be drawn
 * before the next one starts.
 */
#include "render/BNullEngine.h"

#include "scene/RCamera.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "port/Window.h"
#include "render/BDDHelpers.h"
#include "render/BDeviceLinks.h"
#include "render/BNullImage.h"
#include "render/BNullVertexList.h"
#include "ui/ICmpsitr.h"
#include "ui/IHandler.h"

namespace {

// The message the top handler receives after a frame was presented.
constexpr int32_t MSG_FRAME_PRESENTED = 0xF800;
// The immediate-mode list: position, colour and one texture pair.
constexpr int32_t DEFAULT_VERTEX_COUNT = 4096;

void DeviceFailure()
{
    // __LINE__ expands here, inside the helper, so the reported line is the same for a failed
    // BeginScene and a failed EndScene.
    FatalError(-1, "(ddrval!=DD_OK)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

} // namespace

// Turns the capability record into the engine's own flags, which later methods test in place of
// the record. The depth handed to BEngine is replaced by the display depth from caps. The device
// is created in the initialiser list because the body already publishes it to BNullImage, and
// m_bReady is set last, once the flags and the viewport are in place.
BNullEngine::BNullEngine(
    int32_t width, int32_t height, int32_t depth, bool fullScreen, const port::NullRenderCaps& caps)
    : BEngine(width, height, depth, fullScreen)
    , m_pDevice(new port::NullRender(caps))
{
    // Images reach the device through this static pointer, not through the engine, so it has to be
    // set before the first image is created and cleared again before the device is deleted.
    BNullImage::c_pDevice = m_pDevice;
    const uint32_t formats = caps.textureFormats;
    m_nDepth = caps.displayDepth;
    m_nScreenFormat = caps.displayFormat;
    m_bHardware = true;
    m_nStageCnt = caps.stageCount;
    m_bMultiTexture = caps.stageCount >= 2 && caps.simultaneousTextures >= 2;
    // The two depth flags exclude each other: with zBufferlessHSR set, m_bZBufferCap stays false
    // even if caps.zBuffer is true. Begin3D and ClearZBuffer then skip their depth work,
    // SetZEnable and SetZWriteDisable return early, and EndFrame sends its message before
    // presenting.
    m_bZBufferCap = caps.zBuffer && !caps.zBufferlessHSR;
    m_bZBufferlessHSR = caps.zBufferlessHSR;
    m_bFogCap = caps.fogVertex || caps.fogTable;
    m_bTableFogCap = caps.fogTable;
    m_bRangeFogCap = caps.fogRange;
    m_bMipMapCap = true;
    // caps.textureFormats holds one bit per PIXFMT value. Bump mapping needs the capability, three
    // stages and at least one of the three bump formats; a device with two stages is refused even
    // if it offers all of them.
    m_bBumpEnvMapCap = caps.bumpEnvMap && caps.stageCount >= 3
        && (formats & ((1u << PIXFMT_V8U8) | (1u << PIXFMT_L6V5U5) | (1u << PIXFMT_X8L8V8U8)));
    m_bDotProduct3Cap = caps.dotProduct3 && caps.stageCount >= 2 && (formats & (1u << PIXFMT_A8R8G8B8));
    m_nZMode = 1;
    // The pixel-centre offsets of the device engine, so that the viewport
    // centres (and what the scene maps to the screen with them) come out the
    // same without a display.
    m_fPixelX = 0.05f;
    m_fPixelY = 0.05f;
    URect whole;
    whole.Set(0, 0, width, height);
    // The qualified call runs the base version alone. The override would also add a Viewport entry
    // and set the blit clip, which BeginFrame sets anyway at the start of a frame.
    BEngine::SetViewport2D(whole);
    m_bReady = true;
}

// Takes things down in order of dependence: whatever holds images goes first, the device last. The
// engine owns the device and the default list and deletes both; the lists in the chain belong to
// their callers and are merely detached.
BNullEngine::~BNullEngine()
{
    LogPrintf("Deleting BNullEngine\n");
    CloseMovie();
    // The sheets go while the device still counts its surfaces.
    m_FontTable.FreeAll();
    delete m_pDefaultVertices;
    m_pDefaultVertices = nullptr;
    // Lists their owners still hold outlive the engine without it.
    for (BNullVertexList* list = m_pFirstList; list;) {
        // The successor is read before the link is cleared, since the walk would otherwise end
        // after the first list. Clearing m_pNext leaves a surviving list with no pointer to a
        // neighbour that its owner may delete at any time.
        BNullVertexList* next = list->m_pNext;
        list->DetachEngine();
        list->m_pNext = nullptr;
        list = next;
    }
    m_pFirstList = m_pLastList = nullptr;
    // The stage records let go of their images while the device still counts.
    for (BTextureStage& stage : m_aStages)
        stage.m_spImage.Release();
    // The pointer is cleared only if it still names this engine's device. Should another engine
    // have been created in the meantime, its device stays in place for its images.
    if (BNullImage::c_pDevice == m_pDevice)
        BNullImage::c_pDevice = nullptr;
    delete m_pDevice;
    m_pDevice = nullptr;
}

// Common path for state changes that can contradict the current material. With dropMaterial set,
// m_pMaterial is forgotten, so the next ApplyMaterial goes through even for the same material;
// without that, its shortcut would leave the changed state standing. SetWBufferEnable passes false
// and keeps the material.
void BNullEngine::DeviceState(const char* op, int64_t value, bool dropMaterial)
{
    m_pDevice->Record(op, value);
    if (dropMaterial)
        m_pMaterial = nullptr;
}

// ---------------------------------------------------------------------------
// Frames

void BNullEngine::EnsureDefaultVertices()
{
    if (!m_pDefaultVertices) {
        // Created on first use and not linked into the m_pFirstList chain, which is why the
        // destructor deletes it separately. The last argument is false where CreateVertexList
        // passes the device's transformAndLight capability.
        m_pDefaultVertices = new BNullVertexList(this, VERTEX_COLOR, 1, DEFAULT_VERTEX_COUNT, false);
        if (m_pDefaultVertices == 0)
            FatalError(-1, "pDefaultVertices == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
}

// Opens a frame on the screen, or on an image if target is given. The target stays in m_pTarget
// until EndFrame, which uses it to choose between finishing an image and presenting.
void BNullEngine::BeginFrame(BImage* target)
{
    // The totals move to the PREV slots before they are zeroed, so the figures of the last
    // complete frame can be read while the new one is counted. With the two steps swapped, the
    // PREV slots would read zero.
    m_aFrameStats[FRAME_STAT_PREV_TRIANGLES] = m_aFrameStats[FRAME_STAT_TRIANGLES];
    m_aFrameStats[FRAME_STAT_PREV_LINES] = m_aFrameStats[FRAME_STAT_LINES];
    m_aFrameStats[FRAME_STAT_PREV_VERTICES] = m_aFrameStats[FRAME_STAT_VERTICES];
    m_aFrameStats[FRAME_STAT_TRIANGLES] = 0;
    m_aFrameStats[FRAME_STAT_LINES] = 0;
    m_aFrameStats[FRAME_STAT_VERTICES] = 0;
    // No material counts as applied at the start of a frame, so the first ApplyMaterial is
    // recorded even if it names the last material of the frame before.
    m_pMaterial = nullptr;
    EnsureDefaultVertices();
    m_pTarget = target;
    if (target) {
        // Restore comes before the surface test, so an image that can get its surface back is
        // accepted; one that still has none ends the program.
        target->Restore();
        if (!target->HasSurface())
            FatalError(-1, "pSurf == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        m_pDevice->Record("SetRenderTarget", target->m_nWidth, target->m_nHeight);
    } else {
        m_pDevice->Record("SetRenderTarget", m_nWidth, m_nHeight);
    }
    m_pDevice->Record("StencilEnable", 0);
    m_pDevice->Record("AlphaBlendEnable", 0);
    // Starts at 1: the upper stages are emptied so that no texture of the last frame is blended
    // in, while stage 0 is left to the first SetTexture or ApplyMaterial.
    for (int32_t stage = 1; stage < TEXTURE_STAGE_MAX; ++stage)
        m_pDevice->Record("SetDeviceTexture", stage, 0);
    SetBlitClip(0, 0, m_nWidth, m_nHeight);
    for (int32_t i = 0; i < ENGINE_LIGHT_MAX; ++i)
        if (m_aLights[i])
            m_pDevice->Record("ApplyLight", i);
    if (!m_pDevice->BeginScene())
        DeviceFailure();
    m_pDevice->Record("BeginFrame", target != nullptr);
}

// Zeroes the two m_aReserved entries and leaves m_aFrameStats alone; the triangle, line and vertex
// totals are reset in BeginFrame.
void BNullEngine::ClearFrameCounters()
{
    m_aReserved[0] = 0;
    m_aReserved[1] = 0;
}

// Closes the scene and takes one of two ways. A frame drawn into an image returns early: nothing
// is presented and the top handler gets no message. A screen frame is presented and announced, in
// an order that depends on m_bZBufferlessHSR.
void BNullEngine::EndFrame()
{
    if (!m_pDevice->EndScene())
        DeviceFailure();
    if (m_pTarget) {
        // The device draws straight into the target; nothing is presented.
        if (!m_pDevice->Caps().renderToTexture)
            GetFrameBuffer(m_pTarget, nullptr, nullptr);
        // The output goes back to the screen size and m_pTarget is cleared before returning, so
        // the image is not kept as a target beyond its frame.
        m_pDevice->Record("SetRenderTarget", m_nWidth, m_nHeight);
        m_pTarget = nullptr;
        m_pDevice->Record("EndFrame", 1);
        return;
    }
    const bool messageFirst = m_bZBufferlessHSR;
    // Sends MSG_FRAME_PRESENTED with the engine's address as sender. The compositor is marked
    // locked while the handler runs. g_pCmpsitr is tested again afterwards, so a handler that
    // clears the global does not lead to a null access.
    auto notify = [this]() {
        if (!g_pTopHandler)
            return;
        if (g_pCmpsitr)
            g_pCmpsitr->m_bLocked = true;
        g_pTopHandler->DoMessage(reinterpret_cast<intptr_t>(this), MSG_FRAME_PRESENTED, 0, 0);
        if (g_pCmpsitr)
            g_pCmpsitr->m_bLocked = false;
    };
    if (messageFirst)
        notify();
    // While a movie plays it draws itself; nothing is presented.
    if (!IsMoviePlaying()) {
        m_pDevice->Present();
        m_pDevice->Record("Present");
    }
    if (!messageFirst)
        notify();
    m_pDevice->Record("EndFrame", 0);
}

// Prepares the states for a scene. The base call comes first because the depth clear with a null
// rectangle covers m_rViewport as it stands at that moment. Fog is sent out again from m_bFog, so
// a choice made through SetFogEnable before this call still counts.
void BNullEngine::Begin3D(RViewport* viewport)
{
    BEngine::Begin3D(viewport);
    if (m_bZBufferCap) {
        ClearZBuffer(nullptr, 1.0f);
        m_pDevice->Record("ZEnable", m_nZMode);
    }
    SetFogEnable(m_bFog);
    SetLighting(true);
    m_pDevice->Record("Clipping", 1);
    m_cCurrent = UColor(0xFFFFFFFFu);
}

// Empty on purpose of the flow: the base End3D is called from Begin2D instead, so leaving 3D takes
// effect when 2D drawing starts.
void BNullEngine::End3D() { }

// Puts the device into a fixed state for flat drawing: no culling, lighting, depth test or fog,
// and the first three stages reset. These entries bypass DeviceState, so m_pMaterial is kept
// across the switch.
void BNullEngine::Begin2D()
{
    BEngine::End3D();
    // Cleared in the member and not just on the device, because Begin3D reads m_bFog to decide
    // whether fog comes back. A scene that wants fog after 2D drawing has to ask for it again.
    m_bFog = false;
    m_pDevice->Record("ShadeMode", SHADE_GOURAUD);
    m_pDevice->Record("CullMode", CULL_NONE);
    m_pDevice->Record("Lighting", 0);
    m_pDevice->Record("ZEnable", 0);
    m_pDevice->Record("ZBias", 0);
    m_pDevice->Record("ZWriteEnable", 1);
    m_pDevice->Record("FogEnable", 0);
    m_pDevice->Record("BlendMode", SRC_ALPHA, INVERSE_SRC_ALPHA);
    m_pDevice->Record("AlphaBlendEnable", 0);
    for (int32_t stage = 0; stage < 3; ++stage)
        m_pDevice->Record("ResetStage", stage);
    m_cCurrent = UColor(0xFFFFFFFFu);
    m_pDevice->Record("Begin2D");
}

// Switching in either direction throws away the vertices gathered in the default list, so anything
// still wanted must be drawn before the call.
void BNullEngine::SetBatchFlag(bool batch)
{
    m_bBatch = batch;
    EnsureDefaultVertices();
    m_pDefaultVertices->m_nCount = 0;
}

void BNullEngine::RestoreSurfaces()
{
    m_pDevice->Record("RestoreSurfaces");
    for (BNullVertexList* list = m_pFirstList; list; list = list->m_pNext)
        list->Restore();
}

// Inverse of ClientToScreen: subtracts the window's client origin. With the origin at (100, 50),
// the screen point (130, 70) becomes (30, 20). In full screen both conversions leave the point
// alone, as the two systems are treated as one.
void BNullEngine::ScreenToClient(UPoint* point)
{
    if (m_bFullScreen)
        return;
    int32_t x = 0, y = 0;
    port::GetMainWindowClientPos(&x, &y);
    point->x -= x;
    point->y -= y;
}

void BNullEngine::ClientToScreen(UPoint* point)
{
    if (m_bFullScreen)
        return;
    int32_t x = 0, y = 0;
    port::GetMainWindowClientPos(&x, &y);
    point->x += x;
    point->y += y;
}

// Gives the drawing area in screen coordinates. For an 800 by 600 engine whose client area starts
// at (100, 50) the result is (100, 50, 900, 650); in full screen it is (0, 0, 800, 600).
void BNullEngine::GetScreenRect(URect* out)
{
    out->Set(0, 0, m_nWidth, m_nHeight);
    if (m_bFullScreen)
        return;
    UPoint topLeft = { 0, 0 }, bottomRight = { m_nWidth, m_nHeight };
    ClientToScreen(&topLeft);
    ClientToScreen(&bottomRight);
    out->Set(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

// In 2D the blit clip follows the viewport, so blits are cut at its edges. SetViewport3D opens the
// clip to the whole screen instead, so the two are not interchangeable even for equal rectangles.
void BNullEngine::SetViewport2D(const URect& rect)
{
    BEngine::SetViewport2D(rect);
    m_pDevice->Record("Viewport", rect.left, rect.top, rect.Width(), rect.Height());
    SetBlitClip(rect);
}

void BNullEngine::SetViewport3D(const URect& rect)
{
    BEngine::SetViewport3D(rect);
    m_pDevice->Record("Viewport", rect.left, rect.top, rect.Width(), rect.Height());
    SetBlitClip(0, 0, m_nWidth, m_nHeight);
}

// ---------------------------------------------------------------------------
// Lights and transforms

int32_t BNullEngine::AddLight(RLightObject* light)
{
    // A light that is switched off gets no slot, as on the OpenGL device.
    BLightDesc desc;
    if (light && DescribeLight(light, &desc) && (desc.flags & LIGHT_FLAG_OFF)) {
        m_bLightsChanged = false;
        return -1;
    }
    const int32_t slot = BEngine::AddLight(light);
    // The entry is written only if the base call reports a change through m_bLightsChanged and
    // returns a real slot. The flag is cleared on every way out, so it cannot be taken for the
    // result of a later call.
    if (m_bLightsChanged && slot != -1)
        m_pDevice->Record("LightEnable", slot, 1);
    m_bLightsChanged = false;
    return slot;
}

int32_t BNullEngine::RemoveLight(RLightObject* light)
{
    const int32_t slot = BEngine::RemoveLight(light);
    if (slot != -1)
        m_pDevice->Record("LightEnable", slot, 0);
    m_bLightsChanged = false;
    return slot;
}

int32_t BNullEngine::UpdateLight(RLightObject* light)
{
    const int32_t slot = BEngine::UpdateLight(light);
    if (slot != -1)
        m_pDevice->Record("SetLight", slot);
    m_bLightsChanged = false;
    return slot;
}

void BNullEngine::ClearLights()
{
    BEngine::ClearLights();
    for (int32_t i = 0; i < ENGINE_LIGHT_MAX; ++i)
        m_pDevice->Record("LightEnable", i, 0);
    m_bLightsChanged = false;
}

// Packs the colour as opaque ARGB. Each part is scaled by 255 and cut, not rounded: 0.5 gives
// 127.5 and is stored as 127. The parts are expected in 0..1, since they are shifted into place
// without a clamp.
void BNullEngine::SetAmbient(const RVector3& rgb)
{
    BEngine::SetAmbient(rgb);
    const uint32_t value = 0xFF000000u | (static_cast<uint32_t>(static_cast<int>(rgb.x * 255.0f)) << 16)
        | (static_cast<uint32_t>(static_cast<int>(rgb.y * 255.0f)) << 8)
        | static_cast<uint32_t>(static_cast<int>(rgb.z * 255.0f));
    m_pDevice->Record("Ambient", value);
}

void BNullEngine::SetCamera(RCamera* camera)
{
    // The camera brings itself up to date; view and projection follow from
    // its world place, field of view, aspect and depth range.
    if (camera) {
        // Update has to run before the getters, as position and matrix are read straight after it;
        // otherwise the view would follow the place the camera had before. A null camera leaves
        // the matrices as they are and just records a 0.
        camera->Update();
        SetCameraMatrices(camera->GetWorldPosition(), camera->GetWorldMatrix(), camera->m_fFieldOfView,
            camera->m_fAspect, camera->m_fNear, camera->m_fFar);
    }
    m_pDevice->Record("SetCamera", camera != nullptr);
}

void BNullEngine::SetWorldMatrix(const RMatrix4& m)
{
    BEngine::SetWorldMatrix(m);
    m_pDevice->Record("SetWorld");
}

void BNullEngine::SetWorldTransform(const RMatrix3& rotation, const RVector3& position)
{
    BEngine::SetWorldTransform(rotation, position);
    m_pDevice->Record("SetWorld");
}

// Processes vertices without remembering them. Dropping m_pSubmitted ends an earlier
// SubmitVertices, so the draws that follow pass their start positions unshifted.
void BNullEngine::ProcessVertices(BVertexList* list, int32_t start, int32_t count)
{
    m_pSubmitted = nullptr;
    m_pDevice->Record("ProcessVertices", start, count);
    (void)list;
}

// Remembers list and range so that DrawRange can recognise later draws from it. The end is
// exclusive: start 100 and count 50 give nSubmitEnd 150. One submission is held at a time, and a
// second call replaces the first.
void BNullEngine::SubmitVertices(BVertexList* list, int32_t start, int32_t count)
{
    m_pDevice->Record("ProcessVertices", start, count);
    m_pSubmitted = list;
    m_nSubmitStart = start;
    nSubmitEnd = start + count;
}

void BNullEngine::PushTransforms()
{
    BEngine::PushTransforms();
    m_pDevice->Record("PushTransforms", GetTransformDepth());
}

void BNullEngine::PopTransforms()
{
    // The depth is taken before the base call to tell a real pop from one on an empty stack; the
    // latter leaves no entry.
    const int32_t before = GetTransformDepth();
    BEngine::PopTransforms();
    if (before > 0)
        m_pDevice->Record("PopTransforms", GetTransformDepth());
}

// Returns 1 if a material is current afterwards and 0 for null, which empties stage 0. A repeated
// material is skipped by comparing addresses, so code that changes device state behind a material
// must clear m_pMaterial, as DeviceState does.
int32_t BNullEngine::ApplyMaterial(RMaterial* material)
{
    if (!material) {
        m_pDevice->Record("SetDeviceTexture", 0, 0);
        m_pMaterial = nullptr;
        return 0;
    }
    if (material == m_pMaterial)
        return 1;
    m_pMaterial = material;
    m_pDevice->Record("ApplyMaterial");
    return 1;
}

// The current material is known by its address alone. If the pointer stayed, a new material
// created at the same address would match in ApplyMaterial and never be applied.
void BNullEngine::ReleaseMaterial(RMaterial* material)
{
    // A material on its way out must not stay the current one.
    if (material == m_pMaterial)
        m_pMaterial = nullptr;
}

// ---------------------------------------------------------------------------
// Render states

void BNullEngine::SetMaterialColors(
    const UColor* diffuse, const UColor* ambient, const UColor* specular, const UColor* emissive)
{
    m_pDevice->Record("MaterialColors", diffuse ? diffuse->GetValue() : 0, ambient ? ambient->GetValue() : 0,
        specular ? specular->GetValue() : 0, emissive ? emissive->GetValue() : 0);
    m_pMaterial = nullptr;
}

// Sets the colour that both coordinate forms of AddVertex give to the vertices that follow; those
// already in the list keep theirs. Null keeps the current colour, and nothing is recorded.
void BNullEngine::SetColor(const UColor* color)
{
    if (color)
        m_cCurrent = *color;
}

void BNullEngine::SetBlendMode(int32_t source, int32_t dest)
{
    m_pDevice->Record("BlendMode", source, dest);
    m_pMaterial = nullptr;
}

void BNullEngine::SetShadeMode(int32_t mode)
{
    DeviceState("ShadeMode", mode == SHADE_GOURAUD ? SHADE_GOURAUD : 0);
}

void BNullEngine::SetCullMode(int32_t mode)
{
    DeviceState("CullMode", mode);
}

// The argument has the opposite sense of the device state: disable true is recorded as
// ZWriteEnable 0.
void BNullEngine::SetZWriteDisable(bool disable)
{
    if (m_bZBufferlessHSR)
        return;
    DeviceState("ZWriteEnable", !disable);
}

void BNullEngine::SetZBias(int32_t bias)
{
    DeviceState("ZBias", bias);
}

void BNullEngine::SetLighting(bool on)
{
    DeviceState("Lighting", on);
}

void BNullEngine::SetZEnable(bool on)
{
    if (m_bZBufferlessHSR)
        return;
    DeviceState("ZEnable", on ? m_nZMode : 0);
}

void BNullEngine::SetFogEnable(bool on)
{
    if (!FogPossible())
        return;
    m_bFog = on;
    DeviceState("FogEnable", on);
}

// m_nZMode keeps the kind of depth test, 1 for z and 2 for w, and SetZEnable and Begin3D use it
// when they turn the test on. The mode is also sent at once, so the call leaves depth testing
// enabled whichever value it is given.
void BNullEngine::SetWBufferEnable(bool on)
{
    if (!m_pDevice->Caps().wBuffer)
        return;
    m_nZMode = on ? 2 : 1;
    DeviceState("ZEnable", m_nZMode, false);
}

void BNullEngine::SetRangeFogEnable(bool on)
{
    if (!FogPossible() || !m_bRangeFogCap || !m_bLODRangeFog)
        return;
    DeviceState("RangeFogEnable", on);
}

void BNullEngine::SetAlphaBlendEnable(bool on)
{
    DeviceState("AlphaBlendEnable", on);
}

void BNullEngine::SetAlphaTestEnable(bool on)
{
    DeviceState("AlphaTestEnable", on);
}

void BNullEngine::SetEdgeAntialias(bool on)
{
    if (!m_pDevice->Caps().edgeAntialias)
        return;
    DeviceState("EdgeAntialias", on);
}

// A null colour sends the stored one again, which brings the device back in line without the
// caller knowing the value.
void BNullEngine::SetFogColor(const UColor* color)
{
    if (color)
        m_cFogColor = *color;
    DeviceState("FogColor", m_cFogColor.GetValue());
}

// Table fog and vertex fog are alternatives: the one not in use is set to -1 first, then the other
// gets the mode. Leaving out the first entry would keep a mode from an earlier call active on the
// other path.
void BNullEngine::SetFogMode(int32_t mode)
{
    m_nFogMode = mode;
    if (TableFog()) {
        m_pDevice->Record("VertexFogMode", -1);
        DeviceState("TableFogMode", mode);
    } else {
        m_pDevice->Record("TableFogMode", -1);
        DeviceState("VertexFogMode", mode);
    }
}

// The members keep the distances as given; just the local copies are converted. With m_fNear 10
// and m_fDepthRange 1000, a range of 260 to 510 is sent as 0.25 to 0.5. A zero depth range skips
// the conversion and so the division by zero.
void BNullEngine::SetFogRange(float start, float end)
{
    m_fFogStart = start;
    m_fFogEnd = end;
    // Table fog on a device that fogs by depth wants depth units.
    if (TableFog() && !m_pDevice->Caps().fogW && m_fDepthRange != 0.0f) {
        start = (start - m_fNear) / m_fDepthRange;
        end = (end - m_fNear) / m_fDepthRange;
    }
    m_pDevice->RecordF("FogRange", start, end);
    m_pMaterial = nullptr;
}

void BNullEngine::SetFogDensity(float density)
{
    // Density follows the fog distances; the argument is not used.
    (void)density;
    m_fFogDensity = 0.5f;
    m_pDevice->RecordF("FogDensity", m_fFogDensity);
    m_pMaterial = nullptr;
}

void BNullEngine::SetClipping(bool on)
{
    BEngine::SetClipping(on);
    m_pDevice->Record("Clipping", on);
}

void BNullEngine::SetClipPlane(int32_t plane, const float coefficients[4])
{
    m_pDevice->RecordF(
        "ClipPlane", coefficients[0], coefficients[1], coefficients[2], coefficients[3], plane);
}

// The entry carries the mask of all planes as it stands after the base call, not the single plane
// that was switched.
void BNullEngine::EnableClipPlane(int32_t plane, bool on)
{
    BEngine::EnableClipPlane(plane, on);
    m_pDevice->Record("ClipPlaneEnable", m_uClipPlaneMask);
}

void BNullEngine::ClearZBuffer(URect* rect, float depth)
{
    if (!m_bZBufferCap)
        return;
    const URect whole = m_rViewport;
    const URect& r = rect ? *rect : whole;
    // Height is widened before the multiplication so that the area is computed in 64 bits. A null
    // rectangle stands for the current viewport: 640 by 480 is recorded as 307200.
    m_pDevice->RecordF("ClearZ", depth, 0.0f, 0.0f, 0.0f, r.Width() * static_cast<int64_t>(r.Height()));
}

// ---------------------------------------------------------------------------
// Texture stages

void BNullEngine::SetTexture(BImage* image, int32_t stage)
{
    CheckStage(stage);
    m_pMaterial = nullptr;
    m_aStages[stage].SetImage(image);
    if (image)
        m_aStages[stage].m_eUse = image->m_eUse;
    if (!image) {
        m_pDevice->Record("SetDeviceTexture", stage, 0);
        m_pDevice->Record("StageDisable", stage);
        return;
    }
    ApplyStage(stage);
    m_pMaterial = nullptr;
}

// Coordinate set and generation mode share one device state, so this method and SetTexGen write
// the same entry, each adding the other's stored value. Sending one half alone would reset the
// other.
void BNullEngine::SetTexCoordIndex(int32_t set, int32_t stage)
{
    BEngine::SetTexCoordIndex(set, stage);
    m_pDevice->Record("TexCoordIndex", stage, set, m_aStages[stage].m_eTexGen);
}

void BNullEngine::SetMagFilter(bool linear, int32_t stage)
{
    BEngine::SetMagFilter(linear, stage);
    m_pDevice->Record("MagFilter", stage, linear);
}

void BNullEngine::SetMinFilter(bool linear, int32_t stage)
{
    BEngine::SetMinFilter(linear, stage);
    m_pDevice->Record("MinFilter", stage, linear);
}

void BNullEngine::SetClampU(bool clamp, int32_t stage)
{
    BEngine::SetClampU(clamp, stage);
    m_pDevice->Record("AddressU", stage, clamp);
}

void BNullEngine::SetClampV(bool clamp, int32_t stage)
{
    BEngine::SetClampV(clamp, stage);
    m_pDevice->Record("AddressV", stage, clamp);
}

void BNullEngine::SetTexGen(int32_t mode, int32_t stage)
{
    BEngine::SetTexGen(mode, stage);
    m_pDevice->Record("TexCoordIndex", stage, m_aStages[stage].m_uTexCoord, mode);
}

void BNullEngine::SetTextureMatrix(const RMatrix4* matrix, int32_t stage)
{
    BEngine::SetTextureMatrix(matrix, stage);
    m_pDevice->Record("TextureTransform", stage, matrix != nullptr);
}

void BNullEngine::SetBumpEnv(
    float m00, float m01, float m10, float m11, float lumScale, float lumOffset, int32_t stage)
{
    const float values[6] = { m00, m01, m10, m11, lumScale, lumOffset };
    SetBumpEnvValues(values, stage);
}

// The base call gets all six values, while the entry holds the four matrix terms; luminance scale
// and offset do not appear in it.
void BNullEngine::SetBumpEnvValues(const float values[6], int32_t stage)
{
    BEngine::SetBumpEnvValues(values, stage);
    m_pDevice->RecordF("BumpEnv", values[0], values[1], values[2], values[3], stage);
}

// Brings a stage record to the device: restores the image, checks that its use is in range, and
// clears STAGE_CHANGED once the entry is written. Stages above 3 are refused with false, a
// negative one is fatal.
bool BNullEngine::ApplyStage(int32_t stage)
{
    if (stage > 3)
        return false;
    if (stage < 0)
        FatalError(-1, "nStage < 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    BTextureStage& record = m_aStages[stage];
    BImage* image = record.GetImage();
    // A stage the device does not have falls back to stage 0: with m_nStageCnt 2, stage 1 stays 1
    // and stage 3 becomes 0.
    const int32_t deviceStage = stage < m_nStageCnt ? stage : 0;
    if (image) {
        image->Restore();
        const int32_t eUse = image->m_eUse;
        if (eUse < IMAGE_USE_TEXTURE_MAP || eUse >= IMAGE_USE_MAX)
            FatalError(-1, "eUse < IMAGE_USE_TEXTURE_MAP || eUse >= IMAGE_USE_MAX", __LINE__, KV_SOURCE_FILE,
                __TIMESTAMP__);
    }
    m_pDevice->Record("ApplyStage", stage, deviceStage, image != nullptr, record.m_uFlags & 0xFF);
    record.m_uFlags &= ~STAGE_CHANGED;
    return true;
}

// ---------------------------------------------------------------------------
// Images

BImage* BNullEngine::CreateImageFromPixels(const uint8_t* source, int32_t sourceDepth, int32_t width,
    int32_t height, int32_t sourcePitch, int32_t use, int32_t format, uint32_t flags, int32_t stage)
{
    if (stage > m_nStageCnt)
        stage = 0;
    BNullImage* image = new BNullImage(
        source, sourceDepth, width, height, sourcePitch, use, format, flags, static_cast<uint32_t>(stage));
    // An image that got no surface is deleted here, so the caller receives either a usable image
    // or null and has nothing to clean up after a failure. CreateImage keeps the same rule.
    if (!image->HasSurface()) {
        delete image;
        return nullptr;
    }
    return image;
}

BImage* BNullEngine::CreateImage(
    int32_t width, int32_t height, int32_t use, int32_t format, uint32_t flags, int32_t stage, int32_t frames)
{
    if (stage > m_nStageCnt)
        stage = 0;
    BNullImage* image
        = new BNullImage(width, height, use, format, flags, static_cast<uint32_t>(stage), frames);
    if (!image->HasSurface()) {
        delete image;
        return nullptr;
    }
    return image;
}

BImage* BNullEngine::LoadImage(
    const PPath* folder, const char* name, int32_t use, int32_t format, uint32_t flags, int32_t stage)
{
    bool fromFile = false;
    // The search and the sharing of images are left to LoadImageThrough; the lambda supplies the
    // concrete image type. The entry below is written only when fromFile was set, and the image is
    // dereferenced on the strength of that flag.
    BImage* image = LoadImageThrough(
        folder, name, use, format, flags, stage,
        [](const PPath* f, const char* n, int32_t u, int32_t fmt, uint32_t fl, uint32_t st,
            bool first) -> BImage* { return new BNullImage(f, n, u, fmt, fl, st, first); },
        &fromFile);
    if (fromFile)
        m_pDevice->Record("LoadImage", image->m_nWidth, image->m_nHeight, image->m_eFmt);
    return image;
}

// Checks and records a copy from the screen into dest. If the pixel formats differ, a whole-image
// copy is recorded and source and corner are ignored. If they match, source must lie within the
// screen and its placement at corner within the image; each breach is fatal, not clipped.
void BNullEngine::GetFrameBuffer(BImage* dest, URect* source, UPoint* corner)
{
    if (!dest)
        return;
    if (dest->m_eFmt != m_nScreenFormat) {
        m_pDevice->Record("CopyFrameBufferDC", dest->m_nWidth, dest->m_nHeight);
        return;
    }
    URect src, dst;
    if (!source) {
        // Without a source rectangle the common area is taken from the top left corner: an 800 by
        // 600 screen and a 256 by 1024 image give 256 by 600. The corner argument plays no part
        // here.
        const int32_t w = dest->m_nWidth < m_nWidth ? dest->m_nWidth : m_nWidth;
        const int32_t h = dest->m_nHeight < m_nHeight ? dest->m_nHeight : m_nHeight;
        src.Set(0, 0, w, h);
        dst = src;
    } else {
        src = *source;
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
        // The copy keeps its size, so the target follows from the corner: source (100, 50, 300,
        // 150) at corner (10, 20) gives (10, 20, 210, 120). It serves the checks below; the entry
        // holds the source alone.
        dst.Set(x, y, x + src.Width(), y + src.Height());
        if (dst.right > dest->m_nWidth)
            FatalError(-1, "nRectRight > nImageWidth", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        if (dst.bottom > dest->m_nHeight)
            FatalError(-1, "nRectBottom > nImageHeight", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
    m_pDevice->Record("CopyFrameBuffer", src.left, src.top, src.right, src.bottom);
}

void BNullEngine::EvictTextures()
{
    m_pDevice->Record("EvictTextures");
}

bool BNullEngine::OpenMovie(const char* name)
{
    // The null device has no movie player: the caller goes on as with a
    // missing movie file.
    m_pDevice->Record("OpenMovie");
    (void)name;
    return false;
}

bool BNullEngine::IsMoviePlaying()
{
    return false;
}

// Reports true without doing anything, whereas OpenMovie reports false; a caller that respects the
// result of OpenMovie does not get here.
bool BNullEngine::MovieNextFrame(bool rewind)
{
    (void)rewind;
    return true;
}

void BNullEngine::CloseMovie() { }

bool BNullEngine::IsEngineWindow(void* window)
{
    // The null test matters when there is no main window: GetWindow may then be null as well, and
    // null would count as the engine's window.
    return window != nullptr && window == GetWindow();
}

void* BNullEngine::GetWindow()
{
    return port::GetMainWindow();
}

void BNullEngine::RenderImage(BImage* image, URect* source, URect* dest, uint32_t value, float factor)
{
    // The casts select the const overload. Without them the pointers would match this method best
    // and it would call itself without end.
    RenderImage(image, static_cast<const URect*>(source), static_cast<const URect*>(dest), value, factor);
}

void BNullEngine::RenderImage(
    BImage* image, const URect* source, const URect* dest, uint32_t value, float factor)
{
    (void)value;
    (void)factor;
    if (!image || !source || !dest)
        return;
    URect src = *source, dst = *dest;
    // dest is relative to the viewport, while clipping works in screen coordinates, so the shift
    // has to come before ClipBlit. The sizes are compared after clipping, and equal ones are
    // recorded as a plain copy, others as a stretch.
    dst.Offset(m_rViewport.left, m_rViewport.top);
    if (!ClipBlit(src, dst) || !image->HasSurface()) {
        LogPrintf("BD3DEngine::RenderImage() failed: %s\n", image->GetName());
        return;
    }
    image->Restore();
    const bool same = src.Width() == dst.Width() && src.Height() == dst.Height();
    m_pDevice->Record(same ? "BlitFast" : "BlitStretch", dst.left, dst.top, dst.right, dst.bottom);
}

// ---------------------------------------------------------------------------
// Vertex lists and drawing

BVertexList* BNullEngine::CreateVertexList(uint32_t format, int32_t texCount, int32_t capacity)
{
    BNullVertexList* list
        = new BNullVertexList(this, format, texCount, capacity, m_pDevice->Caps().transformAndLight);
    if (m_pLastList)
        m_pLastList->m_pNext = list;
    else
        m_pFirstList = list;
    m_pLastList = list;
    return list;
}

// Takes a list out of the chain; the default list is not in it and returns at once. prev trails
// the walk by one, so removing the tail moves m_pLastList back, and removing the sole list leaves
// both ends null.
void BNullEngine::RemoveVertexList(BNullVertexList* list)
{
    if (list == m_pDefaultVertices)
        return;
    BNullVertexList* prev = nullptr;
    for (BNullVertexList* it = m_pFirstList; it; prev = it, it = it->m_pNext) {
        if (it != list)
            continue;
        if (prev)
            prev->m_pNext = it->m_pNext;
        else
            m_pFirstList = it->m_pNext;
        if (m_pLastList == it)
            m_pLastList = prev;
        it->m_pNext = nullptr;
        break;
    }
    // Also done for a list that was not found in the chain. A stale address here could match a
    // later list and make DrawRange shift its start by a range that was never submitted for it.
    if (m_pSubmitted == list)
        m_pSubmitted = nullptr;
}

int32_t BNullEngine::AddImmediateVertex(
    float x, float y, float z, float u, float v, uint32_t color, int32_t extra)
{
    (void)extra;
    EnsureDefaultVertices();
    m_pDefaultVertices->Lock();
    return m_pDefaultVertices->AddVertex(RVector3(x, y, z), color, u, v);
}

// Shared path of the unindexed draws. For the submitted list, the start is made relative to the
// submitted range and flagged with 1. After a submission of 100 to 150, a draw of 30 from 120 is
// recorded as start 20, while one from 121 ends at 151 and is fatal. Other lists are recorded with
// their own start and 0.
void BNullEngine::DrawRange(const char* op, BVertexList* list, int32_t start, int32_t count,
    int32_t triangles, int32_t lines, bool skipEmpty)
{
    if (list && !(skipEmpty && list->m_nCount == 0)) {
        if (list == m_pSubmitted) {
            if (start + count > nSubmitEnd)
                FatalError(-1, "nStart + nCount > nSubmitEnd", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
            m_pDevice->Record(op, start - m_nSubmitStart, count, 1);
        } else {
            m_pDevice->Record(op, start, count, 0);
        }
    }
    CountPrimitives(triangles, lines, count);
}

void BNullEngine::DrawTriangleList(BVertexList* list, int32_t start, int32_t count)
{
    DrawRange("DrawTriangleList", list, start, count, count / 3, 0, false);
}

void BNullEngine::DrawTriangleFan(BVertexList* list, int32_t start, int32_t count)
{
    // A fan or strip yields one triangle per vertex after the first two, so 6 vertices count as 4
    // triangles; a triangle list of 6 counts as 2.
    DrawRange("DrawTriangleFan", list, start, count, count - 2, 0, false);
}

void BNullEngine::DrawTriangleStrip(BVertexList* list, int32_t start, int32_t count)
{
    DrawRange("DrawTriangleStrip", list, start, count, count - 2, 0, false);
}

void BNullEngine::DrawLineList(BVertexList* list, int32_t start, int32_t count)
{
    DrawRange("DrawLineList", list, start, count, 0, count / 2, false);
}

void BNullEngine::DrawLineStrip(BVertexList* list, int32_t start, int32_t count)
{
    DrawRange("DrawLineStrip", list, start, count, 0, count - 1, false);
}

void BNullEngine::DrawPointList(BVertexList* list, int32_t start, int32_t count)
{
    DrawRange("DrawPointList", list, start, count, 0, 0, true);
}

// count is the number of indices, not of triangles: 36 indices add 12 triangles, and the same 36
// go into the vertex total. The submitted range is not consulted, unlike in DrawRange.
void BNullEngine::DrawIndexedTriangles(BVertexList* list, const uint16_t* indices, int32_t count)
{
    if (!list || !indices)
        return;
    m_pDevice->Record("DrawIndexedTriangles", list->m_nCount, count);
    CountPrimitives(count / 3, 0, count);
}

void BNullEngine::DrawIndexedLines(BVertexList* list, const uint16_t* indices, int32_t count)
{
    if (!list || !indices)
        return;
    m_pDevice->Record("DrawIndexedLines", list->m_nCount, count);
    CountPrimitives(0, count / 2, count);
}

// Builds camera-facing quads: each centre is moved into view space here and the corners are spread
// along the view axes, which is why view and world are set to identity for the draw.
// PushTransforms and PopTransforms frame the change, so a new early exit between them must pop
// too.
void BNullEngine::DrawBillboards(const BBillboard* entries, int32_t count)
{
    if (!entries || count <= 0)
        return;
    EnsureDefaultVertices();
    std::vector<uint16_t> indices(static_cast<size_t>(count) * 6);
    // A copy, since m_mView is overwritten below while the loop still needs the original view to
    // place each entry.
    const RMatrix4 view = m_mView;
    PushTransforms();
    m_mView.SetIdentity();
    m_mWorld.SetIdentity();
    // The matrices were written directly and not through SetWorldMatrix, so the products built
    // from them must be refreshed by hand.
    RebuildWorldProducts();
    BNullVertexList* list = m_pDefaultVertices;
    list->m_nCount = 0;
    list->Lock();
    int32_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
        const BBillboard& e = entries[i];
        if (e.flags & BILLBOARD_HIDDEN)
            continue;
        // Four vertices per quad in a list of 4096.
        if (list->m_nCount + 4 > list->m_nMaxCnt)
            break;
        RVector3 p = e.position;
        p.Transform(view);
        const float hw = e.width * 0.5f, hh = e.height * 0.5f;
        float first, second;
        // The position can be the lower end, the upper end or the middle of the quad. For y 5 and
        // height 4, RISE spans 9 to 5, HANG 5 to 1, and neither flag 3 to 7. RISE wins if both are
        // set.
        if (e.flags & BILLBOARD_RISE) {
            first = p.y + 2.0f * hh;
            second = p.y;
        } else if (e.flags & BILLBOARD_HANG) {
            first = p.y;
            second = p.y - 2.0f * hh;
        } else {
            first = p.y - hh;
            second = p.y + hh;
        }
        const int n = list->AddVertex(RVector3(p.x - hw, first, p.z), e.color, e.leftU, e.topV);
        list->AddVertex(RVector3(p.x + hw, first, p.z), e.color, e.rightU, e.topV);
        list->AddVertex(RVector3(p.x + hw, second, p.z), e.color, e.rightU, e.bottomV);
        list->AddVertex(RVector3(p.x - hw, second, p.z), e.color, e.leftU, e.bottomV);
        // AddVertex returns the index of the new vertex, and the other three corners follow it
        // directly. Indices stay below the list's 4096 and so fit in 16 bits. The first quad gives
        // 0, 1, 2, 0, 2, 3.
        const uint16_t base = static_cast<uint16_t>(n);
        const uint16_t quad[6] = { base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
            base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3) };
        for (int k = 0; k < 6; ++k)
            indices[static_cast<size_t>(used) * 6 + k] = quad[k];
        // Counts the quads written, not the entries read, so hidden entries leave no gap in the
        // index array.
        ++used;
    }
    list->Unlock();
    if (list->m_nCount > 0) {
        m_pDevice->Record("DrawBillboards", list->m_nCount, used * 6);
        CountPrimitives(list->m_nCount / 3, 0, list->m_nCount);
    }
    PopTransforms();
}

// Starts an immediate primitive: empties the shared list, then notes the kind for EndPrimitive and
// the offset for AddVertex. Only line kinds are shifted by the line offsets. Nothing else that
// uses the default list may run before EndPrimitive.
void BNullEngine::BeginPrimitive(int32_t kind, bool lines)
{
    EnsureDefaultVertices();
    m_nPrimitive = kind;
    m_pDefaultVertices->m_nCount = 0;
    m_pDefaultVertices->Lock();
    m_fVertexOffsetX = lines ? m_fLineOffsetX : 0.0f;
    m_fVertexOffsetY = lines ? m_fLineOffsetY : 0.0f;
}

void BNullEngine::BeginTriangleFan()
{
    BeginPrimitive(PRIM_TRIANGLE_FAN, false);
}

void BNullEngine::BeginLineStrip()
{
    BeginPrimitive(PRIM_LINE_STRIP, true);
}

void BNullEngine::BeginLineList()
{
    BeginPrimitive(PRIM_LINE_LIST, true);
}

void BNullEngine::BeginPointList()
{
    BeginPrimitive(PRIM_POINT_LIST, false);
}

void BNullEngine::EndPrimitive()
{
    EnsureDefaultVertices();
    m_pDefaultVertices->Unlock();
    const int32_t n = m_pDefaultVertices->m_nCount;
    if (n > 0) {
        // Indexed by m_nPrimitive, so the order of the names has to follow the PRIM_ values. A
        // kind outside the range falls back to the first name.
        static const char* const c_aNames[]
            = { "DrawNone", "DrawFan", "DrawStrip", "DrawLines", "DrawPoints" };
        const int32_t kind = m_nPrimitive >= PRIM_NONE && m_nPrimitive <= PRIM_POINT_LIST ? m_nPrimitive : 0;
        m_pDevice->Record(c_aNames[kind], n);
        switch (m_nPrimitive) {
        case PRIM_TRIANGLE_FAN:
            CountPrimitives(n - 2, 0, n);
            break;
        case PRIM_LINE_STRIP:
            CountPrimitives(0, n - 1, n);
            break;
        case PRIM_LINE_LIST:
            CountPrimitives(0, n / 2, n);
            break;
        default:
            CountPrimitives(0, 0, n);
            break;
        }
    }
    // Offsets and kind are reset even if no vertex was added, so a line's shift does not carry
    // over to vertices added outside a Begin and End pair.
    m_fVertexOffsetX = 0.0f;
    m_fVertexOffsetY = 0.0f;
    m_nPrimitive = PRIM_NONE;
}

void BNullEngine::AddVertex(const RVector3& point, float u, float v)
{
    EnsureDefaultVertices();
    m_pDefaultVertices->Lock();
    m_pDefaultVertices->AddVertex(RVector3(point.x + m_fVertexOffsetX, point.y + m_fVertexOffsetY, point.z),
        m_cCurrent.GetValue(), u, v);
}

// Takes whole pixels and moves them half a pixel up and left, the usual Direct3D 9 way to line
// texels up with pixels: x 10 becomes 9.5. The overload for RVector3 adds no such shift.
void BNullEngine::AddVertex(int32_t x, int32_t y, float u, float v)
{
    EnsureDefaultVertices();
    m_pDefaultVertices->Lock();
    m_pDefaultVertices->AddVertex(RVector3(static_cast<float>(x) + m_fVertexOffsetX - 0.5f,
                                      static_cast<float>(y) + m_fVertexOffsetY - 0.5f, 0.0f),
        m_cCurrent.GetValue(), u, v);
}

void BNullEngine::AddVertex(const UPoint* point, float u, float v)
{
    if (point)
        AddVertex(point->x, point->y, u, v);
}

// Records a rectangle without going through the vertex list, with the same half-pixel shift as the
// integer AddVertex. A null image disables stage 0, and a null colour is recorded as 0.
void BNullEngine::DrawTexturedRect(const URect* rect, const UColor* color, BImage* image, float leftU,
    float topV, float rightU, float bottomV, bool rotate)
{
    if (!rect)
        return;
    SetTexture(image, 0);
    const float l = static_cast<float>(rect->left) - 0.5f, t = static_cast<float>(rect->top) - 0.5f;
    const float r = static_cast<float>(rect->right) - 0.5f, b = static_cast<float>(rect->bottom) - 0.5f;
    // Corners top-left, top-right, bottom-right, bottom-left; turned by one
    // corner, the texture runs a quarter turn round.
    const float uv[4][2] = { { leftU, topV }, { rightU, topV }, { rightU, bottomV }, { leftU, bottomV } };
    const int first = rotate ? 3 : 0;
    m_pDevice->RecordF("DrawTexturedRect", l, t, r, b, color ? color->GetValue() : 0);
    // Two opposite corners describe the mapping: the one shown at the top left and the one at the
    // bottom right. For a texture from (0, 0) to (1, 1) these are (0, 0) and (1, 1), or (0, 1) and
    // (1, 0) when rotated.
    m_pDevice->RecordF(
        "TexturedRectUV", uv[first][0], uv[first][1], uv[(first + 2) % 4][0], uv[(first + 2) % 4][1]);
    CountPrimitives(2, 0, 4);
}

// ---------------------------------------------------------------------------
// Fonts and text

int32_t BNullEngine::LoadFont(const char* name)
{
    return m_FontTable.LoadFont(this, m_Fonts, name);
}

void BNullEngine::FreeFont(int32_t font)
{
    m_FontTable.FreeFont(font);
}

bool BNullEngine::IsFontContinued(int32_t font)
{
    return m_FontTable.IsFontContinued(font);
}

int32_t BNullEngine::CountTextLines(const char* text, int32_t font, int32_t width)
{
    return m_FontTable.CountTextLines(text, font, width);
}

int32_t BNullEngine::GetTextWidth(const char* text, int32_t font)
{
    return m_FontTable.GetTextWidth(text, font);
}

int32_t BNullEngine::GetFontLeading(int32_t font)
{
    return m_FontTable.GetFontLeading(font);
}

int32_t BNullEngine::GetFontHeight(int32_t font)
{
    return m_FontTable.GetFontHeight(font);
}

// Fills the caller's list with text for a later DrawTextVertices. The font must consist of one
// sheet, because a single list is drawn with a single texture. The caller provides room for six
// indices per quad; with a null list both counts come back as 0.
void BNullEngine::BuildTextVertices(const char* text, BVertexList* list, int32_t* vertexCount,
    uint16_t* indices, int32_t* indexCount, const UPoint& point, UColor color, int32_t font)
{
    const BD3DFont& f = m_FontTable.CheckedFont(font);
    if (f.pContinuation != 0)
        FatalError(-1, "pFont->pContinuation != 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    *vertexCount = 0;
    *indexCount = 0;
    if (!list)
        return;
    list->m_nCount = 0;
    list->Lock();
    // The caller's list takes what fits in it and no more.
    const int32_t quads
        = m_FontTable.BuildSheetQuads(text, f, f, list, indices, point, color, false, list->m_nMaxCnt / 4);
    list->Unlock();
    *vertexCount = quads * 4;
    *indexCount = quads * 6;
}

// Binds the sheet and clamps both directions, so that glyphs at its border do not pick up texels
// from the opposite side. The texture is set even when there is nothing to draw.
void BNullEngine::DrawSheet(const BD3DFont& sheet, BVertexList* list, int32_t vertexCount,
    const uint16_t* indices, int32_t indexCount)
{
    SetTexture(sheet.spSurface.Get(), 0);
    SetClampU(true, 0);
    SetClampV(true, 0);
    if (list && indices && indexCount > 0) {
        m_pDevice->Record("DrawText", vertexCount, indexCount);
        CountPrimitives(indexCount / 3, 0, vertexCount);
    }
}

void BNullEngine::DrawTextVertices(
    BVertexList* list, int32_t vertexCount, const uint16_t* indices, int32_t indexCount, int32_t font)
{
    DrawSheet(m_FontTable.CheckedFont(font), list, vertexCount, indices, indexCount);
}

// Draws text at once, one pass per sheet of the font. The font is checked before the text, so a
// bad font is noticed even for null text.
void BNullEngine::DrawText(const char* text, const UPoint& point, UColor color, int32_t font)
{
    const BD3DFont& first = m_FontTable.CheckedFont(font);
    if (!text)
        return;
    EnsureDefaultVertices();
    BNullVertexList* list = m_pDefaultVertices;
    // One quad of six indices for each byte of text, plus one spare: "Hello" gets 36. The spare
    // keeps data() usable for an empty string.
    std::vector<uint16_t> indices(std::strlen(text) * 6 + 6);
    // Every sheet draws its own characters at their places in the line; the
    // immediate list holds 1024 quads of one sheet.
    for (const BD3DFont* sheet = &first; sheet; sheet = sheet->pContinuation) {
        // Each pass refills the same list and index buffer from the start, so a sheet has to be
        // drawn before the next one is built. The first sheet goes into every call next to the
        // current one, since the line is laid out from it.
        list->m_nCount = 0;
        list->Lock();
        const int32_t quads = m_FontTable.BuildSheetQuads(
            text, first, *sheet, list, indices.data(), point, color, true, list->m_nMaxCnt / 4);
        list->Unlock();
        DrawSheet(*sheet, list, quads * 4, indices.data(), quads * 6);
    }
}
