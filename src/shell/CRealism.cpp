/*
 * Lets the player edit the realism options and the vulnerability scale, which live in globals
 * shared with the simulation settings. Opening the screen loads the configuration into those
 * globals and copies them to the controls; each later change goes straight back into the globals
 * and redraws the factor text. Accept then decides where the values end up: in the configuration
 * file, or in the application and the open career when the screen starts a campaign.
 */
#include "shell/CRealism.h"

#include "campaign/CCamDB.h"

#include "engine/PLog.h"
#include "shell/EEditorDD.h"
#include "ui/IControl.h"
#include "ui/ITxtOvly.h"

#include <cstdio>
#include <cstring>

namespace {

// Controls of the realism screen.
constexpr int32_t ID_FIRST_OPTION = 9501;
constexpr int32_t ID_BACK = 9514;
constexpr int32_t ID_ACCEPT = 9515;
constexpr int32_t ID_SCALE = 9516; // the scale control and the factor text
constexpr int32_t ID_CAMPAIGN_HIDDEN = 9517;
constexpr int32_t ID_PRESET_EASY = 9518;
constexpr int32_t ID_PRESET_MEDIUM = 9519;
constexpr int32_t ID_PRESET_FULL = 9520;

// The presets: the options they switch on (bit i for option i) and the scale.
struct Preset
{
    int32_t control;
    uint16_t on;
    float scale;
};
constexpr uint16_t Bit(RealismOption option)
{
    return static_cast<uint16_t>(1u << option);
}
// An option missing from a preset's mask is switched off when the preset is chosen, not left as it
// was. The last mask sets the twelve low bits and then clears the external view.
const Preset c_aPresets[] = {
    { ID_PRESET_EASY,
        Bit(REALISM_LIMITED_AMMO) | Bit(REALISM_LIMITED_FUEL) | Bit(REALISM_REAL_RELOADS)
            | Bit(REALISM_RUN_AGROUND) | Bit(REALISM_EXTERNAL_VIEW) | Bit(REALISM_CREW_VOICES_TRANSLATED)
            | Bit(REALISM_LIMITED_DEPTH),
        0.2f },
    { ID_PRESET_MEDIUM,
        Bit(REALISM_LIMITED_AMMO) | Bit(REALISM_LIMITED_FUEL) | Bit(REALISM_LIMITED_BATTERY)
            | Bit(REALISM_LIMITED_VISIBILITY) | Bit(REALISM_REAL_RELOADS) | Bit(REALISM_RUN_AGROUND)
            | Bit(REALISM_EXTERNAL_VIEW) | Bit(REALISM_REAL_SAILING_MODEL)
            | Bit(REALISM_CREW_VOICES_TRANSLATED) | Bit(REALISM_LIMITED_DEPTH),
        0.5f },
    { ID_PRESET_FULL, static_cast<uint16_t>(0x0FFF & ~Bit(REALISM_EXTERNAL_VIEW)), 1.0f },
};

// Whether a format converts exactly one integer (a "%d" or "%i" with flags
// and a width), so that it can be given the factor and nothing else.
bool IsOneIntegerFormat(const char* format)
{
    // "Realism %3d%%" passes: "%3d" counts as one conversion and "%%" as none. A precision or
    // length modifier, as in "%.2d" or "%ld", is refused.
    int conversions = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '0' || *p == '#')
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        // A lone '%' at the end of the text also leaves here, because p then stands on the
        // terminator; the loop's next step would otherwise run past it.
        if (*p != 'd' && *p != 'i')
            return false;
        ++conversions;
    }
    return conversions == 1;
}

} // namespace

// ---- the file

void LoadSimConfig()
{
    EEditorDD* app = GetShellApp();
    if (app != nullptr)
        LoadSimConfig(app->m_sInsignia, sizeof(app->m_sInsignia));
    else
        LoadSimConfig(nullptr, 0);
}

void SaveSimConfig()
{
    EEditorDD* app = GetShellApp();
    WriteSimConfig(app != nullptr ? app->m_sInsignia : nullptr);
}

// ---- the career

void SetCampaignRealism()
{
    if (EEditorDD* app = GetShellApp()) {
        app->m_nCampaignRealismBits = GetRealismBits();
        app->m_fCampaignVulnerability = g_fVulnerabilityScale;
    }
    // The career keeps its realism in its file.
    if (g_pCamDB != nullptr && g_pCamDB->IsOpen()) {
        // Both values must be in the career before SaveCareer, which is called once for the pair.
        g_pCamDB->m_uRealismBits = GetRealismBits();
        g_pCamDB->m_fVulnerability = g_fVulnerabilityScale;
        g_pCamDB->SaveCareer();
    }
}

// ---- the screen

CRealism::CRealism(const char* dsfName, bool campaignMode)
    : CKVWind(dsfName)
    , m_bCampaignMode(campaignMode)
{
}

// The factor is shown as a whole percentage with the fraction dropped, so 0.756 gives 75, and a
// negative factor gives 0. The format comes from the layout and is handed to snprintf at run time,
// hence the check before it is used; a null format also falls back to "%d".
std::string CRealism::FormatFactor(const char* format, float factor)
{
    const int percent = static_cast<int>(factor * 100.0f);
    const char* used = format != nullptr && IsOneIntegerFormat(format) ? format : "%d";
    char text[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof(text), used, percent < 0 ? 0 : percent);
#pragma GCC diagnostic pop
    return text;
}

void CRealism::ShowFactor()
{
    const std::string text = FormatFactor(m_Strings.GetString(0), ComputeRealism());
    if (auto* overlay = dynamic_cast<ITxtOvly*>(FindOverlay(ID_SCALE)))
        overlay->SetText(text.c_str());
}

void CRealism::ShowSettings()
{
    for (int32_t i = 0; i < REALISM_OPTION_CNT; ++i)
        SetControlState(ID_FIRST_OPTION + i, g_abRealism[i] ? 1 : 0);
    // The control counts in tenths: a scale of 0.5 becomes state 5. DoControlActuate does the
    // reverse.
    SetControlState(ID_SCALE, static_cast<int32_t>(g_fVulnerabilityScale * 10.0f));
    ShowFactor();
}

void CRealism::DoReadScript(UNumberedProfile& profile)
{
    CKVWind::DoReadScript(profile);
    if (m_bCampaignMode) {
        ShowControl(ID_BACK, false);
        if (IOverlay* overlay = FindOverlay(ID_CAMPAIGN_HIDDEN))
            overlay->Show(false);
    }
    // Both modes start from the configuration. It has to be loaded before ShowSettings, which
    // reads nothing but the globals.
    LoadSimConfig();
    ShowSettings();
}

void CRealism::DoControlActuate(int32_t controlId)
{
    // Option controls have consecutive ids in the order of the option array, so 9504 is option 3.
    // Adding an option extends this range towards the ids handled below.
    if (controlId >= ID_FIRST_OPTION && controlId < ID_FIRST_OPTION + REALISM_OPTION_CNT) {
        IControl* control = FindControl(controlId);
        if (control == nullptr)
            FatalError(-1, "pControl == 0", __LINE__, "Sources/CRealism", __TIMESTAMP__);
        g_abRealism[controlId - ID_FIRST_OPTION] = control->GetState() != 0 ? 1 : 0;
        ShowFactor();
        return;
    }
    switch (controlId) {
    case ID_SCALE: {
        IControl* control = FindControl(controlId);
        if (control == nullptr)
            FatalError(-1, "pControl == 0", __LINE__, "Sources/CRealism", __TIMESTAMP__);
        const int32_t state = control->GetState();
        // The state is held to 0..10 before scaling: 7 gives 0.7 and 12 gives 1.0.
        g_fVulnerabilityScale = static_cast<float>(state < 0 ? 0 : (state > 10 ? 10 : state)) * 0.1f;
        ShowFactor();
        return;
    }
    case ID_PRESET_EASY:
    case ID_PRESET_MEDIUM:
    case ID_PRESET_FULL:
        for (const Preset& preset : c_aPresets) {
            if (preset.control != controlId)
                continue;
            // Bit i of the mask becomes option i, as 0 or 1.
            for (int32_t i = 0; i < REALISM_OPTION_CNT; ++i)
                g_abRealism[i] = (preset.on >> i) & 1u;
            g_fVulnerabilityScale = preset.scale;
        }
        // A preset changes many values at once, so every control is refreshed here; a single
        // option or the scale needs just the factor text.
        ShowSettings();
        return;
    case ID_ACCEPT:
        // In a campaign the settings go to the career and the configuration file is not written.
        if (m_bCampaignMode) {
            SetCampaignRealism();
            PostAction("CampaignStart", this);
        } else {
            PostAction("Configuration", this);
            SaveSimConfig();
        }
        return;
    case ID_BACK:
        // Leaves without calling SaveSimConfig, so the file keeps its earlier settings.
        PostAction("Configuration", this);
        return;
    case 9513:
    case ID_CAMPAIGN_HIDDEN:
        // Pictures that only look like controls.
        return;
    default:
        CKVWind::DoControlActuate(controlId);
        return;
    }
}

void CRealism::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    // Answers to a dialog end here with a log line; other messages go on to the base window.
    if (id == SHELL_MSG_ANSWER_YES) {
        LogPrintf("CRealism: Error dialog ok!\n");
        return;
    }
    if (id == SHELL_MSG_ANSWER_NO) {
        LogPrintf("CRealism: Error dialog cancel!\n");
        return;
    }
    CKVWind::DoMessage(source, id, param, extra);
}
