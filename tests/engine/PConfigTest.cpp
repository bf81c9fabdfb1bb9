/*
 * Exercises PConfig against two key store files, one for the machine and one for the user: what a
 * load reads, which result a missing or damaged value gives, and what a save writes back. The
 * tests share a fixture that fills both stores in memory with a complete set of values; a test
 * alters them, writes them below a temporary folder and lets a PConfig read them there. A change
 * to a store in memory has no effect until Store or the Load helper runs, while config.Load()
 * reads whatever is on disk at that moment. Log text is read back from the same temporary folder,
 * and the damage tests also capture stderr.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "engine/PConfig.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "port/KeyStore.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"

namespace {

// The last part has to match the name given to the PConfig constructor: "KelvaneII" finds this
// key, "OtherGame" does not.
const char kKey[] = "SOFTWARE\\Vantrell\\KelvaneII";

// A complete installation: both hives with every value the loader reads.
class ConfigTest : public testing::Test
{
protected:
    // Some tests call this again halfway to put back values they removed or overwrote. It sets
    // values but removes none, so extra ones such as Mode3 stay in the stores.
    void SetUp() override
    {
        port::SetMachineKeyFile(m_temp / "game/Common/machine.keys");
        ResetLogAndHome();

        m_machine.SetText(kKey, "Installation", "Full");
        m_machine.SetText(kKey, "Language", "English");
        m_machine.SetText(kKey, "DDrawDevice", "Primary Display Driver");
        m_machine.SetText(kKey, "Mode1", "640x480x16");
        m_machine.SetText(kKey, "Mode2", "1024x768x32");
        m_machine.SetNumber(kKey, "DSoundDevice", 1);
        m_machine.SetNumber(kKey, "DSoundChan2D", 8);
        m_machine.SetNumber(kKey, "DSoundChan3D", 12);
        m_user.SetNumber(kKey, "DDrawWidth", 1024);
        m_user.SetNumber(kKey, "DDrawHeight", 768);
        m_user.SetNumber(kKey, "DDrawDepth", 32);
        // Gives each volume its own number in list order, from 100 for DSoundMaster to 104 for
        // DSoundMovies, so that two swapped values would show. DSoundMusic gets 102, which the
        // damaged line test searches for in the file.
        int volume = 100;
        for (const char* name :
            { "DSoundMaster", "DSoundEffects", "DSoundMusic", "DSoundVoice", "DSoundMovies" })
            m_user.SetNumber(kKey, name, static_cast<uint32_t>(volume++));
        for (const char* name : { "LODFog", "LODMipMapFilter", "LODRangeFog", "LODTableFog", "LODEnviroMap",
                 "LODCubicMap", "LODBumpMap", "LODNormalMap", "LODSpecular" })
            m_user.SetNumber(kKey, name, 1);
        // SetNumber takes unsigned numbers, so -2 goes in as 0xFFFFFFFE and has to come back as -2
        // through the signed read.
        m_user.SetNumber(kKey, "LODBias", static_cast<uint32_t>(-2));
        // PConfig starts this flag as true, so only a stored 0 can show that the value was really
        // read.
        m_user.SetNumber(kKey, "LODLocalSmoke", 0);
        m_user.SetNumber(kKey, "UIHotText", 0);
        m_user.SetNumber(kKey, "UIKeyCodes", 1);
    }
    void TearDown() override
    {
        // The path was set outside the fixture and points into m_temp, so it would otherwise
        // remain set after the fixture is gone.
        port::SetMachineKeyFile("");
        ResetLog();
    }

    // A failed ASSERT leaves only this function, not the test that called it; the failure is
    // recorded and the caller runs on.
    void Store()
    {
        ASSERT_EQ(port::KeyStoreStatus::Ok, m_machine.Save(m_temp / "game/Common/machine.keys"));
        ASSERT_EQ(port::KeyStoreStatus::Ok, m_user.Save(m_temp / "config/kelvane/user.keys"));
    }
    // Writes both stores first and so replaces whatever is on disk. A test that wants to see a
    // file it saved, edited or deleted must call config.Load() directly.
    int Load(PConfig& config)
    {
        Store();
        return config.Load();
    }
    std::string LogText() const { return TempFolder::Read(m_temp / "state/kelvane/OrvexLog.txt"); }

    // Must stay declared before the two environment settings, whose initialisers use it. Members
    // are destroyed in reverse order, so the folder also outlives both of them.
    TempFolder m_temp;
    ScopedEnv m_config { "XDG_CONFIG_HOME", (m_temp / "config").c_str() };
    ScopedEnv m_state { "XDG_STATE_HOME", (m_temp / "state").c_str() };
    port::KeyStore m_machine;
    port::KeyStore m_user;
};

} // namespace

TEST_F(ConfigTest, ACompleteInstallationLoadsEveryValue)
{
    PConfig config("KelvaneII");
    ASSERT_EQ(CONFIG_SUCCESS, Load(config));
    EXPECT_STREQ("Full", config.m_sInstallation);
    EXPECT_STREQ("English", config.m_sLanguage);
    EXPECT_STREQ("Primary Display Driver", config.m_sDDrawDevice);
    EXPECT_EQ(1024, config.m_nDDrawWidth);
    EXPECT_EQ(768, config.m_nDDrawHeight);
    EXPECT_EQ(32, config.m_nDDrawDepth);
    // Stored names count from 1, the array and the log from 0: Mode1 becomes m_aModes[0] and is
    // logged as "Mode 0".
    ASSERT_EQ(2, config.m_nModeCnt);
    EXPECT_EQ(640, config.m_aModes[0].m_nWidth);
    EXPECT_EQ(16, config.m_aModes[0].m_nDepth);
    EXPECT_EQ(1, config.m_nDSoundDevice);
    EXPECT_EQ(8, config.m_nDSoundChan2D);
    EXPECT_EQ(12, config.m_nDSoundChan3D);
    EXPECT_EQ(100, config.m_nDSoundMaster);
    EXPECT_EQ(104, config.m_nDSoundMovies);
    EXPECT_TRUE(config.m_bLODFog);
    EXPECT_TRUE(config.m_bLODSpecular);
    EXPECT_EQ(-2, config.m_nLODBias);
    EXPECT_FALSE(config.m_bLODLocalSmoke);
    EXPECT_FALSE(config.m_bUIHotText);
    EXPECT_TRUE(config.m_bUIKeyCodes);

    std::string log = LogText();
    // Position 0 means the log must begin with this text, which also fixes the loading order: the
    // machine key with installation and language, then the user key, and only then DDrawDevice,
    // although that value lies in the machine hive.
    EXPECT_EQ(0u,
        log.find("Loading configuration:\r\n"
                 "  Got HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrell\\KelvaneII\r\n"
                 "  Installation: Full\r\n"
                 "  Language: English\r\n"
                 "  Got HKEY_CURRENT_USER\\SOFTWARE\\Vantrell\\KelvaneII\r\n"
                 "  DDrawDevice: Primary Display Driver\r\n"
                 "  DDrawWidth: 1024\r\n"
                 "  DDrawHeight: 768\r\n"
                 "  DDrawDepth: 32\r\n"
                 "  Mode 0: 640x480x16\r\n"
                 "  Mode 1: 1024x768x32\r\n"
                 "  DSoundDevice: 1\r\n"));
    EXPECT_NE(std::string::npos,
        log.find("  LODBias: -2\r\n  LODLocalSmoke: 0\r\n  UIHotText: 0\r\n  UIKeyCodes: 1\r\n"));
}

// Without the installation or the language the result is 1, without one of the listed options it
// is 2, and a missing UIKeyCodes still gives 0.
TEST_F(ConfigTest, MissingValuesGiveTheirResult)
{
    struct Case
    {
        bool machine;
        const char* name;
        int result;
    };
    // Removing Mode1 empties the whole mode list although Mode2 is still stored, because the list
    // ends at the first missing number.
    const Case cases[] = {
        { true, "Installation", 1 },
        { true, "Language", 1 },
        { true, "DDrawDevice", 2 },
        { false, "DDrawWidth", 2 },
        { false, "DDrawDepth", 2 },
        { true, "Mode1", 2 },
        { true, "DSoundChan3D", 2 },
        { false, "DSoundMovies", 2 },
        { false, "LODFog", 2 },
        { false, "LODLocalSmoke", 2 },
        { false, "UIHotText", 2 },
        { false, "UIKeyCodes", 0 },
    };
    for (const Case& c : cases) {
        // Puts back the value that the previous turn removed, so each case lacks exactly one.
        SetUp();
        (c.machine ? m_machine : m_user).Remove(kKey, c.name);
        PConfig config("KelvaneII");
        EXPECT_EQ(c.result, Load(config)) << c.name;
        if (std::string(c.name) == "LODLocalSmoke") {
            EXPECT_TRUE(config.m_bLODLocalSmoke) << "the start value stays";
        }
        // The fixture stores 1 here, so false shows that the value was really gone and the load
        // still succeeded without it.
        if (std::string(c.name) == "UIKeyCodes") {
            EXPECT_FALSE(config.m_bUIKeyCodes);
        }
    }
}

TEST_F(ConfigTest, MissingKeysAndStoresGiveTheirResult)
{
    // SetUp fills the stores only in memory, so there is no file for this first load to find.
    PConfig config("KelvaneII");
    // No machine store at all: not installed.
    EXPECT_EQ(1, config.Load());

    // Another product's key only.
    PConfig other("OtherGame");
    EXPECT_EQ(1, Load(other));

    // A complete machine key but no user store: configuration needed, even
    // when the user key would lack the language.
    Store();
    // The removal is asserted because a user file left in place would let the next load succeed.
    ASSERT_EQ(0, std::remove((m_temp / "config/kelvane/user.keys").c_str()));
    PConfig noUser("KelvaneII");
    EXPECT_EQ(2, noUser.Load());

    SetUp();
    m_machine.Remove(kKey, "Language");
    PConfig noLanguage("KelvaneII");
    // The helper writes the user file again that was removed above, so the language is the only
    // thing missing.
    EXPECT_EQ(1, Load(noLanguage)) << "a complete user key does not help";

    // A too new machine store counts as missing, with a log line.
    m_temp.Write("game/Common/machine.keys", "KelvaneKeyStore 99\n");
    PConfig tooNew("KelvaneII");
    // The helper would write the good machine store over the version 99 file, hence the direct
    // call.
    EXPECT_EQ(1, tooNew.Load());
    EXPECT_NE(std::string::npos, LogText().find("machine.keys: written by a newer version."));
}

TEST_F(ConfigTest, TextLongerThanItsBufferCountsAsMissing)
{
    m_machine.SetText(kKey, "Installation", std::string(64, 'i').c_str()); // 65 bytes with the terminator
    PConfig config("KelvaneII");
    EXPECT_EQ(1, Load(config));
    SetUp();
    // 63 characters and the terminator make 64 bytes, which fit. If they did not, the load below
    // would give 1 for the installation instead of 2 for the mode.
    m_machine.SetText(kKey, "Installation", std::string(63, 'i').c_str());
    m_machine.SetText(kKey, "Mode1", (std::string(124, '1') + "x2x3").c_str()); // 129 bytes
    PConfig tooLongMode("KelvaneII");
    EXPECT_EQ(2, Load(tooLongMode));
    // The text that is too long ends the list at its first entry, so the intact Mode2 is not
    // counted either.
    EXPECT_EQ(0, tooLongMode.m_nModeCnt);
}

TEST_F(ConfigTest, ModesStopAtTheFirstGapAndAtThirtyTwo)
{
    m_machine.SetText(kKey, "Mode3", "800x600");
    // Mode4 is absent, so the search ends there and this entry is never reached: the count is 3.
    m_machine.SetText(kKey, "Mode5", "1600x1200x32");
    PConfig gap("KelvaneII");
    ASSERT_EQ(0, Load(gap));
    EXPECT_EQ(3, gap.m_nModeCnt);
    EXPECT_EQ(800, gap.m_aModes[2].m_nWidth);
    EXPECT_EQ(600, gap.m_aModes[2].m_nHeight);
    EXPECT_EQ(0, gap.m_aModes[2].m_nDepth) << "a missing piece is 0";

    // Overwrites the earlier modes and closes the gap at Mode4. The width repeats the number in
    // the name, so Mode32 must appear at index 31 with width 32, and Mode33 is left out.
    for (int n = 1; n <= 33; ++n)
        m_machine.SetText(kKey, ("Mode" + std::to_string(n)).c_str(), (std::to_string(n) + "x1x32").c_str());
    PConfig many("KelvaneII");
    ASSERT_EQ(0, Load(many));
    EXPECT_EQ(32, many.m_nModeCnt);
    EXPECT_EQ(32, many.m_aModes[31].m_nWidth);
}

TEST_F(ConfigTest, FlagsAreTrueForAnyNonZeroNumberAndLoggedAsStored)
{
    // 2 tells the stored number apart from the flag: the field becomes true, yet the log must show
    // 2 and not 1.
    m_user.SetNumber(kKey, "LODFog", 2);
    m_user.SetNumber(kKey, "LODBumpMap", 0);
    PConfig config("KelvaneII");
    ASSERT_EQ(0, Load(config));
    EXPECT_TRUE(config.m_bLODFog);
    EXPECT_FALSE(config.m_bLODBumpMap);
    EXPECT_NE(std::string::npos, LogText().find("  LODFog: 2\r\n"));
}

TEST_F(ConfigTest, SaveWritesTheOptionsBackToTheirHives)
{
    PConfig config("KelvaneII");
    ASSERT_EQ(0, Load(config));
    config.SelectMode(0);
    EXPECT_EQ(640, config.m_nDDrawWidth);
    EXPECT_EQ(16, config.m_nDDrawDepth);
    // Two modes are loaded, so 0 and 1 are the valid indexes and 2 is the first one past the end;
    // a bad index leaves the selected size as it was.
    config.SelectMode(2); // no such mode
    config.SelectMode(-1);
    EXPECT_EQ(640, config.m_nDDrawWidth);
    config.m_nDSoundChan2D = 24;
    config.m_nDSoundMusic = 7;
    config.m_bLODFog = false;
    config.m_bUIKeyCodes = false; // never saved
    ASSERT_EQ(CONFIG_SUCCESS, config.Save());

    PConfig reread("KelvaneII");
    // Reads the files that Save wrote; the Load helper would put the fixture's old values over
    // them.
    ASSERT_EQ(0, reread.Load());
    EXPECT_EQ(640, reread.m_nDDrawWidth);
    EXPECT_EQ(480, reread.m_nDDrawHeight);
    EXPECT_EQ(24, reread.m_nDSoundChan2D);
    EXPECT_EQ(7, reread.m_nDSoundMusic);
    EXPECT_FALSE(reread.m_bLODFog);
    // Still the 1 from the fixture, not the false set before the save.
    EXPECT_TRUE(reread.m_bUIKeyCodes);

    // Machine values went to the machine hive, user values to the user's.
    port::KeyStore machine;
    ASSERT_EQ(port::KeyStoreStatus::Ok, machine.Load(m_temp / "game/Common/machine.keys"));
    int32_t value = 0;
    EXPECT_TRUE(machine.GetNumber(kKey, "DSoundChan2D", &value));
    EXPECT_EQ(24, value);
    EXPECT_EQ(nullptr, machine.Find(kKey, "DSoundMusic"));
    port::KeyStore user;
    ASSERT_EQ(port::KeyStoreStatus::Ok, user.Load(m_temp / "config/kelvane/user.keys"));
    // A flag that is off is stored as 0 and not removed, since a missing LODFog would make the
    // next load return 2.
    EXPECT_TRUE(user.GetNumber(kKey, "LODFog", &value));
    EXPECT_EQ(0, value);
}

TEST_F(ConfigTest, SaveLeavesTheMachineFileAloneWhenItsValuesAreUnchanged)
{
    PConfig config("KelvaneII");
    ASSERT_EQ(0, Load(config));
    const std::string machinePath = m_temp / "game/Common/machine.keys";
    // A saved file is replaced by a new one: its inode tells whether it was written.
    auto inode = [&] {
        struct stat st
        {
        };
        return stat(machinePath.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = inode();
    const std::string bytes = TempFolder::Read(machinePath);
    config.m_nDSoundMusic = 9; // a user value only
    ASSERT_EQ(CONFIG_SUCCESS, config.Save());
    EXPECT_EQ(before, inode());
    EXPECT_EQ(bytes, TempFolder::Read(machinePath));
    struct Change
    {
        const char* what;
        void (*apply)(PConfig&);
    };
    const Change changes[] = {
        { "device", [](PConfig& c) { std::snprintf(c.m_sDDrawDevice, sizeof c.m_sDDrawDevice, "Other"); } },
        { "3D channels", [](PConfig& c) { c.m_nDSoundChan3D = 4; } },
    };
    // The changes add up in one config. By the second turn the new device is already on disk, so
    // the new inode then comes from the 3D channels alone, which is why the inode is read afresh
    // each turn.
    for (const Change& c : changes) {
        const auto was = inode();
        c.apply(config);
        ASSERT_EQ(CONFIG_SUCCESS, config.Save()) << c.what;
        EXPECT_NE(was, inode()) << c.what;
    }
    PConfig reread("KelvaneII");
    ASSERT_EQ(0, reread.Load());
    EXPECT_STREQ("Other", reread.m_sDDrawDevice);
    EXPECT_EQ(4, reread.m_nDSoundChan3D);
    EXPECT_EQ(9, reread.m_nDSoundMusic);
}

TEST_F(ConfigTest, SaveNeedsBothKeys)
{
    PConfig config("KelvaneII");
    ASSERT_EQ(0, Load(config));
    // The load has already succeeded, so it is Save and WriteUserString themselves that need the
    // key on disk; neither makes a new one.
    ASSERT_EQ(0, std::remove((m_temp / "config/kelvane/user.keys").c_str()));
    EXPECT_EQ(CONFIG_WRITE_FAILED, config.Save());
    EXPECT_FALSE(config.WriteUserString("MPName", "Prien"));
}

TEST_F(ConfigTest, UserStringsRoundTripAndTooLongReadsAsMissing)
{
    Store();
    PConfig config("KelvaneII");
    char out[256];
    EXPECT_FALSE(config.ReadUserString("MPName", out));
    // The byte E4 followed by "n" is not valid UTF-8, so this also shows that text passes through
    // byte for byte.
    ASSERT_TRUE(config.WriteUserString("MPName", "Kapit\xe4n Prien"));
    // The name was written as "MPName": value names are found in any letter case.
    ASSERT_TRUE(config.ReadUserString("mpname", out));
    EXPECT_STREQ("Kapit\xe4n Prien", out);
    // 255 characters and the terminator fill the 256 bytes of out exactly. One more character can
    // still be written, but reading it back is refused.
    ASSERT_TRUE(config.WriteUserString("MPHostName", std::string(255, 'h').c_str()));
    EXPECT_TRUE(config.ReadUserString("MPHostName", out));
    ASSERT_TRUE(config.WriteUserString("MPHostName", std::string(256, 'h').c_str()));
    EXPECT_FALSE(config.ReadUserString("MPHostName", out));
    EXPECT_EQ(0, config.Load()) << "the other values are untouched";
}

// One damaged line in the user settings loses nothing else: the values that
// still read are kept, the damaged file stays beside as a dated copy, the
// file is written anew with what was kept, and log and stderr say which line
// and where the copy is. The damaged value is then missing, so the
// configuration program is needed to fill it in.
TEST_F(ConfigTest, ADamagedUserLineKeepsTheOtherValuesAndLeavesABackup)
{
    Store();
    const std::string path = m_temp / "config/kelvane/user.keys";
    std::string text = TempFolder::Read(path);
    // Numbers are stored in decimal, so the 102 from the fixture appears as it is.
    const size_t music = text.find("\"DSoundMusic\"=dword:102");
    ASSERT_NE(std::string::npos, music) << text;
    // 23 is the length of the text searched for. The replacement is just as long and differs only
    // in a letter "o" where the zero was.
    text.replace(music, 23, "\"DSoundMusic\"=dword:1o2");
    m_temp.Write("config/kelvane/user.keys", text);
    // Lines count from 1, so the number is the line ends before the damaged value plus one.
    const int damagedLine = 1 + static_cast<int>(std::count(text.begin(), text.begin() + music, '\n'));

    testing::internal::CaptureStderr();
    PConfig config("KelvaneII");
    EXPECT_EQ(CONFIG_INCOMPLETE, config.Load());
    const std::string said = testing::internal::GetCapturedStderr();

    const std::string line = "line " + std::to_string(damagedLine);
    EXPECT_NE(std::string::npos, said.find(path + " was damaged at " + line)) << said;
    const size_t kept = said.find("damaged file is kept as ");
    ASSERT_NE(std::string::npos, kept) << said;
    // 24 is the length of "damaged file is kept as "; the path of the copy runs from there to the
    // end of the line.
    const std::string backup = said.substr(kept + 24, said.find('\n', kept) - kept - 24);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(0u, backup.rfind(path + ".damaged-", 0)) << backup;
    EXPECT_EQ(text, TempFolder::Read(backup)) << "the copy is the damaged file as it was";
    // The last character is dropped because stderr ends the line with a bare newline and the log
    // with a carriage return before it.
    EXPECT_NE(std::string::npos, LogText().find(said.substr(0, said.size() - 1))) << LogText();

    // Rewritten with every other value; only the damaged one is gone.
    port::KeyStore user;
    // Ok also shows that the rewritten file reads without damage.
    ASSERT_EQ(port::KeyStoreStatus::Ok, user.Load(path));
    EXPECT_EQ(nullptr, user.Find(kKey, "DSoundMusic"));
    int32_t value = 0;
    EXPECT_TRUE(user.GetNumber(kKey, "DSoundEffects", &value));
    EXPECT_EQ(101, value);
    EXPECT_TRUE(user.GetNumber(kKey, "LODBias", &value));
    EXPECT_EQ(-2, value);
    EXPECT_TRUE(user.GetNumber(kKey, "UIKeyCodes", &value));
    EXPECT_EQ(1, value);
}

// A settings file far beyond any real one is refused unread, with a message.
TEST_F(ConfigTest, AUserFileBeyondTheSizeLimitIsRefusedWithItsMessage)
{
    Store();
    const std::string path = m_temp / "config/kelvane/user.keys";
    std::string text = TempFolder::Read(path);
    // The file already holds the fixture's values, so adding the full limit is certain to pass it.
    text.append(port::KEYSTORE_SIZE_MAX, ';');
    m_temp.Write("config/kelvane/user.keys", text);
    testing::internal::CaptureStderr();
    PConfig config("KelvaneII");
    EXPECT_EQ(CONFIG_INCOMPLETE, config.Load());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ("Settings file " + path + ": larger than 1 MB, not read.\n", said);
    EXPECT_NE(std::string::npos, LogText().find("larger than 1 MB, not read.")) << LogText();
    EXPECT_EQ(text.size(), TempFolder::Read(path).size()) << "the file is left as it is";
}

// The machine settings belong to the install tree, which the programs never
// write: a damaged line there is said, and the values that still read are used.
TEST_F(ConfigTest, ADamagedMachineLineIsSaidAndTheInstallTreeLeftAlone)
{
    Store();
    const std::string path = m_temp / "game/Common/machine.keys";
    // The value's closing quote is left out, which damages the line, and the line is added at the
    // very end of the file.
    const std::string text = TempFolder::Read(path) + "\"Mode3\"=\"800x600x32\n";
    m_temp.Write("game/Common/machine.keys", text);
    testing::internal::CaptureStderr();
    PConfig config("KelvaneII");
    EXPECT_EQ(CONFIG_SUCCESS, config.Load());
    const std::string said = testing::internal::GetCapturedStderr();
    // The text ends with a line end, so counting them gives the number of the last line without
    // adding one.
    const int last = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ("Settings file " + path + " is damaged at line " + std::to_string(last)
            + "; using the values that still read.\n",
        said);
    // Mode3 was lost with its line, so the list ends after the fixture's two modes, which are
    // enough for the load to succeed.
    EXPECT_EQ(2, config.m_nModeCnt);
    EXPECT_EQ(text, TempFolder::Read(path));
    // Counts everything beside the store itself, so a backup like the one made for the user file
    // would show up here.
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_temp / "game/Common"))
        copies += entry.path().filename() != "machine.keys";
    EXPECT_EQ(0, copies);
}
