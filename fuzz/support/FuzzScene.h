// What the fuzz targets of scene files share: the null engine in g_pEngine
// (with the texture generator it makes) with every pixel format, the pointer
// table, the object registry and an object store with the scene's record
// types, made once for the run, and a
// scratch folder of the target's own that goes with the run's end.
#pragma once

#include "FuzzFolder.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "port/NullRender.h"
#include "render/BImage.h"
#include "render/BNullEngine.h"
#include "render/BNullImage.h"
#include "scene/RMaterialLibrary.h"

struct FuzzScene
{
    explicit FuzzScene(const FuzzFolder& scratch)
        : folder(scratch)
    {
        g_pPtrMgr = &ptrMgr;
        g_pObjectRegistry = &registry;
        BImage::ResetTranslation();
        engine = new BNullEngine(640, 480, 32, false, Caps());
        engine->m_pDevice->SetRecording(false);
        g_pEngine = engine;
        g_pObjectStore = &store;
        RegisterSceneRecords();
    }

    static port::NullRenderCaps Caps()
    {
        port::NullRenderCaps caps = port::NullRenderDefaultCaps();
        caps.textureFormats = 0x1FFEu;
        return caps;
    }

    const FuzzFolder& folder;
    TPtrMgr ptrMgr { 4096 };
    UObjectRegistry registry;
    UObjectStore store;
    BNullEngine* engine = nullptr;
};
