#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/CKVWind.h"

// The twelve realism options of the front end, in the order of the file, the
// screen's check controls and the factor.
constexpr int32_t REALISM_OPTION_CNT = 12;
enum RealismOption : int32_t {
    REALISM_LIMITED_AMMO,
    REALISM_LIMITED_FUEL,
    REALISM_DUD_TORPEDOES,
    REALISM_LIMITED_BATTERY,
    REALISM_LIMITED_VISIBILITY,
    REALISM_REAL_RELOADS,
    REALISM_RUN_AGROUND,
    REALISM_EXTERNAL_VIEW,
    REALISM_REAL_SAILING_MODEL,
    REALISM_CREW_VOICES_TRANSLATED,
    REALISM_LIMITED_DEPTH,
    REALISM_TARGET_DATA,
};
// The bit the scale sets in the realism bits when it is above 0.
constexpr uint32_t REALISM_VULNERABILITY_BIT = 6;

struct RealismOptionRow
{
    const char* key;
    float weight;
    uint32_t bit;
};
extern const RealismOptionRow c_aRealismOptions[REALISM_OPTION_CNT];

// The settings of this run of the front end: all off and the full scale
// until Config.ini is read.
extern uint8_t g_abRealism[REALISM_OPTION_CNT];
extern float g_fVulnerabilityScale;
void ResetShellRealism();

// Config.ini among the player's settings (the sim reads it there). Loading
// leaves everything as it was when the file cannot be opened; the insignia
// goes to the running front end's application.
void LoadSimConfig();
void LoadSimConfig(char* insignia, size_t insigniaSize);
void SaveSimConfig();
// The file's whole text for an insignia, CR LF line ends, in any locale.
std::string FormatSimConfig(const char* insignia);
// The realism factor, 0..1 (shown as a percentage).
float ComputeRealism();
// The realism bits of the sim's -r switch.
uint32_t GetRealismBits();
// Hands the bits and the scale to the campaign's missions.
void SetCampaignRealism();

// The realism screen: the options, the scale, three presets and the factor.
class CRealism : public CKVWind
{
public:
    CRealism(const char* dsfName, bool campaignMode);

    void DoReadScript(UNumberedProfile& profile) override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;

    // Puts the settings into the controls and the factor text.
    void ShowSettings();
    void ShowFactor();
    // The factor text from the layout's string 0 ("%d" when it is not a
    // format for one integer).
    static std::string FormatFactor(const char* format, float factor);

    bool m_bCampaignMode;
};
