#include "world/SEnviroMgr.h"

#include <cmath>

SEnviroMgr* g_pEnviroMgr = nullptr;

SEnviroMgr::SEnviroMgr()
{
    // 1940-03-01 12:00:00 at 125 degrees west until a scenario says otherwise.
    m_dateCurrent.Set(19400301, 1200);
    m_dateCurrent.SetTimeZone(m_fRefLongitude);
}

void SEnviroMgr::GetTimeOfDay(int& h, int& m, int& s) const
{
    const float t = m_fTimeOfDay;
    h = (int)std::floor(t / 3600.0f);
    m = (int)std::floor((t - 3600.0f * h) / 60.0f);
    s = (int)std::floor(t - 3600.0f * h - 60.0f * m);
}

SEnviroMgr::~SEnviroMgr()
{
    if (g_pEnviroMgr == this)
        g_pEnviroMgr = nullptr;
}

bool SEnviroMgr::ReadScenario()
{
    return true;
}

int SEnviroMgr::Load(PFile*)
{
    return 0;
}

int SEnviroMgr::Save(PFile*)
{
    return 0;
}

void SEnviroMgr::Update(float dt)
{
    m_fTimeOfDay += dt;
    while (m_fTimeOfDay >= 86400.0f)
        m_fTimeOfDay -= 86400.0f;
}

void SEnviroMgr::UpdateWeather(float) { }

void SEnviroMgr::OnOriginMoved() { }

float SEnviroMgr::GetElevation(double, double, RVector3* normal)
{
    if (normal)
        normal->Set(0.0f, 1.0f, 0.0f);
    return m_fDefaultElevation;
}

void SEnviroMgr::GetWeatherAt(double, double, SWeatherInfo* out)
{
    if (out)
        *out = m_weather;
}

float SEnviroMgr::GetWaveHeightAt(float, float)
{
    return 0.0f;
}
