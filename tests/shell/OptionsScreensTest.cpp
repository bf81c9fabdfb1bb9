// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include "engine/PConfig.h"
#include "engine/PSoundMgr.h"
#include "shell/CGraphics.h"
#include "shell/CSound.h"
#include "shell/EEditorDD.h"
#include "support/ShellApp.h"
#include "ui/IControl.h"
#include "ui/IListBox.h"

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

// A table written with a desktop's own modes offers only the sizes the
// screens are made for; each entry picks its own mode of the table, and
// Cancel puts back the one the screen found.
TEST_F(OptionsScreens, GraphicsOffersOnlyTheModesTheScreensAreMadeFor)
{
    Start("-m");
    const PConfig::Mode table[] = { { 640, 480, 32 }, { 800, 600, 16 }, { 800, 600, 32 }, { 1280, 1024, 32 },
        { 1024, 768, 32 }, { 1920, 1080, 32 } };
    g_pConfig->m_nModeCnt = 6;
    for (int i = 0; i < 6; ++i)
        g_pConfig->m_aModes[i] = table[i];
    g_pConfig->m_nDDrawWidth = 1024;
    g_pConfig->m_nDDrawHeight = 768;
    g_pConfig->m_nDDrawDepth = 32;
    ASSERT_TRUE(m_app->SetScreenByName("Graphics", nullptr));
    auto* screen = dynamic_cast<CGraphics*>(m_app->GetScreen());
    ASSERT_NE(screen, nullptr);
    auto* list = dynamic_cast<IListBox*>(screen->FindControl(9501));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_STREQ(list->GetItemText(0, 0), "800x600x16");
    EXPECT_STREQ(list->GetItemText(1, 0), "800x600x32");
    EXPECT_STREQ(list->GetItemText(2, 0), "1024x768x32");
    EXPECT_EQ(list->GetState(), 2) << "the current mode is selected";
    EXPECT_EQ(screen->m_nDisplayMode, 4);

    Move(screen, 9501, 0);
    EXPECT_EQ(g_pConfig->m_nDDrawWidth, 800);
    EXPECT_EQ(g_pConfig->m_nDDrawDepth, 16);
    Move(screen, 9501, 3);
    EXPECT_EQ(g_pConfig->m_nDDrawDepth, 16) << "no entry 3: nothing changes";
    screen->DoControlActuate(9513);
    EXPECT_EQ(g_pConfig->m_nDDrawWidth, 1024);
    EXPECT_EQ(g_pConfig->m_nDDrawDepth, 32);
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
