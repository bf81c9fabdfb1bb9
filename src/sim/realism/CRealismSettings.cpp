#include "sim/realism/CRealismSettings.h"

#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "sim/realism/RealismConfig.h"

#include <string>

CRealismSettings g_realism;

namespace {

// The [REALISM] keys in bit order; bit 6 has no key of its own, it follows
// the vulnerability scale.
const char* const c_aRealismKeys[16] = {
    "LimitedAmmo",
    "LimitedFuel",
    "DudTorpedoes",
    "LimitedBattery",
    "LimitedVisibility",
    "RealReloads",
    nullptr,
    "RunAground",
    "ExternalView",
    "RealSailingModel",
    "CrewVoicesTranslated",
    "LimitedDepth",
    "RadarDisabled",
    "HFDFDisabled",
    "TargetData",
    "FloodingCanWorsen",
};

} // namespace

void CRealismSettings::Reset()
{
    m_nBits = ALL_SWITCHES;
    m_fVulnerabilityScale = 1.0f;
}

void CRealismSettings::Set(uint32_t bits, float scale)
{
    m_nBits = bits & ALL_SWITCHES;
    m_fVulnerabilityScale = scale;
}

void CRealismSettings::SetFlag(uint32_t mask, bool on)
{
    if (on)
        m_nBits |= mask;
    else
        m_nBits &= ~mask;
    m_nBits &= ALL_SWITCHES;
}

void CRealismSettings::ReadRealism()
{
    // The front end writes Config.ini among the player's settings.
    PPath folder;
    char fileName[FILE_NAME_LENGTH];
    if (!FindSimConfig(folder, fileName))
        return;
    UFileProfile config(folder, fileName);
    if (!config.Open())
        return;
    m_nBits = 0;
    for (uint32_t bit = 0; bit < 16; ++bit) {
        if (c_aRealismKeys[bit] == nullptr)
            continue;
        bool on = false;
        config.GetBool("REALISM", c_aRealismKeys[bit], &on, false);
        if (on)
            m_nBits |= 1u << bit;
        // The scale is read after the reloads switch; a scale above nothing
        // is what switches vulnerability on.
        if ((1u << bit) == REAL_RELOADS) {
            config.GetFloat("REALISM", "VulnerabilityScale", &m_fVulnerabilityScale, m_fVulnerabilityScale);
            if (m_fVulnerabilityScale > 0.0f)
                m_nBits |= VULNERABILITY;
        }
    }
    config.Close();
}
