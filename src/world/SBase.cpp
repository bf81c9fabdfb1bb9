#include "world/SBase.h"

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/RBoundingBox.h"
#include "engine/RMatrix4.h"
#include "engine/RVector3.h"
#include "engine/UStateStream.h"
#include "scene/RObject.h"
#include "world/SObjectBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

SBase::SBase() = default;

SBase::~SBase()
{
    delete m_pObject;
    delete[] m_pGeoBounds;
    delete[] m_pBuildingCapacity;
    delete[] m_pBuildingDamage;
}

int SBase::LoadModel()
{
    return 0;
}

void SBase::ReleaseModel() { }

bool SBase::CheckHit(SObjectBase*, uint32_t*, int16_t*)
{
    return false;
}

void SBase::CheckDockCollision(SUnit*) { }

int SBase::Store(PFile* file)
{
    int n = WriteStateChars(file, m_szName, sizeof m_szName);
    n += WriteStateChars(file, m_szModel, sizeof m_szModel);
    n += WriteBigEndian32(file, m_nID);
    n += m_geoPos.Save(*file);
    n += WriteBigEndian32(file, &m_fHeading);
    n += WriteStateByte(file, (uint8_t)m_nAlignment);
    n += WriteStateByte(file, (uint8_t)m_nType);
    n += WriteStateByte(file, (uint8_t)m_nSize);
    n += WriteStateByte(file, m_pObject ? 1 : 0);
    return WriteStateSize(file, n);
}

int SBase::Load(PFile* file)
{
    char name[64], model[64];
    uint32_t id = 0;
    float heading = 0.0f;
    uint8_t alignment = 0, type = 0, size = 0, body = 0;
    int n = ReadStateChars(file, name, sizeof name);
    n += ReadStateChars(file, model, sizeof model);
    n += ReadBigEndian(file, &id);
    SGeoPosition position;
    n += position.Load(*file);
    n += ReadBigEndian(file, &heading);
    n += ReadStateByte(file, &alignment);
    n += ReadStateByte(file, &type);
    n += ReadStateByte(file, &size);
    n += ReadStateByte(file, &body);
    uint32_t stored = 0;
    n += ReadBigEndian(file, &stored);
    if (!StateSizeCheck(file, (uint32_t)n, stored, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__)
        || StateReadFailed(file) || !std::isfinite(heading)) {
        LogPrintf("SBase: saved base refused\n");
        return -1;
    }
    std::memcpy(m_szName, name, sizeof m_szName);
    std::memcpy(m_szModel, model, sizeof m_szModel);
    m_nID = id;
    m_geoPos = position;
    m_fHeading = heading;
    m_nAlignment = alignment;
    m_nType = type;
    m_nSize = size;
    return n;
}

void SBase::AppendBase(SBase* b)
{
    SBase* last = this;
    while (last->m_pNext)
        last = last->m_pNext;
    if (b && b != last)
        last->m_pNext = b;
}

void SBase::RemoveBase(SBase* b)
{
    for (SBase* p = this; p; p = p->m_pNext)
        if (p->m_pNext == b) {
            p->m_pNext = b->m_pNext;
            b->m_pNext = nullptr;
            return;
        }
}

void SBase::SetPosition(float lon, float lat, float height)
{
    m_geoPos.SetLatitude(lat);
    m_geoPos.SetLongitude(lon);
    m_geoPos.SetHeight(height);
    if (m_pObject)
        m_pObject->SetGeoPosition(m_geoPos);
    if (m_pModel) {
        RVector3 local;
        m_geoPos.GetLocal(local);
        m_pModel->SetPosition(local);
    }
    UpdateGeoBounds();
}

void SBase::UpdateGeoBounds()
{
    if (!m_pModel)
        return;
    float box[6] = { 0, 0, 0, 0, 0, 0 };
    m_pModel->GetBoundingBox(box);
    RBoundingBox b;
    b.m_rXMin = box[0], b.m_rXMax = box[1], b.m_rYMin = box[2], b.m_rYMax = box[3], b.m_rZMin = box[4],
    b.m_rZMax = box[5];
    RMatrix4 turn;
    turn.SetRotationY(m_fHeading);
    b.Transform(turn);
    RVector3 p;
    m_geoPos.GetLocal(p);
    if (!m_pGeoBounds)
        m_pGeoBounds = new float[4];
    SGeoPosition corner;
    corner.SetLocal(p.x + b.m_rXMin, p.y, p.z + b.m_rZMax);
    m_pGeoBounds[0] = (float)corner.GetLongitude();
    m_pGeoBounds[1] = (float)corner.GetLatitude();
    corner.SetLocal(p.x + b.m_rXMax, p.y, p.z + b.m_rZMin);
    m_pGeoBounds[2] = (float)corner.GetLongitude();
    m_pGeoBounds[3] = (float)corner.GetLatitude();
}

float SBase::GetBuildingCondition(int i) const
{
    if (!m_pBuildingDamage || i < 1 || i > m_nBuildingCnt || m_pBuildingCapacity[i] <= 0.0f)
        return 1.0f;
    return 1.0f - m_pBuildingDamage[i] / m_pBuildingCapacity[i];
}

void SBase::SetUpBuildings()
{
    if (m_pBuildingDamage || !m_pModel || !m_pModel->GetFirstChild())
        return;
    RObject* buildings = m_pModel->FindObject("buildings");
    RObject* first = buildings ? buildings->FindObject("b1") : nullptr;
    int count = 0;
    for (RObject* b = first; b; b = b->GetNextSibling())
        ++count;
    if (count <= 0)
        return;
    m_nBuildingCnt = count;
    m_pBuildingCapacity = new float[count + 1]();
    m_pBuildingDamage = new float[count + 1]();
    m_fTotalCapacity = 0.0f;
    int i = 1;
    for (RObject* b = first; b; b = b->GetNextSibling(), ++i) {
        float box[6] = { 0, 0, 0, 0, 0, 0 };
        b->GetBoundingBox(box);
        // A building takes damage in proportion to its size.
        m_pBuildingCapacity[i] = (box[1] - box[0]) * (box[3] - box[2]) * (box[5] - box[4]) / 7000.0f;
        m_fTotalCapacity += m_pBuildingCapacity[i];
    }
}

void SBase::UpdateLocal()
{
    m_geoPos.UpdateLocal();
    if (m_pObject)
        m_pObject->UpdateLocal();
}

void SBase::ApplyBuildingDamage(int16_t building, float damage)
{
    SetUpBuildings();
    if (!m_pBuildingDamage || building < 1 || building > m_nBuildingCnt)
        return;
    float& taken = m_pBuildingDamage[building];
    const float capacity = m_pBuildingCapacity[building];
    if (taken < capacity)
        taken = std::min(taken + damage, capacity);
}

bool SBase::ContainsPosition(double lon, double lat) const
{
    if (!m_pGeoBounds)
        return false;
    // Smallest longitude, largest latitude, largest longitude, smallest latitude.
    return m_pGeoBounds[0] <= lon && lon <= m_pGeoBounds[2] && m_pGeoBounds[3] <= lat
        && lat <= m_pGeoBounds[1];
}

bool TestSphereBox(const RVector3& centre, const RVector3& boxCentre, const RVector3& u, const RVector3& v,
    const RVector3& w, const float extents[6], float radius, RVector3* penetration, RVector3* push,
    float* distanceSquared)
{
    const RVector3 d(centre.x - boxCentre.x, centre.y - boxCentre.y, centre.z - boxCentre.z);
    const RVector3* axes[3] = { &u, &v, &w };
    float along[3], excess[3];
    float s = 0.0f;
    for (int a = 0; a < 3; ++a) {
        const float p = d.Dot(*axes[a]);
        along[a] = p;
        excess[a] = p >= 0.0f ? std::max(0.0f, p - extents[2 * a + 1]) : std::min(0.0f, p - extents[2 * a]);
        s += excess[a] * excess[a];
    }
    if (distanceSquared)
        *distanceSquared = s;
    if (!(radius * radius > s))
        return false;
    if (penetration)
        for (int a = 0; a < 3; ++a)
            (&penetration->x)[a]
                = along[a] >= 0.0f ? std::max(0.0f, along[a] - radius) : std::min(0.0f, along[a] + radius);
    if (push)
        *push = RVector3(-(excess[0] * u.x + excess[1] * v.x + excess[2] * w.x),
            -(excess[0] * u.y + excess[1] * v.y + excess[2] * w.y),
            -(excess[0] * u.z + excess[1] * v.z + excess[2] * w.z));
    return true;
}
