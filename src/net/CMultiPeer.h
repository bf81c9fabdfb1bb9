#pragma once

#include <map>
#include <string>

#include "net/CMultiHost.h"

// The lobby of a machine that joins a session hosted elsewhere: its player
// picks a host from the list kept in the key store, connects and then
// follows the host's pages to the start. When the host leaves and the
// session makes this machine the host, the lobby carries on as the host's
// lobby: the players who stay follow it, it hands out the boats, it may
// change the scenario and it starts the game.
class CMultiPeer : public CMultiHost
{
public:
    CMultiPeer(const char* playablePrefix, RScene* scene, RViewport* viewport, RCamera* camera);
    ~CMultiPeer() override;

    bool DoCreateInterface() override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void Idle() override;
    bool RequestUnit(int32_t listId) override;
    void ShowQuitDialog() override;
    void StartGame() override;

    void LoadHostList();
    bool HandleConnect();
    void CheckNewHost(int32_t editId);
    void AddHost();
    void DeleteSelectedHost();
    void ChangePage(int32_t page);
    void HandleLobbyMessage(const CNetMsgReceive& record);

    const std::map<std::string, CMultiHostEntry>& GetHostList() const { return m_Hosts; }
    const CMultiHostEntry& GetCurrentHost() const { return m_CurrentHost; }

private:
    bool FromHost(const CNetMsgReceive& record, uint16_t type);
    void RefillShownPage();

    std::map<std::string, CMultiHostEntry> m_Hosts;
    CMultiHostEntry m_CurrentHost;
    bool m_bAddCancelled = false;
};
