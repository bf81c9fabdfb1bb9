// State blocks of the simulated objects: 44 bytes for the base, 143 for a
// rigid body, big-endian.

#include "world/SObject.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "world/SWorld.h"

#include <cmath>

namespace {

const float c_fHeldScale = 6.283185f;

// Held angles travel as signed 16-bit fractions of a turn.
int16_t PackAngle(float a)
{
    const float v = a / c_fHeldScale * 32767.0f;
    if (!(v > -32768.0f && v < 32768.0f))
        return 0;
    return (int16_t)(int32_t)v;
}

float UnpackAngle(int16_t v)
{
    // The step read back can land a hair inside the saved one, which the
    // truncating pack would then lose: moved out by at most a few float
    // steps, the angle saves again as the same word.
    float a = (float)v / 32767.0f * c_fHeldScale;
    const float away = v < 0 ? -HUGE_VALF : HUGE_VALF;
    for (int i = 0; i < 8 && PackAngle(a) != v; ++i)
        a = std::nextafter(a, away);
    return a;
}

// Values read from a saved game must not poison the simulation.
float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace

int WriteVector(PFile* file, const RVector3& v)
{
    int n = WriteBigEndian32(file, &v.x);
    n += WriteBigEndian32(file, &v.y);
    n += WriteBigEndian32(file, &v.z);
    return n;
}

int ReadVector(PFile* file, RVector3& v)
{
    int n = ReadBigEndian(file, &v.x);
    n += ReadBigEndian(file, &v.y);
    n += ReadBigEndian(file, &v.z);
    v.Set(Finite(v.x), Finite(v.y), Finite(v.z));
    return n;
}

int SObjectBase::Store(PFile* file)
{
    UpdateLocal();
    int n = WriteVector(file, m_vLocalPos);
    n += WriteVector(file, m_vVelocity);
    n += WriteBigEndian32(file, &m_fMass);
    n += WriteBigEndian32(file, &m_fRadius);
    // Whether the render object still has to follow the body is the frame's
    // business, asked again for every body a game loads: it is not saved,
    // so a body that was never drawn saves the same before and after.
    n += WriteBigEndian32(file, m_uFlags & ~(uint32_t)OBJ_FLAG_RENDER_MOVED);
    n += WriteBigEndian32(file, &m_fMaxStep);
    return WriteStateSize(file, n);
}

int SObjectBase::Load(PFile* file)
{
    RVector3 v;
    int n = ReadVector(file, v);
    SetLocalPosition(v);
    n += ReadVector(file, v);
    SetVelocity(v);
    n += ReadBigEndian(file, &m_fMass);
    // An infinite mass is a fixed object and stays; a mass that is not a
    // number would spread into every force and impulse.
    if (std::isnan(m_fMass))
        m_fMass = 1.0f;
    n += ReadBigEndian(file, &m_fRadius);
    m_fRadius = Finite(m_fRadius);
    m_fRadiusSq = m_fRadius * m_fRadius;
    // Whether a body turns (has an orientation) is its class's, not the
    // file's: a plain body read as oriented would be taken for a rigid body.
    const uint32_t oriented = m_uFlags & OBJ_FLAG_ORIENTED;
    n += ReadBigEndian(file, &m_uFlags);
    m_uFlags = (m_uFlags & ~(uint32_t)OBJ_FLAG_ORIENTED) | oriented;
    n += ReadBigEndian(file, &m_fMaxStep);
    m_fMaxStep = Finite(m_fMaxStep);
    m_dLastUpdate = g_pWorld ? g_pWorld->GetTime() : 0.0;
    ComputeUpdateIntervals();
    UpdateGroundInfo();
    return STATE_READ_SIZE(file, n);
}

int SObject::Store(PFile* file)
{
    int n = SObjectBase::Store(file);
    n += WriteVector(file, m_vAngles);
    n += WriteVector(file, m_vAngularVelocity);
    n += WriteStateByte(file, m_pNetRecord ? 1 : 0);
    n += WriteBigEndian32(file, &m_fHeldDepth);
    const int16_t held[3] = { PackAngle(m_fHeldHeading), PackAngle(m_fHeldPitch), PackAngle(m_fHeldRoll) };
    for (const int16_t& h : held)
        n += WriteBigEndian16(file, &h);
    for (const float& b : m_aBounds)
        n += WriteBigEndian32(file, &b);
    n += WriteBigEndian32(file, &m_fMinSubmergedDepth);
    n += WriteStateBytes(file, m_szName, (int)sizeof(m_szName));
    return WriteStateSize(file, n);
}

int SObject::Load(PFile* file)
{
    int n = SObjectBase::Load(file);
    n += ReadVector(file, m_vAngles);
    n += ReadVector(file, m_vAngularVelocity);
    m_bPositionDirty = true;
    m_bOrientationDirty = true;
    uint8_t record = 0;
    n += ReadStateByte(file, &record);
    DeleteNetRecord();
    if (record)
        CreateNetRecord();
    m_mLocalOrientation.SetEulerAngles(m_vAngles);
    n += ReadBigEndian(file, &m_fHeldDepth);
    m_fHeldDepth = Finite(m_fHeldDepth);
    int16_t held[3] = { 0, 0, 0 };
    for (int16_t& h : held)
        n += ReadBigEndian16(file, &h);
    m_fHeldHeading = UnpackAngle(held[0]);
    m_fHeldPitch = UnpackAngle(held[1]);
    m_fHeldRoll = UnpackAngle(held[2]);
    for (float& b : m_aBounds) {
        n += ReadBigEndian(file, &b);
        b = Finite(b);
    }
    n += ReadBigEndian(file, &m_fMinSubmergedDepth);
    m_fMinSubmergedDepth = Finite(m_fMinSubmergedDepth);
    n += ReadStateBytes(file, m_szName, (int)sizeof(m_szName));
    // A saved name need not be terminated within its 32 bytes.
    m_szName[sizeof(m_szName) - 1] = 0;
    return STATE_READ_SIZE(file, n);
}
