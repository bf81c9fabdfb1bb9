/*
 * Builds a waitable event from a mutex, a condition variable and a flag kept in one heap object,
 * which the base class holds as its handle. Set and Reset change the flag under the lock; Wait
 * sleeps on it until it is raised or time runs out.
 */
#include "net/CNetEvent.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace {

class CNetEventObject : public CNetKernelObject
{
public:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_bManual = false;
    bool m_bState = false;
};

// The cast is unchecked, so a handle attached from outside must be a CNetEventObject too; null
// passes through.
CNetEventObject* EventOf(NetHandle handle)
{
    return static_cast<CNetEventObject*>(handle);
}

} // namespace

CNetEvent::CNetEvent(const void* security, int manualReset, int initialState, const char* name)
{
    (void)security;
    (void)name;
    auto* object = new (std::nothrow) CNetEventObject;
    if (object == nullptr) {
        m_dwLastError = ENOMEM;
        return;
    }
    // Exactly 1 counts as true here: a manualReset of 2 gives an event that clears itself.
    object->m_bManual = manualReset == 1;
    object->m_bState = initialState == 1;
    m_hHandle = object;
    m_bManualReset = manualReset == 1;
    m_bSignalled = initialState == 1;
    m_dwLastError = 0;
}

CNetEvent::~CNetEvent() = default;

bool CNetEvent::Set()
{
    CNetEventObject* object = EventOf(m_hHandle);
    if (object == nullptr) {
        m_dwLastError = EBADF;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(object->m_Lock);
        object->m_bState = true;
    }
    // Wakes all waiters even on a self-clearing event; the first to regain the lock takes the
    // flag, the others find it down and sleep on.
    object->m_Changed.notify_all();
    m_dwLastError = 0;
    m_bSignalled = true;
    return true;
}

bool CNetEvent::Reset()
{
    CNetEventObject* object = EventOf(m_hHandle);
    if (object == nullptr) {
        m_dwLastError = EBADF;
        return false;
    }
    std::lock_guard<std::mutex> lock(object->m_Lock);
    object->m_bState = false;
    m_dwLastError = 0;
    m_bSignalled = false;
    return true;
}

bool CNetEvent::Wait(int32_t timeoutMs)
{
    CNetEventObject* object = EventOf(m_hHandle);
    if (object == nullptr)
        return false;
    std::unique_lock<std::mutex> lock(object->m_Lock);
    auto signalled = [object] { return object->m_bState; };
    bool set;
    if (timeoutMs < 0) {
        object->m_Changed.wait(lock, signalled);
        set = true;
    } else {
        set = object->m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), signalled);
    }
    if (set && !object->m_bManual)
        object->m_bState = false;
    return set;
}
