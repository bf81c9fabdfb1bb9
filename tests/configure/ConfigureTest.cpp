// ctest-labels: e2e
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "engine/PConfig.h"
#include "engine/PLog.h"
#include "port/KeyStore.h"
#include "support/TempFolder.h"

namespace {

const char kKey[] = "SOFTWARE\\Vantrell\\KelvaneII";

// Runs a copy of the configuration program from a scratch install tree, as
// <game>/Configure/Configure, with its own user folder and no display.
class ConfigureTest : public testing::Test
{
protected:
    // The program is copied so that it works in this scratch tree. The key file is set for this
    // process too, so that a PConfig loaded by a test reads the copy's machine settings.
    void SetUp() override
    {
        std::filesystem::create_directories(m_temp / "game/Configure");
        std::filesystem::copy_file(std::string(KV_GAME_DIR) + "/Configure/Configure", Program());
        port::SetMachineKeyFile(MachineFile());
        g_bLogEnabled = false;
    }
    void TearDown() override { port::SetMachineKeyFile(""); }

    std::string Program() const { return m_temp / "game/Configure/Configure"; }
    std::string MachineFile() const { return m_temp / "game/Common/machine.keys"; }
    std::string UserFile() const { return m_temp / "config/kelvane/user.keys"; }

    // Gives the program's exit code, or -1 when it could not be started or was ended by a signal.
    // The wait has no time limit.
    int Run(const std::vector<std::string>& args)
    {
        // This is the whole environment, with nothing inherited, so the program is told of no
        // display even when the tests run on a desktop.
        std::vector<std::string> env = { "XDG_CONFIG_HOME=" + (m_temp / "config"),
            "XDG_STATE_HOME=" + (m_temp / "state"), "HOME=" + m_temp.Path(), "KV_NO_VIEWER=1" };
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // The strings must all be in place before their addresses are taken, as a growing vector
        // moves them. Both pointer lists end in a null.
        std::vector<std::string> all = { Program() };
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
            return -1;
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    TempFolder m_temp;
    // Points this process at the same settings folder that Run gives the program. It stands after
    // m_temp because its initialiser uses that folder.
    ScopedEnv m_config { "XDG_CONFIG_HOME", (m_temp / "config").c_str() };
};

} // namespace

TEST_F(ConfigureTest, DefaultsMakeAConfigurationThatLoads)
{
    ASSERT_EQ(0, Run({ "--defaults" }));
    PConfig config("KelvaneII");
    ASSERT_EQ(CONFIG_SUCCESS, config.Load());
    EXPECT_STREQ("English", config.m_sLanguage);
    EXPECT_EQ(1024, config.m_nDDrawWidth) << "no display: 1024x768x32";
    EXPECT_EQ(768, config.m_nDDrawHeight);
    EXPECT_EQ(32, config.m_nDDrawDepth);
    EXPECT_GE(config.m_nModeCnt, 1);
    bool listed = false;
    for (int i = 0; i < config.m_nModeCnt; ++i)
        listed = listed || (config.m_aModes[i].m_nWidth == 1024 && config.m_aModes[i].m_nHeight == 768);
    EXPECT_TRUE(listed) << "the chosen mode is among the modes";
    for (int volume : { config.m_nDSoundMaster, config.m_nDSoundEffects, config.m_nDSoundMusic,
             config.m_nDSoundVoice, config.m_nDSoundMovies })
        EXPECT_EQ(200, volume);
    EXPECT_TRUE(config.m_bLODFog && config.m_bLODMipMapFilter && config.m_bLODRangeFog
        && config.m_bLODTableFog && config.m_bLODEnviroMap && config.m_bLODCubicMap && config.m_bLODBumpMap
        && config.m_bLODNormalMap && config.m_bLODSpecular && config.m_bLODLocalSmoke && config.m_bUIHotText);
    EXPECT_FALSE(config.m_bUIKeyCodes);

    // --defaults again replaces what the user changed.
    port::KeyStore user;
    ASSERT_EQ(port::KeyStoreStatus::Ok, user.Load(UserFile()));
    user.SetNumber(kKey, "DSoundMusic", 5);
    ASSERT_EQ(port::KeyStoreStatus::Ok, user.Save(UserFile()));
    ASSERT_EQ(0, Run({ "--defaults" }));
    PConfig again("KelvaneII");
    ASSERT_EQ(CONFIG_SUCCESS, again.Load());
    EXPECT_EQ(200, again.m_nDSoundMusic);
}

TEST_F(ConfigureTest, StartedByTheGameItAddsMissingValuesAndKeepsTheRest)
{
    ASSERT_EQ(0, Run({ "--defaults" }));
    port::KeyStore user;
    ASSERT_EQ(port::KeyStoreStatus::Ok, user.Load(UserFile()));
    user.SetNumber(kKey, "DSoundMusic", 5);
    user.Remove(kKey, "LODLocalSmoke");
    ASSERT_EQ(port::KeyStoreStatus::Ok, user.Save(UserFile()));
    PConfig incomplete("KelvaneII");
    // Makes sure the store really lacks a value before the next run is asked to fill it in.
    ASSERT_EQ(CONFIG_INCOMPLETE, incomplete.Load());

    // The game passes its own program path, as one argument.
    ASSERT_EQ(0, Run({ m_temp / "game/Sim/Sim.exe" }));
    PConfig config("KelvaneII");
    ASSERT_EQ(CONFIG_SUCCESS, config.Load());
    // The bare path made the program fill the gaps instead of starting over, so the 5 stays where
    // --defaults would have put 200.
    EXPECT_EQ(5, config.m_nDSoundMusic);
    EXPECT_TRUE(config.m_bLODLocalSmoke);
}

TEST_F(ConfigureTest, ANewerStoreIsLeftAloneAndBadOptionsAreRefused)
{
    // A store of a later version makes the program fail with 1 and leaves the file's text as it
    // was.
    m_temp.Write("config/kelvane/user.keys", "KelvaneKeyStore 9\n");
    EXPECT_EQ(1, Run({ "--defaults" }));
    EXPECT_EQ("KelvaneKeyStore 9\n", TempFolder::Read(UserFile()));
    // The newer store is still there, so 2 rather than 1 shows that a bad option is refused before
    // the store matters.
    EXPECT_EQ(2, Run({ "--no-such-option" }));

    // A damaged store is written anew.
    m_temp.Write("config/kelvane/user.keys", "garbage\n");
    // Text that is no store at all does not stop the program as a newer store does; it is replaced
    // and the run succeeds.
    EXPECT_EQ(0, Run({ "--defaults" }));
    PConfig config("KelvaneII");
    EXPECT_EQ(CONFIG_SUCCESS, config.Load());
}

// Started by the game on damaged user settings, the configuration program
// keeps what the player set, fills in the damaged value's default, keeps the
// damaged file beside as a dated copy and says where.
TEST_F(ConfigureTest, ADamagedUserLineKeepsThePlayersValuesAndLeavesABackup)
{
    ASSERT_EQ(0, Run({ "--defaults" }));
    port::KeyStore user;
    ASSERT_EQ(port::KeyStoreStatus::Ok, user.Load(UserFile()));
    user.SetNumber(kKey, "DSoundMusic", 5);
    user.SetNumber(kKey, "LODBias", 3);
    ASSERT_EQ(port::KeyStoreStatus::Ok, user.Save(UserFile()));
    std::string text = TempFolder::Read(UserFile());
    const size_t fog = text.find("\"LODFog\"=dword:1");
    ASSERT_NE(std::string::npos, fog);
    // The search text is 16 characters long: 8 for the quoted name, 1 for the equals sign and 7
    // for dword:1. Only the type word is spoilt.
    text.replace(fog, 16, "\"LODFog\"=dwrd:1");
    m_temp.Write("config/kelvane/user.keys", text);
    const std::string line = "line " + std::to_string(1 + std::count(text.begin(), text.begin() + fog, '\n'));

    // Capturing redirects the file descriptor itself, so the spawned program's messages are caught
    // too; it must begin before the run.
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, Run({ m_temp / "game/Sim/Sim.exe" }));
    PConfig config("KelvaneII");
    ASSERT_EQ(CONFIG_SUCCESS, config.Load());
    EXPECT_EQ(5, config.m_nDSoundMusic);
    EXPECT_EQ(3, config.m_nLODBias);
    EXPECT_TRUE(config.m_bLODFog) << "the damaged value gets its default";

    std::vector<std::string> backups;
    // rfind with position 0 matches only at the start of the name, and the newly written user.keys
    // is not counted.
    for (const auto& entry : std::filesystem::directory_iterator(m_temp / "config/kelvane"))
        if (entry.path().filename().string().rfind("user.keys.damaged-", 0) == 0)
            backups.push_back(entry.path().string());
    // Fatal, because backups[0] is read next.
    ASSERT_EQ(1u, backups.size());
    EXPECT_EQ(text, TempFolder::Read(backups[0]));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find(UserFile() + " is damaged at " + line)) << said;
    EXPECT_NE(std::string::npos, said.find("the damaged file is kept as " + backups[0])) << said;
    // The same notice goes to the program's log, under the state folder that Run sets.
    const std::string log = TempFolder::Read(m_temp / "state/kelvane/Configure/OrvexLog.txt");
    EXPECT_NE(std::string::npos, log.find(UserFile() + " is damaged at " + line)) << log;
}
