#pragma once

#include <string>

#include "net/CMultiNew.h"

// The lobby of the machine that hosts the session: its player opens the
// session, chooses the scenario and its parameters, watches the players
// take units and starts the game. The peers follow its pages.
class CMultiHost : public CMultiNew
{
public:
    CMultiHost(const char* playablePrefix, RScene* scene, RViewport* viewport, RCamera* camera);
    ~CMultiHost() override;

    bool DoCreateInterface() override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void Idle() override;
    bool RequestUnit(int32_t listId) override;
    void ShowQuitDialog() override;
    void StartGame() override;

    bool StartHost();
    void ChangePage(int32_t page);
    void ScenarioChanged();
    void HandleLobbyMessage(const CNetMsgReceive& record);
    void HandleUnitRequest(const std::string& senderName, DPNID sender, FieldStream& in);
    void UpdatePlayerUnits(DPNID player);
    void SendSettings(DPNID to);
    void SendPage(const char* name, DPNID to);

    const std::string& GetHostName() const { return m_sHostName; }
    bool IsHostStarted() const { return m_bHostStarted; }
    int32_t GetAssignedUnits() const { return m_nAssignedUnits; }

protected:
    // One record of the transport's queue, as the host answers it.
    void HandleHostRecord(const CNetQueuedMessage& record);
    // The host's pages in this lobby's page table.
    void UseHostPages();
    // A peer's lobby whose machine the session made the host: from now on
    // it answers the players as the host's lobby does and shows the host's
    // page of the same stage (the unit selection when the players were
    // taking boats, else the offered scenario, or the scenario list when
    // none was offered yet), and everyone is told where the lobby stands.
    void TakeOverLobby(bool unitSelection);

    std::string m_sHostName;
    bool m_bHostStarted = false;
    bool m_bScenarioSeen = false;
    int32_t m_nAssignedUnits = 0;
};
