#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/PPath.h"

// The player's realism options as Config.ini keeps them: read and written
// by the front end's realism screen, scored by the career, handed to the
// sim as its -r bits.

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
void ResetRealismConfig();

// Config.ini among the player's settings (the sim reads it there). Loading
// leaves everything as it was when the file cannot be opened; the insignia
// goes where the caller says (nowhere for none).
void LoadSimConfig(char* insignia, size_t insigniaSize);
// Where Config.ini lies among the player's settings: its folder and file
// name, as a profile opens it (both the front end and the sim read it).
bool FindSimConfig(PPath& folder, char (&fileName)[FILE_NAME_LENGTH]);
// The file's whole text for an insignia, CR LF line ends, in any locale.
std::string FormatSimConfig(const char* insignia);
// Writes the file; one that cannot be written is left as it was.
void WriteSimConfig(const char* insignia);
// The realism factor, 0..1 (shown as a percentage).
float ComputeRealism();
// The realism bits of the sim's -r switch.
uint32_t GetRealismBits();
