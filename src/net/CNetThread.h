#pragma once

#include "net/CNetEvent.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

// A thread whose body a subclass supplies, with a stop event the owner
// signals. Suspend and Resume are a gate the body passes at its start and
// whenever it calls WaitWhileSuspended; the priority is kept as a value.
class CNetThread
{
public:
    CNetThread();
    CNetThread(const CNetThread&) = delete;
    CNetThread& operator=(const CNetThread&) = delete;
    // Waits for a body that has returned; the owner stops the thread first.
    virtual ~CNetThread();

    virtual bool Create(const void* security, size_t stackSize, bool startSuspended);
    // Accepts -15..15 only.
    virtual bool SetPriority(int priority);
    virtual int GetPriority();
    // Both answer the previous suspend count (-1 without a thread).
    virtual int Suspend();
    virtual int Resume();
    virtual uint32_t Run();

    // Signals the stop event when the body runs; waits for it to end when asked.
    void Stop(bool wait);
    static uint32_t ThreadEntry(void* argument);

    bool IsRunning() const { return m_bRunning.load(); }

    NetHandle m_hThread = nullptr;
    CNetEvent m_StopEvent;
    uint32_t m_nThreadId = 0;
    uint32_t m_dwLastError = 0;
    std::atomic<bool> m_bRunning { false };

protected:
    // The body's gate: returns at once unless the thread is suspended.
    void WaitWhileSuspended();
    // Whether the stop event is signalled, waiting at most timeoutMs.
    bool StopRequested(int32_t timeoutMs) { return m_StopEvent.Wait(timeoutMs); }

private:
    std::mutex m_GateLock;
    std::condition_variable m_GateOpened;
    int m_nSuspendCount = 0;
    int m_nPriority = 0;
};
