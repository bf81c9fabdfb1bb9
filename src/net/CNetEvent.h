#pragma once

#include "net/CNetHandle.h"

// An event object: set, reset and waited for, manual-reset or cleared by the
// wait that sees it.
class CNetEvent : public CNetHandle
{
public:
    // The security attributes and the name are accepted for the callers'
    // sake; events are private to the process.
    CNetEvent(const void* security, int manualReset, int initialState, const char* name);
    ~CNetEvent() override;

    bool Set();
    bool Reset();
    // Waits up to timeoutMs (negative: no limit); true when signalled.
    bool Wait(int32_t timeoutMs);

    bool m_bManualReset = false;
    bool m_bSignalled = false;
};
