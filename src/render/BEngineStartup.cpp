/*
 * Builds the render engine and leaves it in g_pEngine. InitD3DEngine fills in missing sizes from
 * the configuration, lets SelectRenderDevice choose between the OpenGL and the null engine, and
 * constructs that one. Only an engine that reports m_bReady gets its image and scene records, its
 * detail switches and its batch flag; one that is not ready is deleted and g_pEngine goes back to
 * null. The OpenGL path also picks a display beforehand and shows the player a message on failure,
 * while the null path only logs.
 */
#include "render/BEngineStartup.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/UObjectStore.h"
#include "port/MessageBox.h"
#include "render/BD3DEngine.h"
#include "render/BD3DImage.h"
#include "render/BImage.h"
#include "render/BNullEngine.h"
#include "render/BNullImage.h"
#include "scene/RMaterialLibrary.h"

namespace {

// A store takes each record type once; a store that has the IMAG procedures
// (from an earlier start of the engine) keeps them.
void RegisterImageRecords(UObjStoreInstProc inst)
{
    // Without a store nothing is registered, so the store has to exist before the engine starts if
    // image records are to be read through it.
    if (!g_pObjectStore || g_pObjectStore->IsTypeRegistered(BImageSignature))
        return;
    g_pObjectStore->RegisterInstProc(BImageSignature, inst);
    g_pObjectStore->RegisterStorageProc(BImageSignature, BImage::StorageProc);
    g_pObjectStore->RegisterDeleteProc(BImageSignature, BImage::DeleteProc);
}

// Lists the displays with their modes and picks the one the configuration
// names (by its description, in any letter case), else the first.
int32_t SelectDisplay(const char* configured)
{
    std::vector<port::GLDisplayDevice> displays;
    if (!port::EnumerateGLDisplays(displays))
        return 0;
    // -1 means no match yet: of two displays with the same description the first wins, and the
    // loop still runs on so that the log lists them all.
    int32_t chosen = -1;
    for (size_t i = 0; i < displays.size(); ++i) {
        const port::GLDisplayDevice& d = displays[i];
        LogPrintf("%s %s\n", d.description.c_str(), d.name.c_str());
        LogPrintf("   %s %d x %d x %d, %d modes\n", "HW", d.current.width, d.current.height, d.current.depth,
            static_cast<int>(d.modes.size()));
        if (chosen == -1 && configured && strcasecmp(configured, d.description.c_str()) == 0)
            chosen = static_cast<int32_t>(i);
    }
    return chosen == -1 ? 0 : chosen;
}

void ReportDisplayFailure(const std::string& reason)
{
    char text[512];
    std::snprintf(text, sizeof text, "The display could not be started: %s.",
        reason.empty() ? "the OpenGL device did not open" : reason.c_str());
    LogPrintf("%s\n", text);
    port::ShowMessageBox(g_sProductKey, text);
}

} // namespace

// A KV_RENDER of "gl" overrules a configuration that names "null". A value that matches neither
// device is not an error; it falls through to the configuration.
ERenderDevice SelectRenderDevice(const char* configuredDevice)
{
    const char* env = std::getenv("KV_RENDER");
    if (env && *env) {
        if (strcasecmp(env, "null") == 0)
            return ERenderDevice::Null;
        if (strcasecmp(env, "gl") == 0 || strcasecmp(env, "opengl") == 0)
            return ERenderDevice::OpenGL;
    }
    if (configuredDevice && strcasecmp(configuredDevice, "null") == 0)
        return ERenderDevice::Null;
    return ERenderDevice::OpenGL;
}

void SetLODSwitches(BEngine* engine, const PConfig& config)
{
    engine->m_bLODMipMapFilter = config.m_bLODMipMapFilter;
    engine->m_bLODEnviroMap = config.m_bLODEnviroMap;
    engine->m_bLODCubicMap = config.m_bLODCubicMap;
    engine->m_bLODBumpMap = config.m_bLODBumpMap;
    engine->m_bLODNormalMap = config.m_bLODNormalMap;
    engine->m_bLODSpecular = config.m_bLODSpecular;
    engine->m_bLODRangeFog = config.m_bLODRangeFog;
    engine->m_bLODTableFog = config.m_bLODTableFog;
    engine->m_bLODFog = config.m_bLODFog;
    // A higher setting lowers the bias: 0 gives 3.0, 5 gives 2.0 and 2 gives 2.6. The cast comes
    // before the division so that the fractions survive.
    engine->m_fMipBias = 3.0f - static_cast<float>(config.m_nLODBias) / 5.0f;
}

int InitD3DEngine(bool use3D, int32_t width, int32_t height, int32_t depth, bool fullScreen)
{
    // A running engine is kept as it is, even when the arguments ask for another size or depth.
    if (g_pEngine)
        return 0;
    if (!g_pConfig)
        return 1;
    // Each zero is replaced on its own, so a caller may fix the width and leave the height to the
    // configuration. Negative sizes are not replaced and fail the check below.
    if (width == 0)
        width = g_pConfig->m_nDDrawWidth;
    if (height == 0)
        height = g_pConfig->m_nDDrawHeight;
    if (depth == 0)
        depth = g_pConfig->m_nDDrawDepth;
    LogPrintf("Selected display device: %s\n", g_pConfig->m_sDDrawDevice);
    if (width <= 0 || height <= 0) {
        LogPrintf("Error creating D3D Engine\n");
        return 2;
    }

    if (SelectRenderDevice(g_pConfig->m_sDDrawDevice) == ERenderDevice::OpenGL) {
        const int32_t display = SelectDisplay(g_pConfig->m_sDDrawDevice);
        BD3DEngine* engine = new BD3DEngine(width, height, depth, use3D, fullScreen, display);
        g_pEngine = engine;
        if (engine->m_bReady) {
            RegisterImageRecords(BD3DImage::InstProc);
            RegisterSceneRecords();
            SetLODSwitches(engine, *g_pConfig);
            engine->SetBatchFlag(false);
            engine->CalibrateLines();
            const port::GLCaps& gl = engine->Device().Caps();
            LogPrintf("Render device: OpenGL %s (%s), %d x %d, %d bits, %d stages, textures %x\n",
                gl.version.c_str(), gl.renderer.c_str(), width, height, engine->m_nDepth, engine->m_nStageCnt,
                engine->Capabilities().textureFormats);
            return 0;
        }
        // A game that draws nothing is no game: the player learns why the
        // display did not start, and the program stops.
        ReportDisplayFailure(engine->GetFailure());
        // GetFailure needs the living engine, so the report comes before the delete. Clearing
        // g_pEngine then keeps a later call from taking the deleted engine for a running one and
        // returning 0.
        delete engine;
        g_pEngine = nullptr;
        return 2;
    }

    port::NullRenderCaps caps = port::NullRenderDefaultCaps();
    // Only a depth of 16 changes the display format here; any other depth keeps the default one.
    if (depth == 16) {
        caps.displayFormat = PIXFMT_R5G6B5;
        caps.displayDepth = 16;
    }
    BNullEngine* engine = new BNullEngine(width, height, depth, fullScreen, caps);
    g_pEngine = engine;
    if (!engine->m_bReady) {
        LogPrintf("Error creating D3D Engine\n");
        delete engine;
        g_pEngine = nullptr;
        return 2;
    }
    RegisterImageRecords(BNullImage::InstProc);
    RegisterSceneRecords();
    SetLODSwitches(engine, *g_pConfig);
    LogPrintf("Render device: null, %d x %d, %d bits, format %d, %d stages, textures %x\n", width, height,
        engine->m_nDepth, engine->m_nScreenFormat, engine->m_nStageCnt, caps.textureFormats);
    engine->SetBatchFlag(false);
    return 0;
}
