#pragma once

#include "net/CNetQueuedMessage.h"

#include <cstdint>
#include <string>

class FieldStream;

// The game settings the host's lobby chose, copied to every player.
struct CMultiSettings
{
    // The realism switches, by index (limited ammunition ... target data).
    uint8_t m_abRealism[11] = { 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 1 };
    std::string m_sScenario;
    int32_t m_nWeather = 0;
    std::string m_sWeatherName;
    // Hours times 100 plus minutes.
    int32_t m_nTimeOfDay = 0;
};

// One scenario unit a player may take.
struct CMultiUnit
{
    std::string m_sUnitName;
    std::string m_sSideName;
    std::string m_sClass;
    DPNID m_dpnidOwner = 0;
    bool m_bPlayable = false;
    int32_t m_nGroup = 0;
    int32_t m_nSection = 0;
    int32_t m_nPlayerSide = 0;
};

// The settings' wire form: 11 bytes, scenario name, weather number, weather
// name, time of day.
void WriteSettings(FieldStream& out, const CMultiSettings& settings);
// False when the record is short or a switch is not 0 or 1; the record is
// then left as it was.
bool ReadSettings(FieldStream& in, CMultiSettings* settings);
