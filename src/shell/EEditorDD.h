#pragma once

#include "engine/PGame.h"

// The front end's application object. For now it opens the window and runs
// the main loop; its screens come with their own classes.
class EEditorDD : public PGame
{
public:
    EEditorDD();
    ~EEditorDD() override;

    bool DoQueryQuit() override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;

    bool InitDisplay() override;
    void OnClose() override;
    bool InitNetwork() override;
    void Idle() override;

    int32_t m_nScreenWidth = 640;
    int32_t m_nScreenHeight = 480;
    // The open screen's id, -1 when none.
    int32_t m_nScreenID = -1;
};
