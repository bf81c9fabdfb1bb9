#pragma once

#include "engine/RVector3.h"
#include "world/SDateTime.h"

#include <cstdint>

class PFile;
class SObject;

// The weather at a point of the sea.
struct SWeatherInfo
{
    int32_t nSeaState = 1;
    int32_t nPrecipitation = 0;
    float fTemperature = 20.0f;
    float fWindSpeed = 0.0f;
};

// The simulation side of the environment: date and time, sun and moon,
// terrain elevation, weather and waves.
class SEnviroMgr
{
public:
    SEnviroMgr();
    virtual ~SEnviroMgr();
    SEnviroMgr(const SEnviroMgr&) = delete;
    SEnviroMgr& operator=(const SEnviroMgr&) = delete;

    virtual bool ReadScenario();
    virtual int Load(PFile* file);
    virtual int Save(PFile* file);

    // Advances the clock by dt simulated seconds.
    void Update(float dt);
    // Moves the weather on by dt seconds.
    void UpdateWeather(float dt);
    void OnOriginMoved();
    // Ground or sea-floor elevation (negative: water depth) and the surface
    // normal at a point, degrees.
    float GetElevation(double lon, double lat, RVector3* normal);
    void GetWeatherAt(double lon, double lat, SWeatherInfo* out);
    // Height of the sea surface at a local point; the wave model answers it,
    // a calm sea is at 0.
    virtual float GetWaveHeightAt(float x, float z);

    // The clock's hours, minutes and seconds of the time of day.
    void GetTimeOfDay(int& h, int& m, int& s) const;

    float m_fTimeOfDay = 43200.0f;
    SDateTime m_dateCurrent;
    // The place the sky is kept up to date for, radians.
    float m_fRefLongitude = -2.1816618f;
    float m_fRefLatitude = 0.6981318f;
    // Elevation answered where no terrain is loaded: deep water.
    float m_fDefaultElevation = -5000.0f;
    SWeatherInfo m_weather;
};

extern SEnviroMgr* g_pEnviroMgr;
