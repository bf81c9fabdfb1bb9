#pragma once

#include "engine/PNetwork.h"

// A network session that counts the keep-alive calls of long reads.
class CountingSession : public PNetwork
{
public:
    bool KeepAlive() override
    {
        ++m_nCalls;
        return true;
    }
    int m_nCalls = 0;
};
