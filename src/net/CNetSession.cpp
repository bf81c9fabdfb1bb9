#include "net/CNetSession.h"

#include <cstdio>

const uint8_t g_aSimApplicationId[16]
    = { 0x4B, 0x56, 0x32, 0x53, 0x49, 0x4D, 0x1C, 0x43, 0x94, 0x3B, 0x0E, 0x15, 0x10, 0x19, 0x43, 0x01 };

namespace {

CNetSession* NewSession()
{
    return new CNetSession;
}

CNetSession::Creator s_pfnCreator = NewSession;

} // namespace

CNetSession::CNetSession() = default;
CNetSession::~CNetSession() = default;

bool CNetSession::Start(const void* applicationId, const char* sessionName)
{
    (void)applicationId;
    std::snprintf(m_sName, sizeof(m_sName), "%s", sessionName != nullptr ? sessionName : "");
    return true;
}

int32_t CNetSession::GetTeam()
{
    return 0;
}

void CNetSession::GetRelaunchValues(
    char* session, size_t sessionSize, int32_t* first, int32_t* second, char* extra, size_t extraSize)
{
    if (session != nullptr && sessionSize > 0)
        session[0] = '\0';
    if (extra != nullptr && extraSize > 0)
        extra[0] = '\0';
    if (first != nullptr)
        *first = 0;
    if (second != nullptr)
        *second = 0;
}

bool CNetSession::IsGameOver()
{
    return false;
}

void CNetSession::FlushOutgoing() { }

bool CNetSession::PopText(char* out, size_t size)
{
    if (out != nullptr && size > 0)
        out[0] = '\0';
    return false;
}

void CNetSession::SendChat(const char* text, bool all, int32_t team)
{
    (void)text;
    (void)all;
    (void)team;
}

void CNetSession::SetCreator(Creator creator)
{
    s_pfnCreator = creator != nullptr ? creator : NewSession;
}

CNetSession* CNetSession::Create()
{
    return s_pfnCreator();
}
