#pragma once

#include "world/SGeoPosition.h"

#include <cstdint>
#include <set>

// The multiplayer session's record of the last state it received for a body.
// The session fills and reads it; the body only creates, clears and deletes it
// and remembers in its saved state that it had one.
class SNetRecord
{
public:
    SNetRecord()
        : m_geoPos(-99999.0, -99999.0, -99999.0)
    {
        m_geoPos.m_dLongitude = m_geoPos.m_dLatitude = m_geoPos.m_dHeight = -99999.0;
        for (float& v : m_aValues)
            v = -99999.0f;
    }
    void Clear()
    {
        m_setA.clear();
        m_setB.clear();
    }

    std::set<uint32_t> m_setA;
    std::set<uint32_t> m_setB;
    SGeoPosition m_geoPos;
    float m_aValues[6];
};
