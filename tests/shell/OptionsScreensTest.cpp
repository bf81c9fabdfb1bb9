// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include "engine/PConfig.h"
#include "engine/PSoundMgr.h"
#include "shell/CGraphics.h"
#include "shell/CSound.h"
#include "shell/EEditorDD.h"
#include "support/ShellApp.h"
#include "ui/IControl.h"

namespace {

using OptionsScreens = kvtest::ShellAppTest;

// Sets a control's state as the player's hand would and lets the screen act.
void Move(IHandler* screen, int32_t id, int32_t state)
{
    IControl* control = screen->FindControl(id);
    ASSERT_NE(control, nullptr) << id;
    control->SetState(state, true);
    screen->DoControlActuate(id);
}

} // namespace

// The graphics screen: with the current mode not in the table the first is
// selected, and Cancel puts back the mode and the switches the screen found,
// bump and environment maps both to what bump maps were.
TEST_F(OptionsScreens, GraphicsCancelPutsBackWhatItFound)
{
    Start("-m");
    g_pConfig->m_nModeCnt = 2;
    g_pConfig->m_aModes[0] = { 800, 600, 32 };
    g_pConfig->m_aModes[1] = { 1024, 768, 32 };
    g_pConfig->m_nDDrawWidth = 1280;
    g_pConfig->m_nDDrawHeight = 1024;
    g_pConfig->m_bLODBumpMap = false;
    g_pConfig->m_bLODEnviroMap = true;
    g_pConfig->m_nLODBias = 3;
    ASSERT_TRUE(m_app->SetScreenByName("Graphics", nullptr));
    auto* screen = dynamic_cast<CGraphics*>(m_app->GetScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->m_nDisplayMode, 0);
    EXPECT_EQ(screen->FindControl(9501)->GetState(), 0);

    Move(screen, 9501, 1);
    EXPECT_EQ(g_pConfig->m_nDDrawWidth, 1024);
    Move(screen, 9506, 1);
    EXPECT_TRUE(g_pConfig->m_bLODBumpMap);
    EXPECT_TRUE(g_pConfig->m_bLODEnviroMap);
    Move(screen, 9508, 7);
    EXPECT_EQ(g_pConfig->m_nLODBias, 7);

    screen->DoControlActuate(9513);
    EXPECT_EQ(g_pConfig->m_nDDrawWidth, 800) << "mode 0 again";
    EXPECT_FALSE(g_pConfig->m_bLODBumpMap);
    EXPECT_FALSE(g_pConfig->m_bLODEnviroMap);
    EXPECT_EQ(g_pConfig->m_nLODBias, 3);
}

// The sound screen: moving the music and master levels is heard at once,
// Cancel restores the settings and the volumes.
TEST_F(OptionsScreens, SoundCancelRestoresLevelsAndVolumes)
{
    Start("-m");
    ASSERT_NE(g_pSoundMgr, nullptr);
    g_pConfig->m_nDSoundMaster = 200;
    g_pConfig->m_nDSoundMusic = 180;
    g_pSoundMgr->SetMasterVolume(200);
    ASSERT_TRUE(m_app->SetScreenByName("Sound", nullptr));
    auto* screen = dynamic_cast<CSound*>(m_app->GetScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->FindControl(9503)->GetState(), 180);

    Move(screen, 9501, 60);
    EXPECT_EQ(g_pConfig->m_nDSoundMaster, 60);
    const int32_t quieter = g_pSoundMgr->m_nMasterVolume;
    Move(screen, 9503, 20);
    EXPECT_EQ(g_pConfig->m_nDSoundMusic, 20);
    Move(screen, 9502, 90);
    EXPECT_EQ(g_pConfig->m_nDSoundEffects, 90);

    screen->DoControlActuate(9513);
    EXPECT_EQ(g_pConfig->m_nDSoundMaster, 200);
    EXPECT_EQ(g_pConfig->m_nDSoundMusic, 180);
    EXPECT_NE(g_pSoundMgr->m_nMasterVolume, quieter) << "the master volume is back";
}
