#pragma once

#include <cstdint>

// How realistic the player asked the mission to be: sixteen switches and the
// scale of the damage the boat takes. The front end hands them over on the
// command line (-r, -v) or in Config.ini; the boat control, the stations, the
// charts, the world and the message log read them for the whole run.
class CRealismSettings
{
public:
    enum : uint32_t {
        LIMITED_AMMO = 0x0001,
        LIMITED_FUEL = 0x0002,
        DUD_TORPEDOES = 0x0004,
        LIMITED_BATTERY = 0x0008,
        LIMITED_VISIBILITY = 0x0010,
        REAL_RELOADS = 0x0020,
        VULNERABILITY = 0x0040,
        RUN_AGROUND = 0x0080,
        EXTERNAL_VIEW = 0x0100,
        REAL_SAILING_MODEL = 0x0200,
        CREW_VOICES_TRANSLATED = 0x0400,
        LIMITED_DEPTH = 0x0800,
        RADAR_DISABLED = 0x1000,
        HFDF_DISABLED = 0x2000,
        TARGET_DATA = 0x4000,
        FLOODING_CAN_WORSEN = 0x8000,
        ALL_SWITCHES = 0xFFFF,
    };

    CRealismSettings() { Reset(); }

    // Every switch on and the full damage scale: what stands when neither the
    // command line nor a readable Config.ini says otherwise.
    void Reset();
    // From the command line. Only the sixteen switch bits are kept.
    void Set(uint32_t bits, float scale);
    // From the Config.ini the front end writes into the player's settings
    // folder; nothing changes when it cannot be opened.
    void ReadRealism();
    void SetFlag(uint32_t mask, bool on);
    bool IsSet(uint32_t mask) const { return (m_nBits & mask) != 0; }

    uint32_t m_nBits;
    float m_fVulnerabilityScale;
};

extern CRealismSettings g_realism;
