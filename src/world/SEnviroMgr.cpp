#include "world/SEnviroMgr.h"

SEnviroMgr* g_pEnviroMgr = nullptr;

SEnviroMgr::SEnviroMgr() = default;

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
