#pragma once

#include <cstdint>

// Something a handle can own: the event and thread objects of the transport
// derive from it, and closing the handle deletes it.
class CNetKernelObject
{
public:
    virtual ~CNetKernelObject() = default;
};

using NetHandle = CNetKernelObject*;

// Owner of one kernel handle. Every call keeps the last error of its most
// recent operation in m_dwLastError; nothing is reported any other way.
class CNetHandle
{
public:
    CNetHandle() = default;
    CNetHandle(const CNetHandle&) = delete;
    CNetHandle& operator=(const CNetHandle&) = delete;
    virtual ~CNetHandle();

    virtual NetHandle GetHandle() const { return m_hHandle; }
    // Takes the handle when this object holds none; otherwise false, and the
    // old handle stays.
    virtual bool Attach(NetHandle handle);
    // Hands the held handle out and forgets it; false (and null) when empty.
    virtual bool Detach(NetHandle* handle);

    bool m_bOwnsHandle = true;
    NetHandle m_hHandle = nullptr;
    uint32_t m_dwLastError = 0;
};
