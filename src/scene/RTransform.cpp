/*
 * Links transforms into a tree, works out world placements from parent to child and passes them to
 * the engine. Setters store local values and raise the dirty and changed flags, except
 * SetDirection, which writes the world rotation itself. Update composes the world values and Apply
 * sends them as they stand, so Update has to run first for a change to show.
 */
#include "scene/RTransform.h"

#include "render/BEngine.h"

RTransform* RTransform::c_pCurrent = nullptr;

RTransform::~RTransform()
{
    // A transform leaving the tree takes no stale links with it.
    if (m_pParent)
        m_pParent->RemoveChild(this);
    // The children are unlinked, not deleted.
    while (m_pFirstChild) {
        RTransform* c = m_pFirstChild;
        m_pFirstChild = c->m_pNextSibling;
        c->m_pParent = nullptr;
        c->m_pNextSibling = nullptr;
    }
    if (c_pCurrent == this)
        c_pCurrent = nullptr;
}

void RTransform::AddChild(RTransform* child)
{
    // The child must not hang in any list yet: its sibling link is overwritten here and a former
    // parent is not told.
    child->m_pNextSibling = nullptr;
    child->m_pParent = this;
    if (!m_pFirstChild) {
        m_pFirstChild = child;
        return;
    }
    RTransform* t = m_pFirstChild;
    while (t->m_pNextSibling)
        t = t->m_pNextSibling;
    t->m_pNextSibling = child;
}

void RTransform::RemoveChild(RTransform* child)
{
    RTransform** link = &m_pFirstChild;
    while (*link && *link != child)
        link = &(*link)->m_pNextSibling;
    if (!*link)
        return;
    *link = child->m_pNextSibling;
    child->m_pNextSibling = nullptr;
    child->m_pParent = nullptr;
}

bool RTransform::IsChild(const RTransform* child) const
{
    for (const RTransform* t = m_pFirstChild; t; t = t->m_pNextSibling)
        if (t == child)
            return true;
    return false;
}

bool RTransform::SetPosition(const RVector3& position)
{
    m_vLocalPosition = position;
    m_bDirty = 1;
    m_bChanged = 1;
    return true;
}

void RTransform::AnglesChanged()
{
    m_bDirty = 1;
    m_bChanged = 1;
}

void RTransform::SetAngles(const RVector3& angles)
{
    m_vAngles = angles;
    m_mLocalRotation.SetEulerAngles(angles);
    AnglesChanged();
}

void RTransform::SetAnglesXZY(const RVector3& angles)
{
    m_vAngles = angles;
    m_mLocalRotation.SetRotationXZY(angles);
    AnglesChanged();
}

void RTransform::SetAnglesZXY(const RVector3& angles)
{
    m_vAngles = angles;
    m_mLocalRotation.SetRotationZXY(angles);
    AnglesChanged();
}

void RTransform::SetAnglesXYZ(const RVector3& angles)
{
    m_vAngles = angles;
    m_mLocalRotation.SetRotationXYZ(angles);
    AnglesChanged();
}

void RTransform::SetMatrix(const RMatrix3& rotation)
{
    m_mLocalRotation = rotation;
    AnglesChanged();
}

void RTransform::SetDirection(const RVector3& dir, const RVector3& up)
{
    RVector3 right = dir.Cross(up);
    right.Normalize();
    // Only right is normalized, so up and dir must come as perpendicular unit vectors for the
    // transpose to be the inverse. Clearing m_bDirty keeps the next unforced Update from putting
    // the local rotation back.
    RMatrix3& w = m_mWorldRotation;
    w.m[0][0] = right.x;
    w.m[0][1] = right.y;
    w.m[0][2] = right.z;
    w.m[1][0] = up.x;
    w.m[1][1] = up.y;
    w.m[1][2] = up.z;
    w.m[2][0] = dir.x;
    w.m[2][1] = dir.y;
    w.m[2][2] = dir.z;
    m_mInverseWorldRotation = w;
    m_mInverseWorldRotation.Transpose();
    m_bDirty = 0;
    m_bChanged = 1;
}

void RTransform::Update(bool force)
{
    if (m_bDirty || force) {
        m_mWorldRotation = m_mLocalRotation;
        m_vWorldPosition = m_vLocalPosition;
        // A parent that changed marks all its children dirty in its own Update, this one included,
        // so m_bDirty is cleared only afterwards.
        if (m_pParent) {
            m_pParent->Update(force);
            m_vWorldPosition.TransformAffine(m_pParent->m_mWorldRotation, m_pParent->m_vWorldPosition);
            m_mWorldRotation *= m_pParent->m_mWorldRotation;
        }
        m_mInverseWorldRotation = m_mWorldRotation;
        m_mInverseWorldRotation.Transpose();
        m_bDirty = 0;
        m_bChanged = 1;
    }
    if (m_bChanged)
        for (RTransform* c = m_pFirstChild; c; c = c->m_pNextSibling)
            c->m_bDirty = 1;
}

void RTransform::Apply()
{
    // Only the pointer is compared: a transform that moved since its Apply is sent again only
    // after another was applied or ClearCurrent was called.
    if (c_pCurrent == this)
        return;
    c_pCurrent = this;
    if (g_pEngine)
        g_pEngine->SetWorldTransform(m_mWorldRotation, m_vWorldPosition);
}
