/*
 * Keeps one heap object per handle: Attach fills an empty slot, Detach gives the object up
 * undeleted, and the destructor deletes it if m_bOwnsHandle is set.
 */
#include "net/CNetHandle.h"

CNetHandle::~CNetHandle()
{
    if (m_hHandle != nullptr && m_bOwnsHandle)
        delete m_hHandle;
    m_hHandle = nullptr;
}

bool CNetHandle::Attach(NetHandle handle)
{
    if (m_hHandle != nullptr)
        return false;
    m_hHandle = handle;
    return true;
}

bool CNetHandle::Detach(NetHandle* handle)
{
    if (m_hHandle == nullptr) {
        if (handle != nullptr)
            *handle = nullptr;
        return false;
    }
    if (handle != nullptr)
        *handle = m_hHandle;
    m_hHandle = nullptr;
    return true;
}
