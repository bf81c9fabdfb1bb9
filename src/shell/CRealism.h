#pragma once

#include <cstdint>
#include <string>

#include "shell/CKVWind.h"
#include "sim/realism/RealismConfig.h"

// The front end's side of Config.ini: the insignia is the running
// application's.
void LoadSimConfig();
void SaveSimConfig();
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
