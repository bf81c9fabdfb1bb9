#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/URect.h"

class BEngine;
class BImage;
class RCamera;
class RLightObject;
class RMaterialLibrary;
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

    URect m_rRender;
    RScene* m_pScene = nullptr;
    RViewport* m_pViewport = nullptr;
    RCamera* m_pCamera = nullptr;
    RLightObject* m_pLight = nullptr;
    TPtr<RMaterialLibrary> m_spSkyLibrary;
    RSkyDome* m_pSky = nullptr;
};
