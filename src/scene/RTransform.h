#pragma once

#include <cstdint>

#include "engine/RMatrix3.h"
#include "engine/RVector3.h"

// The local and world placement of a render object. Transforms form a tree of
// their own (a model's transform nodes, a camera hung under a ship); Update
// brings the world values of one transform up to date from its parents and
// marks its children dirty, so a tree is refreshed lazily as it is drawn.
class RTransform
{
public:
    RTransform() = default;
    ~RTransform();

    RTransform(const RTransform&) = delete;
    RTransform& operator=(const RTransform&) = delete;

    void AddChild(RTransform* child);
    void RemoveChild(RTransform* child);
    bool IsChild(const RTransform* child) const;

    bool SetPosition(const RVector3& position);
    void SetAngles(const RVector3& angles); // Ry * Rx * Rz (pitch, heading, roll)
    void SetAnglesXZY(const RVector3& angles);
    void SetAnglesZXY(const RVector3& angles);
    void SetAnglesXYZ(const RVector3& angles);
    void SetMatrix(const RMatrix3& rotation);
    // Sets the world rotation directly from a forward and an up direction.
    void SetDirection(const RVector3& dir, const RVector3& up);

    void Update(bool force);
    // Hands the world transform to the engine unless it is already the current one.
    void Apply();

    // The transform last handed to the engine (cleared by every root object
    // before it draws and by code that sets the engine's world by other means).
    static void ClearCurrent() { c_pCurrent = nullptr; }
    static const RTransform* GetCurrent() { return c_pCurrent; }

    RTransform* m_pParent = nullptr;
    RTransform* m_pFirstChild = nullptr;
    RTransform* m_pNextSibling = nullptr;
    uint8_t m_bDirty = 1;
    uint8_t m_bChanged = 0;
    float m_fScale = 1.0f;
    RVector3 m_vLocalPosition;
    RVector3 m_vWorldPosition;
    RVector3 m_vAngles;
    RMatrix3 m_mLocalRotation;
    RMatrix3 m_mWorldRotation;
    RMatrix3 m_mInverseWorldRotation;

private:
    void AnglesChanged();

    static RTransform* c_pCurrent;
};
