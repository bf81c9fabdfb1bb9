// ctest-labels: audio
#include <gtest/gtest.h>

#include "engine/PConfig.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PSound.h"
#include "engine/PSoundMgr.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"

// With no sound device to be had the game goes on silently: the manager
// takes the silent device, says so in the log and plays as usual.
TEST(SoundMgrFallback, NoDeviceMeansTheSilentDevice)
{
    // The folder is declared before the ScopedEnv objects because the first of them takes its
    // path; being destroyed in reverse order, it also outlives them.
    TempFolder temp;
    ScopedEnv state("XDG_STATE_HOME", temp.Path().c_str());
    // OpenAL Soft finds no driver of this name, so the default device fails to open as well as
    // device 3.
    ScopedEnv drivers("ALSOFT_DRIVERS", "kv-no-such-driver");
    ScopedEnv audio("KV_AUDIO", "");
    ResetLogAndHome();

    g_pConfig = new PConfig;
    g_pConfig->m_nDSoundDevice = 3;
    g_pSoundMgr = new PSoundMgr(0, 0);
    EXPECT_TRUE(g_pSoundMgr->IsReady());
    EXPECT_TRUE(port::AudioIsNull());

    // The length of 52 is given because the data holds zero bytes, and a string built from the
    // bare literal would end at the first.
    std::string tone(
        "RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0data\x08\0\0\0"
        "\x80\x90\xa0\x90\x80\x70\x60\x70",
        52);
    temp.Write("tone.wav", tone);
    {
        PSound sound((temp / "tone").c_str(), false);
        ASSERT_TRUE(sound.HasBuffer());
        int id = g_pSoundMgr->Play(&sound, true, 5, 0, 256, 0);
        EXPECT_NE(id, -1);
        EXPECT_TRUE(g_pSoundMgr->IsPlaying(id));
        // The manager goes while the looping sound is still alive and on its channel, so this
        // order of destruction is exercised too.
        delete g_pSoundMgr;
        g_pSoundMgr = nullptr;
    }
    delete g_pConfig;
    g_pConfig = nullptr;
    CloseLog();
    std::string log = TempFolder::Read(temp / "kelvane/OrvexLog.txt");
    EXPECT_NE(log.find("PSoundMgr: there is no sound device 3; using the default device"), std::string::npos)
        << log;
    EXPECT_NE(log.find("PSoundMgr: no sound device could be opened"), std::string::npos) << log;
    EXPECT_NE(log.find("PSoundMgr: sound device \"silent\""), std::string::npos) << log;
}
