#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/URect.h"
#include "engine/UString.h"

class BEngine;
class BImage;
class PPath;
class RCamera;
class RLightObject;
class RMaterialLibrary;
class RNode;
class RObject;
class RScene;
class RSkyDome;
class RVector3;
class RViewport;

// A small scene of its own for one model on show, drawn into an image: the
// front end's boat preview and the stations' unit panel. A camera with a
// range of 1..2000 and a field of view of 60 degrees, a white light from the
// upper left, and a sky dome round it (one colour all round, or an upper and
// a lower half the owner colours).
class RPreviewScene
{
public:
    RPreviewScene(const URect& render, const RVector3& cameraAt, bool wholeSky);
    ~RPreviewScene();
    RPreviewScene(const RPreviewScene&) = delete;
    RPreviewScene& operator=(const RPreviewScene&) = delete;

    // The scene through the camera into the image, in the grey-blue fog of
    // the previews.
    void Render(BEngine* engine, BImage* target);

    // The named model from the folder on show in place of the one there
    // (a boat built with switched hulls shows its surfaced hull); false,
    // with the one there kept, when it cannot be read.
    bool ShowModel(const PPath& folder, const char* name, int32_t category);
    void FreeModel();

    URect m_rRender;
    RScene* m_pScene = nullptr;
    RViewport* m_pViewport = nullptr;
    RCamera* m_pCamera = nullptr;
    RLightObject* m_pLight = nullptr;
    TPtr<RMaterialLibrary> m_spSkyLibrary;
    RSkyDome* m_pSky = nullptr;

    // The model on show, with the tree and materials it was made from.
    TPtr<RNode> m_spModel;
    TPtr<RMaterialLibrary> m_spModelLibrary;
    RObject* m_pModel = nullptr;
    UString m_sModelName;
};
