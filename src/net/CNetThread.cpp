/*
 * Runs a subclass's body on a std::thread and lets the owner hold it, release it and ask it to
 * stop. Create sets the suspend count before the thread starts; the thread passes the gate and
 * then calls Run. Suspend merely raises the count, so a running body carries on until it next
 * reaches the gate. m_GateLock guards the count, and failures leave an errno-style code in
 * m_dwLastError.
 */
#include "net/CNetThread.h"

#include <cerrno>
#include <new>
#include <system_error>
#include <thread>

namespace {

class CNetThreadObject : public CNetKernelObject
{
public:
    ~CNetThreadObject() override
    {
        // Deleting the handle therefore waits for the body; a std::thread destroyed while still
        // joinable would end the program.
        if (m_Thread.joinable())
            m_Thread.join();
    }
    std::thread m_Thread;
};

std::atomic<uint32_t> s_nNextThreadId { 1 };

} // namespace

CNetThread::CNetThread()
    : m_StopEvent(nullptr, 1, 0, nullptr)
{
}

CNetThread::~CNetThread()
{
    // A body still held at the gate would never return: let it through to
    // its stop test before the thread is waited for.
    m_StopEvent.Set();
    {
        std::lock_guard<std::mutex> lock(m_GateLock);
        m_nSuspendCount = 0;
    }
    m_GateOpened.notify_all();
    delete m_hThread;
    m_hThread = nullptr;
}

bool CNetThread::Create(const void* security, size_t stackSize, bool startSuspended)
{
    (void)security;
    (void)stackSize;
    // The handle stays set after the body has ended, so an object creates one thread and a second
    // call fails with EBUSY.
    if (m_hThread != nullptr) {
        m_dwLastError = EBUSY;
        return false;
    }
    m_StopEvent.Reset();
    {
        std::lock_guard<std::mutex> lock(m_GateLock);
        m_nSuspendCount = startSuspended ? 1 : 0;
    }
    auto* object = new (std::nothrow) CNetThreadObject;
    if (object == nullptr) {
        m_dwLastError = ENOMEM;
        return false;
    }
    try {
        object->m_Thread = std::thread([this] { ThreadEntry(this); });
    } catch (const std::system_error& e) {
        delete object;
        m_dwLastError = static_cast<uint32_t>(e.code().value());
        return false;
    }
    m_nThreadId = s_nNextThreadId.fetch_add(1);
    m_hThread = object;
    m_dwLastError = 0;
    return true;
}

uint32_t CNetThread::ThreadEntry(void* argument)
{
    if (argument == nullptr)
        return 0;
    auto* thread = static_cast<CNetThread*>(argument);
    thread->WaitWhileSuspended();
    return thread->Run();
}

bool CNetThread::SetPriority(int priority)
{
    if (priority < -15 || priority > 15) {
        m_dwLastError = EINVAL;
        return false;
    }
    if (m_hThread == nullptr) {
        m_dwLastError = EBADF;
        return false;
    }
    m_nPriority = priority;
    m_dwLastError = 0;
    return true;
}

int CNetThread::GetPriority()
{
    m_dwLastError = m_hThread != nullptr ? 0 : EBADF;
    return m_nPriority;
}

int CNetThread::Suspend()
{
    if (m_hThread == nullptr) {
        m_dwLastError = EBADF;
        return -1;
    }
    int previous;
    {
        std::lock_guard<std::mutex> lock(m_GateLock);
        // Suspensions nest: two calls answer 0 and 1, then two Resumes answer 2 and 1, and the
        // second of those opens the gate.
        previous = m_nSuspendCount++;
    }
    m_bRunning = false;
    m_dwLastError = 0;
    return previous;
}

int CNetThread::Resume()
{
    if (m_hThread == nullptr) {
        m_dwLastError = EBADF;
        return -1;
    }
    int previous;
    {
        std::lock_guard<std::mutex> lock(m_GateLock);
        previous = m_nSuspendCount;
        if (m_nSuspendCount > 0)
            --m_nSuspendCount;
    }
    m_GateOpened.notify_all();
    m_bRunning = previous <= 1;
    m_dwLastError = 0;
    return previous;
}

void CNetThread::WaitWhileSuspended()
{
    std::unique_lock<std::mutex> lock(m_GateLock);
    // The condition is tested again at each wake-up, so a Resume that leaves the count above zero
    // keeps the body held.
    m_GateOpened.wait(lock, [this] { return m_nSuspendCount == 0; });
}

uint32_t CNetThread::Run()
{
    m_bRunning = true;
    // A millisecond's wait rather than a bare poll keeps an idle body off the CPU.
    while (!StopRequested(1))
        WaitWhileSuspended();
    m_bRunning = false;
    return 1;
}

void CNetThread::Stop(bool wait)
{
    if (!m_bRunning)
        return;
    m_StopEvent.Set();
    if (wait && m_hThread != nullptr) {
        auto* object = static_cast<CNetThreadObject*>(m_hThread);
        // A thread cannot join itself, so a body that calls Stop on its own object just sets the
        // event and goes on.
        if (object->m_Thread.joinable() && object->m_Thread.get_id() != std::this_thread::get_id())
            object->m_Thread.join();
    }
}
