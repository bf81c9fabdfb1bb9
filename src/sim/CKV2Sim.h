#pragma once

#include "engine/PGame.h"

// The sim's application object. For now it opens the window, reads its
// command line and runs the main loop; the mission, the stations and the
// results come with their own classes.
class CKV2Sim : public PGame
{
public:
    CKV2Sim();
    ~CKV2Sim() override;

    bool DoInitialize() override;
    void DoTerminate() override;
    // Quitting is refused while a station is shown.
    bool DoQueryQuit() override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;

    bool InitDisplay() override;
    void CreatePtrMgr() override;
    void HideMessage() override;

    int32_t m_nScreenWidth = 640;
    int32_t m_nScreenHeight = 480;
    // The current module (station) and the one before it; -1 for none.
    int32_t m_nModID = -1;
    int32_t m_nPrevModID = -1;
    // No scenario came from the command line: nothing is launched at the end.
    bool m_bStandAlone = true;
    bool m_bCampaignScenario = false;
    bool m_bShellScenario = false;
    bool m_bLoadSavedGame = false;
    char m_sShellCode[16];
    char m_sPlayerName[64];
    char m_sSaveName[64];
    char m_sInsignia[128];
};
