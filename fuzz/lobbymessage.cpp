// Lobby messages from the network, through both lobbies' one way in: any
// bytes from any sender are taken or dropped whole, and nothing they say ends
// the program or opens a file outside the multiplayer scenarios. The first
// byte picks the sender (the host, or a player of no standing) and the
// lobby (the host's or a peer's); the lobbies read the staged game's data.
#include <cstddef>
#include <cstdint>

#include "engine/PNetwork.h"
#include "engine/PPath.h"
#include "net/CMultiHost.h"
#include "net/CMultiPeer.h"
#include "net/CNetSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CNetSession* session = [] {
        g_pathHome.Set(KV_GAME_DIR "/Sim", nullptr);
        auto* s = new CNetSession;
        s->SetHost(true);
        g_pNetwork = s;
        return s;
    }();
    static CMultiHost* host = [] {
        auto* l = new CMultiHost("ZID", nullptr, nullptr, nullptr);
        l->LoadWeatherMap();
        return l;
    }();
    static CMultiPeer* peer = [] {
        auto* l = new CMultiPeer("ZID", nullptr, nullptr, nullptr);
        l->LoadWeatherMap();
        return l;
    }();
    if (size < 1)
        return 0;
    CNetMsgReceive record;
    record.m_dpnidSender = (data[0] & 1) != 0 ? session->GetLocalPlayerId() : 77;
    record.m_sSenderName = "Fuzz";
    record.m_Data.assign(data + 1, data + size);
    if ((data[0] & 2) != 0)
        host->HandleLobbyMessage(record);
    else
        peer->HandleLobbyMessage(record);
    return 0;
}
