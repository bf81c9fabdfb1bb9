#pragma once

#include <cfloat>

class RCamera;
class RObject;

// What the scene graph and the world ask of the render environment (sky,
// sea, lights, fog) while a 3D view exists. The environment manager
// implements it and installs itself for the life of the view; without it
// every call is skipped, as the scene does when no 3D view is open.
class REnviroHooks
{
public:
    virtual ~REnviroHooks() = default;
    // The light set (above or under water) for the object about to draw.
    virtual void SelectLights(RObject* object) = 0;
    // The water clip plane on or off for the object about to draw.
    virtual void SetWaterClip(RObject* object) = 0;
    // The plane of the sea for the camera the scene has just set.
    virtual void UpdateWaterPlane(RCamera* camera) = 0;
    // A land base's render object joins the environment's objects.
    virtual void AddLandBase(RObject* object) = 0;
    // ... and leaves them (and the scene) before its owner deletes it.
    virtual void RemoveLandBase(RObject* object) { (void)object; }
    // The world origin moved (after the simulation environment followed).
    virtual void UpdateOrigin() { }
    // The height in the world below which nothing the camera looks at can
    // show: from above an opaque sea, a little under its lowest trough.
    // The lowest float when anything may (the camera under water, or not
    // the view's).
    virtual float HiddenBelow(const RCamera* camera)
    {
        (void)camera;
        return -FLT_MAX;
    }
    // The current view camera and its zoom value (below 1 zoomed in).
    virtual RCamera* GetViewCamera() = 0;
    virtual float GetZoom() = 0;

    // The installed environment, or null.
    static REnviroHooks* Get() { return c_pHooks; }
    static void Install(REnviroHooks* hooks) { c_pHooks = hooks; }

private:
    static REnviroHooks* c_pHooks;
};
