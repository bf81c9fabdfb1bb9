#pragma once

#include "world/SGeoPosition.h"

#include <cstdint>

class PFile;
class RObject;
class SObjectBase;
class SUnit;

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
    // A projectile struck a building (a negative index: a dock).
    virtual void ApplyBuildingDamage(int16_t building, float damage);
    virtual int Load(PFile* file);
    virtual int Store(PFile* file);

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
