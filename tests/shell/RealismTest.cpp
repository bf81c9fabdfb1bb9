#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "shell/CRealism.h"
#include "support/TempFolder.h"

namespace {

// Sets the options: bit i of mask for option i.
void SetOptions(uint32_t mask, float scale)
{
    for (int32_t i = 0; i < REALISM_OPTION_CNT; ++i)
        g_abRealism[i] = (mask >> i) & 1u;
    g_fVulnerabilityScale = scale;
}

constexpr uint32_t ALL = 0x0FFF;
constexpr uint32_t bit(RealismOption option)
{
    return 1u << option;
}

class RealismFile : public ::testing::Test
{
protected:
    void SetUp() override { ResetRealismConfig(); }
    void TearDown() override { ResetRealismConfig(); }
    std::string ConfigPath() const { return m_user / "config/kelvane/Sim/Config.ini"; }

    TempFolder m_user;
    ScopedEnv m_config { "XDG_CONFIG_HOME", (m_user / "config").c_str() };
};

} // namespace

// The factor shown in percent, truncated, and the realism bits.
TEST(Realism, FactorAndBits)
{
    struct Case
    {
        const char* what;
        uint32_t options;
        float scale;
        int percent;
        uint32_t bits;
    };
    const uint32_t easy = bit(REALISM_LIMITED_AMMO) | bit(REALISM_LIMITED_FUEL) | bit(REALISM_REAL_RELOADS)
        | bit(REALISM_RUN_AGROUND) | bit(REALISM_EXTERNAL_VIEW) | bit(REALISM_CREW_VOICES_TRANSLATED)
        | bit(REALISM_LIMITED_DEPTH);
    const uint32_t medium = easy | bit(REALISM_LIMITED_BATTERY) | bit(REALISM_LIMITED_VISIBILITY)
        | bit(REALISM_REAL_SAILING_MODEL);
    const Case cases[] = {
        { "cadet preset", easy, 0.2f, 40, 0x0DE3 },
        { "watch officer preset", medium, 0.5f, 74, 0x0FFB },
        { "full preset", ALL & ~bit(REALISM_EXTERNAL_VIEW), 1.0f, 100, 0x4EFF },
        { "all off", 0, 1.0f, 34, 0x0040 },
        { "all on", ALL, 1.0f, 99, 0x4FFF },
        { "ammo and target data", bit(REALISM_LIMITED_AMMO) | bit(REALISM_TARGET_DATA), 1.0f, 62, 0x4041 },
        // Just below 0 in float arithmetic, shown as 0.
        { "all off, no damage", 0, 0.0f, 0, 0x0000 },
    };
    for (const Case& c : cases) {
        SetOptions(c.options, c.scale);
        const int percent = static_cast<int>(ComputeRealism() * 100.0f);
        EXPECT_EQ(percent < 0 ? 0 : percent, c.percent) << c.what;
        EXPECT_EQ(GetRealismBits(), c.bits) << c.what;
    }
    ResetRealismConfig();
}

// The factor text uses the layout's format only when it converts exactly one
// integer.
TEST(Realism, FactorFormat)
{
    struct Case
    {
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        { "Realism %d %%", "Realism 74 %" },
        { "%3d", " 74" },
        { "%s", "74" },
        { "%d of %d", "74" },
        { "none", "74" },
        { nullptr, "74" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRealism::FormatFactor(c.format, 0.745f), c.text) << (c.format ? c.format : "(null)");
}

// Config.ini is written byte for byte as the sim expects, with CR LF and a
// point for the decimal whatever the locale, and reads back the same.
TEST_F(RealismFile, WrittenByteExactAndReadBack)
{
    SetOptions(bit(REALISM_LIMITED_AMMO) | bit(REALISM_TARGET_DATA), 0.5f);
    const std::string expected = std::string(72, ';')
        + "\r\n"
          ";; KV2 Configuration settings\r\n\r\n\r\n[REALISM]\r\n"
          "LimitedAmmo = TRUE\r\nLimitedFuel = FALSE\r\nDudTorpedoes = FALSE\r\nLimitedBattery = FALSE\r\n"
          "LimitedVisibility = FALSE\r\nRealReloads = FALSE\r\nRunAground = FALSE\r\nExternalView = FALSE\r\n"
          "RealSailingModel = FALSE\r\nCrewVoicesTranslated = FALSE\r\nLimitedDepth = FALSE\r\n"
          "TargetData = TRUE\r\nVulnerability = TRUE\r\nVulnerabilityScale = 0.5\r\n\r\n\r\n[CONFIG]\r\n"
          "Insignia = U-552\r\n";
    EXPECT_EQ(FormatSimConfig("U-552"), expected);
    // A locale with a decimal comma changes nothing, where the system has one.
    for (const char* name : { "de_DE.UTF-8", "de_DE", "de_DE.ISO-8859-1" }) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            EXPECT_EQ(FormatSimConfig("U-552"), expected) << name;
            break;
        }
    }
    std::setlocale(LC_NUMERIC, "C");

    SaveSimConfig();
    EXPECT_EQ(TempFolder::Read(ConfigPath()).substr(0, 74), std::string(72, ';') + "\r\n");
    ResetRealismConfig();
    char insignia[128] = "2Roriz";
    LoadSimConfig(insignia, sizeof(insignia));
    EXPECT_EQ(GetRealismBits(), 0x4041u);
    EXPECT_FLOAT_EQ(g_fVulnerabilityScale, 0.5f);

    SetOptions(0, 0.0f);
    const std::string none = FormatSimConfig("2Roriz");
    EXPECT_NE(none.find("Vulnerability = FALSE\r\nVulnerabilityScale = 0.0\r\n"), std::string::npos);
}

// A file without [REALISM] switches every option off and keeps the scale; a
// missing file changes nothing; a name with a quote is not taken.
TEST_F(RealismFile, ReadingPartsAndFaults)
{
    char insignia[128] = "2Roriz";
    SetOptions(ALL, 0.7f);
    LoadSimConfig(insignia, sizeof(insignia));
    EXPECT_EQ(g_abRealism[0], 1) << "no file: nothing changes";

    m_user.Write("config/kelvane/Sim/Config.ini", "[CONFIG]\r\nInsignia = U-96\r\n");
    LoadSimConfig(insignia, sizeof(insignia));
    for (int32_t i = 0; i < REALISM_OPTION_CNT; ++i)
        EXPECT_EQ(g_abRealism[i], 0) << i;
    EXPECT_FLOAT_EQ(g_fVulnerabilityScale, 0.7f);
    EXPECT_STREQ(insignia, "U-96");

    m_user.Write("config/kelvane/Sim/Config.ini",
        "[REALISM]\nVulnerabilityScale = 7.5\nLimitedFuel=TRUE\n[CONFIG]\nInsignia = U-\"96\n");
    LoadSimConfig(insignia, sizeof(insignia));
    EXPECT_EQ(g_abRealism[REALISM_LIMITED_FUEL], 1);
    EXPECT_FLOAT_EQ(g_fVulnerabilityScale, 0.7f) << "a scale beyond 1 is not taken";
    EXPECT_STREQ(insignia, "U-96");
}
