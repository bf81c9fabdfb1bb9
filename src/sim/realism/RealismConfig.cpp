/*
 * Keeps the front end's realism options in memory, moves them to and from Config.ini, and derives
 * the score factor and the bit mask from them. The option table drives all of this: its row index
 * is also the index into g_abRealism, and its keys and bits have to match those CRealismSettings
 * reads from the same file. The vulnerability scale stands apart from the table, with its own key,
 * weight and bit.
 */
#include "sim/realism/RealismConfig.h"

#include "engine/PPath.h"
#include "engine/PUserTree.h"
#include "engine/UFileProfile.h"

#include <charconv>
#include <cstdio>
#include <cstring>

// Rows follow the RealismOption enum. The positive weights add up to 0.65; with 0.34 for
// vulnerability and the 0.01 that ExternalView costs they make 1, so the factor ends at 0 in the
// worst case. Changing one weight shifts that balance.
const RealismOptionRow c_aRealismOptions[REALISM_OPTION_CNT] = {
    { "LimitedAmmo", 0.24f, 0 },
    { "LimitedFuel", 0.03f, 1 },
    { "DudTorpedoes", 0.05f, 2 },
    { "LimitedBattery", 0.1f, 3 },
    { "LimitedVisibility", 0.1f, 4 },
    { "RealReloads", 0.03f, 5 },
    { "RunAground", 0.02f, 7 },
    { "ExternalView", -0.01f, 8 },
    { "RealSailingModel", 0.03f, 9 },
    { "CrewVoicesTranslated", 0.0f, 10 },
    { "LimitedDepth", 0.02f, 11 },
    { "TargetData", 0.03f, 14 },
};

uint8_t g_abRealism[REALISM_OPTION_CNT] = {};
float g_fVulnerabilityScale = 1.0f;

namespace {

const char CONFIG_FILE[] = "Sim/Config.ini";
constexpr float VULNERABILITY_WEIGHT = 0.34f;
const char DEFAULT_INSIGNIA[] = "2Roriz";

void AppendLine(std::string& out, const char* text)
{
    out += text;
    out += "\r\n";
}

} // namespace

void ResetRealismConfig()
{
    std::memset(g_abRealism, 0, sizeof(g_abRealism));
    g_fVulnerabilityScale = 1.0f;
}

bool FindSimConfig(PPath& folder, char (&fileName)[FILE_NAME_LENGTH])
{
    std::string path;
    return PUserTree::GetPath(PUserTree::USER_CONFIG, CONFIG_FILE, path)
        && folder.Set(path.c_str(), fileName);
}

void LoadSimConfig(char* insignia, size_t insigniaSize)
{
    PPath folder;
    char fileName[FILE_NAME_LENGTH];
    if (!FindSimConfig(folder, fileName))
        return;
    UFileProfile config(folder, fileName);
    if (!config.Open())
        return;
    for (int32_t i = 0; i < REALISM_OPTION_CNT; ++i) {
        bool on = false;
        // A missing key reads as off, so loading replaces all the options rather than merging with
        // the old ones.
        config.GetBool("REALISM", c_aRealismOptions[i].key, &on, false);
        g_abRealism[i] = on ? 1 : 0;
    }
    // Read into a local first, so a rejected value leaves the global as it was; a missing key
    // yields the current scale.
    float scale = g_fVulnerabilityScale;
    config.GetFloat("REALISM", "VulnerabilityScale", &scale, g_fVulnerabilityScale);
    // The screen offers 0 to 1; a scale outside it, or not a number, is not ours.
    if (scale >= 0.0f && scale <= 1.0f)
        g_fVulnerabilityScale = scale;
    char text[PROFILE_VALUE_LENGTH];
    config.GetString("CONFIG", "Insignia", text, DEFAULT_INSIGNIA, sizeof(text));
    config.Close();
    // The insignia goes between quotes on the sim's command line.
    if (insignia != nullptr && insigniaSize > 0 && std::strchr(text, '"') == nullptr)
        std::snprintf(insignia, insigniaSize, "%.127s", text);
}

std::string FormatSimConfig(const char* insignia)
{
    std::string out;
    AppendLine(out, std::string(72, ';').c_str());
    AppendLine(out, ";; KV2 Configuration settings");
    AppendLine(out, "");
    AppendLine(out, "");
    AppendLine(out, "[REALISM]");
    char line[256];
    for (int32_t i = 0; i < REALISM_OPTION_CNT; ++i) {
        std::snprintf(
            line, sizeof(line), "%s = %s", c_aRealismOptions[i].key, g_abRealism[i] ? "TRUE" : "FALSE");
        AppendLine(out, line);
    }
    // Neither LoadSimConfig nor ReadRealism reads this key back; both go by the scale below.
    std::snprintf(
        line, sizeof(line), "%s = %s", "Vulnerability", g_fVulnerabilityScale > 0.0f ? "TRUE" : "FALSE");
    AppendLine(out, line);
    // One decimal with a point, whatever the locale says.
    char number[64];
    // to_chars writes no terminator, so one byte is held back for it. A scale of 0.34 is stored as
    // 0.3 and comes back as that.
    const auto result = std::to_chars(
        number, number + sizeof(number) - 1, g_fVulnerabilityScale, std::chars_format::fixed, 1);
    *result.ptr = '\0';
    std::snprintf(line, sizeof(line), "VulnerabilityScale = %s", number);
    AppendLine(out, line);
    AppendLine(out, "");
    AppendLine(out, "");
    AppendLine(out, "[CONFIG]");
    std::snprintf(line, sizeof(line), "Insignia = %.127s", insignia != nullptr ? insignia : DEFAULT_INSIGNIA);
    AppendLine(out, line);
    return out;
}

void WriteSimConfig(const char* insignia)
{
    const std::string text = FormatSimConfig(insignia);
    PUserTree::WriteFile(PUserTree::USER_CONFIG, CONFIG_FILE, text.data(), text.size());
}

float ComputeRealism()
{
    float factor = 1.0f;
    for (int32_t i = 0; i < REALISM_OPTION_CNT; ++i) {
        const float weight = c_aRealismOptions[i].weight;
        // Options with a positive weight cost when off, those with a negative weight when on, and
        // a zero weight never counts. With only LimitedAmmo missing and a scale of 0.5, the factor
        // is 1 - 0.24 - 0.17 = 0.59.
        if (weight > 0.0f && !g_abRealism[i])
            factor = factor - weight;
        else if (weight < 0.0f && g_abRealism[i])
            factor = factor + weight;
    }
    const float missing = 1.0f - g_fVulnerabilityScale;
    const float cost = missing * VULNERABILITY_WEIGHT;
    factor = factor - cost;
    return factor;
}

uint32_t GetRealismBits()
{
    uint32_t bits = 0;
    for (int32_t i = 0; i < REALISM_OPTION_CNT; ++i)
        if (g_abRealism[i])
            bits |= 1u << c_aRealismOptions[i].bit;
    // LimitedAmmo and RunAground with a scale above 0 give 0x01 + 0x80 + 0x40 = 0xC1.
    if (g_fVulnerabilityScale > 0.0f)
        bits |= 1u << REALISM_VULNERABILITY_BIT;
    return bits;
}
