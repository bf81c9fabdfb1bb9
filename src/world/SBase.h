#pragma once

#include "world/SGeoPosition.h"

#include <cstdint>

class PFile;
class RObject;
class SObjectBase;
class SUnit;
class RVector3;

// A land base: a named, placed installation with buildings and docks.
class SBase
{
public:
    SBase();
    SBase(const SBase&) = delete;
    SBase& operator=(const SBase&) = delete;

    virtual ~SBase();
    virtual int LoadModel();
    virtual void ReleaseModel();
    virtual bool CheckHit(SObjectBase* obj, uint32_t* baseId, int16_t* index);
    virtual void CheckDockCollision(SUnit* unit);
    // A projectile struck a building (a negative index: a dock, which takes
    // no damage).
    virtual void ApplyBuildingDamage(int16_t building, float damage);
    // The stored form, 168 bytes; Load answers -1 for a block of another
    // size (logged; recorded in an open read scope).
    virtual int Load(PFile* file);
    virtual int Store(PFile* file);

    // The world's chain of bases, starting at this one.
    void AppendBase(SBase* b);
    void RemoveBase(SBase* b);
    // Places the base (degrees, metres) with its body and model.
    void SetPosition(float lon, float lat, float height);
    // The geographic rectangle of the model turned by the heading.
    void UpdateGeoBounds();
    // 1 - damage / capacity of building i (1..count); 1 for any other index.
    float GetBuildingCondition(int i) const;
    // Buildings "b1" and the siblings after it under "buildings", with a
    // capacity from each box's volume; once, on the first hit.
    void SetUpBuildings();

    const char* GetName() const { return m_szName; }
    uint32_t GetID() const { return m_nID; }
    SBase* GetNext() const { return m_pNext; }
    void SetNext(SBase* b) { m_pNext = b; }
    // After the world moved its origin.
    void UpdateLocal();
    // Whether the point (degrees) lies in the base's rectangle, edges
    // included; false before the rectangle is known.
    bool ContainsPosition(double lon, double lat) const;

    char m_szName[64] = { 0 };
    char m_szModel[64] = { 0 };
    uint32_t m_nID = 0;
    SGeoPosition m_geoPos;
    float m_fHeading = 0.0f;
    uint32_t m_nAlignment = 0;
    uint32_t m_nType = 0;
    uint32_t m_nSize = 0;
    SObjectBase* m_pObject = nullptr;
    RObject* m_pModel = nullptr;
    float* m_pGeoBounds = nullptr;
    float* m_pBuildingCapacity = nullptr;
    float* m_pBuildingDamage = nullptr;
    int32_t m_nBuildingCnt = 0;
    float m_fTotalCapacity = 1.0f;
    SBase* m_pNext = nullptr;
};

constexpr int BASE_BLOCK_SIZE = 168;

// A sphere against an oriented box (centre, unit axes, extents relative to
// the centre, minimum first per axis): the squared distance from the centre
// to the box is always written; true when the sphere reaches into the box,
// with the penetration per axis and the push that takes it out.
bool TestSphereBox(const RVector3& centre, const RVector3& boxCentre, const RVector3& u, const RVector3& v,
    const RVector3& w, const float extents[6], float radius, RVector3* penetration, RVector3* push,
    float* distanceSquared);
