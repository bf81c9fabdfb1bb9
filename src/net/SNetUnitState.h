#pragma once

#include "engine/RVector3.h"
#include "world/SGeoPosition.h"

#include <cstdint>
#include <map>

// What this machine last sent of one unit, so that the replication pass
// sends only what changed by more than its threshold or has not been sent
// for a while. Every "last sent" vector starts far out of range, so the
// first pass sends everything.
struct SNetUnitState
{
    SNetUnitState()
        : m_LastPosition(-99999.0, -99999.0, -99999.0)
        , m_vLastVelocity(-99999.0f, -99999.0f, -99999.0f)
        , m_vLastAngles(-99999.0f, -99999.0f, -99999.0f)
    {
    }

    int16_t m_nTurnFraction = 0;
    uint16_t m_nFlagBits = 0;
    uint32_t m_nOrientationTick = 0;
    uint32_t m_nVelocityTick = 0;
    uint32_t m_nPositionTick = 0;
    uint32_t m_nFullStateTick = 0;
    std::map<int, float> m_CompartmentValues;
    std::map<int, float> m_PropulsionValues;
    float m_fFloodValue = 0.0f;
    float m_fHeldDepth = 0.0f;
    float m_fLastIntegrity = 0.0f;
    uint32_t m_nPropulsionWord = 0;
    uint8_t m_abFires[3] = { 0, 0, 0 };
    uint8_t m_nLastStateByte = 0;
    uint8_t m_bSmokeScreen = 0;
    SGeoPosition m_LastPosition;
    RVector3 m_vLastVelocity;
    RVector3 m_vLastAngles;
    // Whether the loss check already reported the unit sunk.
    bool m_bSunkReported = false;
};
