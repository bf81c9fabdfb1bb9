#pragma once

#include <cstdint>
#include <vector>

#include "sim/station/CStation.h"

class IDialStrip;
class PFile;

// The external camera (module 11): an orbit round a followed object, by
// default the player's boat, that can also follow the ships and submarines
// in sight and the boat's own running torpedoes. The camera keeps its
// distance and height within limits that depend on what it follows: a
// submerged boat is watched from below the surface, a torpedo from close
// by. When a followed torpedo hits or is gone the camera goes to the ship it
// hit or back to the boat.
class CExternal : public CStation
{
public:
    CExternal(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CExternal() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoMouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoControlChange(int32_t controlId) override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void DoReadScript(UNumberedProfile& profile) override;
    void OnSimEvent(const SWorldEvent* event) override;

    // The camera's next object in a list: direction +1 the next (after the
    // last the first), -1 the previous, 0 the same; an object not in the
    // list gives the first; null for an empty list.
    static SUnit* Cycle(const std::vector<SUnit*>& list, SUnit* current, int32_t direction);
    // The ships and submarines the camera may follow, in plot order, with
    // the player's boat last when there is any.
    static void ShipList(std::vector<SUnit*>* list);
    // The boat's running torpedoes in the order they were fired.
    static void TorpedoList(std::vector<SUnit*>* list);
    static bool IsTrackedTorpedo(const SUnit* unit);

    void NextShip(int32_t direction);
    void NextTorpedo(int32_t direction);
    // Follows the unit (the player's boat for null) and applies its limits.
    void Follow(SUnit* unit);
    // The height limits of the followed object, with the camera's near
    // distance, and the height held within them.
    void ApplyLimits();

    // The saved game's external-view block (12 bytes): heading, elevation
    // and distance as big-endian floats. A short block or a value that is
    // not a number marks the stream failed and changes nothing.
    static int32_t SaveState(PFile* file);
    static int32_t LoadState(PFile* file);
    static void ResetStatics();
    static CSimModule* CreateModule(
        int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);

    static constexpr float QUARTER_TURN_RATE = 0.7853982f;
    static constexpr float HEIGHT_RATE = 10.0f;
    static constexpr float DISTANCE_RATE = 20.0f;

    IDialStrip* m_pBearingDial = nullptr;
    IDialStrip* m_pTiltDial = nullptr;
    bool m_bMouseLook = false;
    // Whether the camera follows one of the boat's torpedoes: the sound
    // environment and the scene's torpedo view go by it.
    bool m_bFollowingTorpedo = false;

    static float c_fHeading;
    static float c_fElevation;
    static float c_fDistance;
};
