#include "world/SGeoPosition.h"

#include "engine/RVector3.h"
#include "world/SWorld.h"

// The conversions follow the world's current origin; without a world the
// local frame is undefined and everything reads 0.

double SGeoPosition::LongitudeToX(double lon)
{
    return lon * g_pWorld->m_dMetresPerDegLon - g_pWorld->m_dOriginX;
}

double SGeoPosition::LatitudeToZ(double lat)
{
    return lat * g_pWorld->m_dMetresPerDegLat - g_pWorld->m_dOriginZ;
}

double SGeoPosition::XToLongitude(double x)
{
    return (x + g_pWorld->m_dOriginX) / g_pWorld->m_dMetresPerDegLon;
}

double SGeoPosition::ZToLatitude(double z)
{
    const double l = (z + g_pWorld->m_dOriginZ) / g_pWorld->m_dMetresPerDegLat;
    if (l > 90.0)
        return 180.0 - l;
    if (l < -90.0)
        return -180.0 - l;
    return l;
}

SGeoPosition::SGeoPosition()
{
    Reset();
}

SGeoPosition::SGeoPosition(double lon, double lat, double height)
    : m_dHeight(height)
{
    if (g_pWorld) {
        m_dLongitude = lon;
        m_dLatitude = lat;
        m_dX = LongitudeToX(lon);
        m_dZ = LatitudeToZ(lat);
    }
}

void SGeoPosition::Reset()
{
    m_dX = m_dHeight = m_dZ = 0.0;
    m_dLongitude = m_dLatitude = 0.0;
    if (g_pWorld)
        UpdateGeo();
}

void SGeoPosition::Set(double lon, double lat, double height)
{
    SetLatitude(lat);
    SetLongitude(lon);
    SetHeight(height);
}

void SGeoPosition::SetLatitude(double lat)
{
    m_dLatitude = lat;
    m_dZ = g_pWorld ? LatitudeToZ(lat) : 0.0;
}

void SGeoPosition::SetLongitude(double lon)
{
    m_dLongitude = lon;
    m_dX = g_pWorld ? LongitudeToX(lon) : 0.0;
}

void SGeoPosition::GetLocal(RVector3& out) const
{
    out.Set((float)m_dX, (float)m_dHeight, (float)m_dZ);
}

void SGeoPosition::SetLocal(float x, float height, float z)
{
    m_dX = x;
    m_dHeight = height;
    m_dZ = z;
    UpdateGeo();
}

void SGeoPosition::AddLocal(float dx, float dy, float dz)
{
    m_dX += dx;
    m_dHeight += dy;
    m_dZ += dz;
    UpdateGeo();
}

void SGeoPosition::UpdateGeo()
{
    if (!g_pWorld)
        return;
    m_dLongitude = XToLongitude(m_dX);
    m_dLatitude = ZToLatitude(m_dZ);
}

void SGeoPosition::UpdateLocal()
{
    if (!g_pWorld)
        return;
    m_dX = LongitudeToX(m_dLongitude);
    m_dZ = LatitudeToZ(m_dLatitude);
}
