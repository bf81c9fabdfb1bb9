#pragma once

#include "systems/SSystem.h"

constexpr uint32_t COMM_TYPE_RADIO = 47;

// A radio (system category 7, type 47): when it last sent.
class SCommunication : public SSystem
{
public:
    SCommunication() { m_uCategory = SYSTEM_CAT_COMM; }
    explicit SCommunication(SUnit* unit)
        : SSystem(SYSTEM_CAT_COMM, COMM_TYPE_RADIO, unit)
    {
    }
    SCommunication(const SCommunication& source, SUnit* unit)
        : SSystem(source, unit)
    {
    }

    float m_fLastSendTime = -1000.0f;
};
