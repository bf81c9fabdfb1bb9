#pragma once

#include <cstdint>

#include "sim/station/CStation.h"

class IControl;
class SContact;

// The radar station (module 14): an A-scope whose trace widens where echoes
// come back, with power, range-scale and antenna-mode switches, the antenna
// bearing and the nearest echo's range. The antenna sweeps by itself or is
// turned with the dial. It works only on the surface with the set undamaged.
// Layout "Radar.DSF"; the trace is drawn in primitive slot 2.
class CRadar : public CStation
{
public:
    static constexpr int32_t TRACE_BINS = 256;
    static constexpr float BEAM_WIDTH = 0.42f;
    static constexpr float RANGE_LONG = 15000.0f;
    static constexpr float RANGE_SHORT = 4500.0f;

    CRadar(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CRadar() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoReadScript(UNumberedProfile& profile) override;
    void DoUpdate() override;
    void DoDrawPrim(int32_t value) override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;

    static CSimModule* CreateModule(
        int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);
    // The range scale survives the station: back to 4500 m.
    static void ResetStatics();

    // How far off the beam a target at the relative bearing lies: with the
    // sweeping antenna only what the sweep has passed counts (behind it,
    // 0..2 pi), with the manual antenna either side (0..pi).
    static float BeamOffset(float antenna, float relativeBearing, bool manual);
    // The trace bin of an echo at a slant range on the display range.
    int32_t BinOfRange(float range) const;
    // An echo of amplitude a widens its bin and the two above, falling to
    // 0.66 a bin, each held to the half width.
    void AddEcho(int32_t bin, float amplitude);
    // The noise of the empty trace, then the echoes of the plot's contacts.
    void BuildTrace();
    float GetDisplayRange() const { return c_bLongRange ? RANGE_LONG : RANGE_SHORT; }
    const float* GetTrace() const { return m_afTrace; }
    float GetNearestRange() const { return m_fNearest; }

    IControl* m_pFocusAdj = nullptr;
    float m_afTrace[TRACE_BINS] = {};
    float m_fCentreX = 0.0f;
    float m_fBaseY = 0.0f;
    float m_fHalfWidth = 0.0f;
    float m_fSignalHeight = 0.0f;
    float m_fMaxHeight = 0.0f;
    float m_fNearest = 100000.0f;
    float m_fOpenTime = 0.0f;

    static bool c_bLongRange;

private:
    bool Surfaced() const;
    bool Powered() const;
};
