/*
 * Keeps radio messages in singly linked lists, each message owning its parameters and every
 * message behind it. The log holds one list for received and one for sent traffic, each with its
 * own count; new messages go to the end, so PopFront yields the oldest first.
 */
#include "sim/CRadioMsg.h"

#include <cstring>

CRadioLog g_radioLog;

namespace {

// Cuts text that is too long and treats null as empty. The size must be at least 1, since the last
// byte is always set to the terminator.
void CopyBounded(char* to, size_t size, const char* from)
{
    std::strncpy(to, from != nullptr ? from : "", size - 1);
    to[size - 1] = '\0';
}

} // namespace

CRadioMsg::CRadioMsg(const char* text, const char* name)
{
    CopyBounded(m_szText, sizeof m_szText, text);
    CopyBounded(m_szName, sizeof m_szName, name);
}

CRadioMsg::~CRadioMsg()
{
    while (m_pParams != nullptr) {
        CRadioMsgParam* next = m_pParams->m_pNext;
        delete m_pParams;
        m_pParams = next;
    }
    // The rest of the list, one at a time: a long list must not recurse.
    while (m_pNext != nullptr) {
        CRadioMsg* next = m_pNext;
        m_pNext = next->m_pNext;
        next->m_pNext = nullptr;
        delete next;
    }
}

void CRadioMsg::AddParameter(const char* text)
{
    auto* param = new CRadioMsgParam;
    CopyBounded(param->m_szText, sizeof param->m_szText, text);
    CRadioMsgParam** tail = &m_pParams;
    while (*tail != nullptr)
        tail = &(*tail)->m_pNext;
    *tail = param;
    ++m_nParamCnt;
}

// Takes one message, not a chain: its link is cleared first, so anything behind it would be
// dropped from the list. The list owns the message afterwards.
void CRadioMsg::Append(CRadioMsg*& list, CRadioMsg* message)
{
    if (message == nullptr)
        return;
    message->m_pNext = nullptr;
    CRadioMsg** tail = &list;
    while (*tail != nullptr)
        tail = &(*tail)->m_pNext;
    *tail = message;
}

// The link is cleared so that deleting the popped message does not free the rest of the list. The
// caller owns the result, which is null for an empty list.
CRadioMsg* CRadioMsg::PopFront(CRadioMsg*& list)
{
    CRadioMsg* first = list;
    if (first != nullptr) {
        list = first->m_pNext;
        first->m_pNext = nullptr;
    }
    return first;
}

int32_t CRadioMsg::Count(const CRadioMsg* list)
{
    int32_t n = 0;
    for (; list != nullptr; list = list->m_pNext)
        ++n;
    return n;
}

void CRadioLog::AddReceived(CRadioMsg* message)
{
    CRadioMsg::Append(m_pReceived, message);
    ++m_nReceivedCnt;
}

void CRadioLog::AddSent(CRadioMsg* message)
{
    CRadioMsg::Append(m_pSent, message);
    ++m_nSentCnt;
}

// Deleting a head frees its whole list; the assignment then replaces the stale pointers and the
// counts.
void CRadioLog::Clear()
{
    delete m_pReceived;
    delete m_pSent;
    *this = CRadioLog();
}
