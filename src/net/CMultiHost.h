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

private:
    std::string m_sHostName;
    bool m_bHostStarted = false;
    bool m_bScenarioSeen = false;
    int32_t m_nAssignedUnits = 0;
};
