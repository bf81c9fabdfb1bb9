// Render objects: the tree, its transforms and how an object draws itself.
#include "scene/RObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/PLog.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/REnviroHooks.h"
#include "scene/RGeometry.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "ui/IHandler.h"
#include "world/SObjectBase.h"

REnviroHooks* REnviroHooks::c_pHooks = nullptr;

// Multiplies the distance tested by LOD objects in Draw, so a value of 2 makes each of them pick
// its band as if it were twice as far away.
float RObject::c_fLODScale = 1.0f;
bool RObject::c_bScreenPositions = true;

namespace {
// GetPosition and GetWorldPosition return references, so their fallback needs storage that
// outlives the call.
const RVector3 s_vZero;
} // namespace

void SendSceneMessage(void* sender, int32_t id)
{
    if (g_pTopHandler)
        g_pTopHandler->DoMessage(reinterpret_cast<intptr_t>(sender), id, 0, 0);
}

// ---------------------------------------------------------------------------
// RRenderable

RRenderable::~RRenderable() = default;
void RRenderable::Draw(RCamera*, RDeferredList*) { }
void RRenderable::Update(float) { }
bool RRenderable::IsObject()
{
    return false;
}

void RRenderable::SetName(const char* name)
{
    CopyName(m_sName, name);
}

void RRenderable::AppendToChain(RRenderable** head, RRenderable* item)
{
    item->m_pNext = nullptr;
    RRenderable** link = head;
    // Walking the links rather than the items makes the empty chain no special case: link then
    // still points at the head, which receives the item. The walk is linear in the chain length.
    while (*link)
        link = &(*link)->m_pNext;
    *link = item;
}

bool RRenderable::UnlinkFromChain(RRenderable** head, RRenderable* item)
{
    RRenderable** link = head;
    while (*link && *link != item)
        link = &(*link)->m_pNext;
    // The walk ended on the null link, so the item is not in this chain and its own next link must
    // stay as it is.
    if (!*link)
        return false;
    *link = item->m_pNext;
    item->m_pNext = nullptr;
    return true;
}

// ---------------------------------------------------------------------------
// Construction

RObject::RObject(int32_t kind)
{
    Init(kind, nullptr);
}

RObject::RObject(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library)
    : m_spMatLib(library)
{
    Init(kind, geometry);
}

RObject::RObject(RGeometry* geometry, const TPtr<RMaterialLibrary>& library, int32_t kind)
    : m_spMatLib(library)
{
    Init(kind, geometry);
}

void RObject::Init(int32_t kind, RGeometry* geometry)
{
    // The kind has to be stored first, because OwnsTransform below decides from it.
    m_nKind = kind;
    m_uFlags = ROBJ_FLAG_DRAW_GEOMETRY | ROBJ_FLAG_VISIBLE;
    m_pGeometry = geometry;
    m_fRadius = geometry ? geometry->m_fRadius : 0.0f;
    if (kind == ROBJ_SWITCH) {
        m_uSwitchValue = 1;
        // Bit 0 stands for the first child, so a new switch shows that child alone until
        // SetSwitchMask is called.
        m_uSwitchMask = 1;
    }
    if (OwnsTransform())
        m_pTransform = new RTransform;
    if (kind == ROBJ_FREE) {
        m_pPosition = new RVector3;
        m_uFlags |= ROBJ_FLAG_NODE;
    }
}

RObject::~RObject()
{
    // Unlinking comes first, while the transform still exists: RemoveChild reads this object's
    // kind and transform pointer to detach it from the parent's transform.
    if (m_pParent)
        m_pParent->RemoveChild(this);
    if (m_pOwner)
        m_pOwner->HandleEvent(this, ROBJ_EVENT_DESTROYED, 0);
    // The loop ends only because each child's destructor calls RemoveChild here and so moves
    // m_pFirstChild on. Every child in the chain must therefore have m_pParent set to this object.
    while (m_pFirstChild) {
        // The child's destructor unlinks it from this object.
        delete m_pFirstChild;
    }
    delete m_pDeferred;
    delete m_pAttachment;
    // The other kinds merely borrow the transform of the object above them, and deleting it here
    // would free it under its owner. Children are gone by now, so none is left borrowing this one.
    if (OwnsTransform())
        delete m_pTransform;
    m_pTransform = nullptr;
    delete m_pPosition;
    m_spModel.Release();
    m_spMatLib.Release();
}

// ---------------------------------------------------------------------------
// The tree

void RObject::AddChild(RObject* child)
{
    // The chain helpers take an RRenderable**, to which an RObject** does not convert, so the head
    // passes through a local and is written back.
    RRenderable* head = m_pFirstChild;
    AppendToChain(&head, child);
    m_pFirstChild = static_cast<RObject*>(head);
    // A child with its own transform is linked below this one; any other child shares this
    // object's pointer. Only the direct child is handled, so a subtree assembled beforehand needs
    // RelinkTransforms to carry the pointer further down.
    if (child->OwnsTransform()) {
        if (child->m_pTransform && m_pTransform)
            m_pTransform->AddChild(child->m_pTransform);
    } else {
        child->m_pTransform = m_pTransform;
    }
    child->m_pParent = this;
}

void RObject::RemoveChild(RObject* child)
{
    if (m_pTransform && child->m_pTransform && child->OwnsTransform())
        m_pTransform->RemoveChild(child->m_pTransform);
    RRenderable* head = m_pFirstChild;
    UnlinkFromChain(&head, child);
    m_pFirstChild = static_cast<RObject*>(head);
    child->m_pParent = nullptr;
}

// Repairs the transform links of a whole subtree after its top has changed. Each child is settled
// before the recursion enters it, so a borrowed pointer travels down through any run of objects
// without their own transform.
void RObject::RelinkTransforms()
{
    for (RObject* c = m_pFirstChild; c; c = c->GetNextSibling()) {
        if (c->OwnsTransform()) {
            // The IsChild test lets this run repeatedly over a tree that is partly linked without
            // adding a transform twice.
            if (c->m_pTransform && m_pTransform && !m_pTransform->IsChild(c->m_pTransform))
                m_pTransform->AddChild(c->m_pTransform);
        } else {
            c->m_pTransform = m_pTransform;
        }
        c->RelinkTransforms();
    }
}

// Does nothing for an object that borrows its transform; the update is left to the object that
// owns it.
void RObject::UpdateTransform(bool force)
{
    if (OwnsTransform() && m_pTransform)
        m_pTransform->Update(force);
}

void RObject::UpdateChildTransforms(bool force)
{
    for (RObject* c = m_pFirstChild; c; c = c->GetNextSibling())
        c->UpdateTransform(force);
}

// The transform takes precedence over the plain vector. For a kind that borrows its transform, the
// position set is that of the owning object, and everything sharing the transform moves with it.
void RObject::SetPosition(const RVector3& position)
{
    if (m_pTransform)
        m_pTransform->SetPosition(position);
    else if (m_pPosition)
        *m_pPosition = position;
}

const RVector3& RObject::GetPosition() const
{
    if (m_pTransform)
        return m_pTransform->m_vLocalPosition;
    if (m_pPosition)
        return *m_pPosition;
    return s_vZero;
}

// Hands out the stored world position without bringing the transform up to date. A caller that
// needs the current value calls UpdateTransform first, as UpdateFromAttachment does when looking
// at its target.
const RVector3& RObject::GetWorldPosition() const
{
    if (m_pTransform)
        return m_pTransform->m_vWorldPosition;
    if (m_pPosition)
        return *m_pPosition;
    return s_vZero;
}

void RObject::SetMatrix(const RMatrix3& rotation)
{
    if (m_pTransform)
        m_pTransform->SetMatrix(rotation);
}

const RVector3& RObject::GetAngles() const
{
    // Unlike the position getters there is no fallback here: asking an object without a transform
    // is a fatal error, so callers must know that it has one.
    if (!m_pTransform)
        FatalError(-1, "m_pTransform == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return m_pTransform->m_vAngles;
}

const RMatrix3& RObject::GetWorldMatrix() const
{
    if (!m_pTransform)
        FatalError(-1, "m_pTransform == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return m_pTransform->m_mWorldRotation;
}

// Searches depth first, beginning with this object itself; where names repeat, the earliest match
// in child order wins.
RObject* RObject::FindObject(const char* name)
{
    if (SameName(m_sName, name))
        return this;
    for (RObject* c = m_pFirstChild; c; c = c->GetNextSibling())
        if (RObject* found = c->FindObject(name))
            return found;
    return nullptr;
}

// Goes down each branch until it meets a switch and stops there, so switches nested below another
// switch keep their masks. A mask of 2 selects the second child alone.
void RObject::SetSwitchMask(uint32_t mask)
{
    if (m_nKind == ROBJ_SWITCH) {
        m_uSwitchMask = mask;
        return;
    }
    for (RObject* c = m_pFirstChild; c; c = c->GetNextSibling())
        c->SetSwitchMask(mask);
}

// The order is minimum then maximum for x, y and z. The node's box is preferred to the geometry's.
// With neither present the array is left untouched, so the caller must fill it beforehand.
void RObject::GetBoundingBox(float out[6]) const
{
    const RBoundingBox* b = nullptr;
    if (m_pNode)
        b = &m_pNode->m_boundingBox;
    else if (m_pGeometry)
        b = &m_pGeometry->m_boundingBox;
    if (!b)
        return;
    out[0] = b->m_rXMin;
    out[1] = b->m_rXMax;
    out[2] = b->m_rYMin;
    out[3] = b->m_rYMax;
    out[4] = b->m_rZMin;
    out[5] = b->m_rZMax;
}

RMaterial* RObject::GetMaterial(int32_t index) const
{
    if (m_spMatLib)
        return m_spMatLib->GetMaterial(index);
    return RMaterialLibrary::GetDefaultMaterial();
}

// ---------------------------------------------------------------------------
// Attachment

void RObject::SetAttachment(RObject* target, uint32_t mode)
{
    if (!target) {
        delete m_pAttachment;
        m_pAttachment = nullptr;
        return;
    }
    // An existing record is reused, so its offsets survive a change of target. Clearing the target
    // deletes the record, offsets included.
    if (!m_pAttachment)
        m_pAttachment = new RAttachment;
    m_pAttachment->target = target;
    m_pAttachment->mode = mode;
}

void RObject::UpdateFromAttachment()
{
    if (!m_pAttachment || !m_pTransform || !m_pAttachment->target)
        return;
    const RAttachment& a = *m_pAttachment;
    RObject* target = a.target;
    RVector3 position, angles;
    if (a.mode & ATTACH_LOOK_AT) {
        // The target's world position is read below, both to place this object and to aim it, so
        // it has to be current first.
        target->UpdateTransform(false);
        if (a.mode & ATTACH_RELATIVE) {
            RMatrix3 r;
            // The third matrix row serves as a direction and is scaled by offset.z, which is thus
            // the full distance from the target; offset.y only sets the slope. With y = 10 and z =
            // 100 the pitch is about -0.1 radians and the distance stays 100. offset.x plays no
            // part in this branch.
            r.SetPitchYaw(-std::atan2(a.offset.y, a.offset.z), a.angleOffset.y);
            position.Set(r.m[2][0], r.m[2][1], r.m[2][2]);
            position *= a.offset.z;
            position += target->GetWorldPosition();
        } else {
            position = a.offset;
        }
        const RVector3 d = target->GetWorldPosition() - position;
        // Heading is zero along +z and grows towards +x; pitch is negative for a target that lies
        // higher. For d = (0, 10, 10) this gives a pitch of -pi/4 and a heading of 0.
        angles.Set(-std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z), 0.0f);
    } else {
        position = a.offset;
        angles = a.angleOffset;
        // GetAngles is fatal for a target without a transform, so it is called only when at least
        // one angle is to be followed.
        if (a.mode & (ATTACH_PITCH | ATTACH_HEADING | ATTACH_ROLL)) {
            const RVector3& t = target->GetAngles();
            if (a.mode & ATTACH_PITCH)
                angles.x += t.x;
            if (a.mode & ATTACH_HEADING)
                angles.y += t.y;
            if (a.mode & ATTACH_ROLL)
                angles.z += t.z;
        }
        // Turns the offset from the target's axes into world coordinates; without this mode the
        // offset is used as the position itself.
        if (a.mode & ATTACH_RELATIVE)
            position.TransformAffine(target->GetWorldMatrix(), target->GetWorldPosition());
    }
    m_pTransform->SetPosition(position);
    m_pTransform->SetAnglesZXY(angles);
    m_pTransform->Update(true);
}

// Puts the camera at exactly the given distance, with height only tilting the line: height 50 and
// distance 50 mean a 45 degree slope and a camera 50 away, not 70.7. When not relative, that point
// is measured from the world origin, yet the camera still looks at this object.
void RObject::PlaceCamera(RCamera* camera, bool relative, float heading, float height, float distance)
{
    RMatrix3 r;
    r.SetPitchYaw(-std::atan2(height, distance), heading);
    RVector3 position(r.m[2][0], r.m[2][1], r.m[2][2]);
    position *= distance;
    if (relative)
        position += GetWorldPosition();
    camera->SetPosition(position);
    camera->LookAt(GetWorldPosition());
}

// ---------------------------------------------------------------------------
// Drawing

void RObject::Update(float) { }

bool RObject::IsObject()
{
    return true;
}

void RObject::BindParts() { }

void RObject::SelectLights()
{
    if (REnviroHooks* env = REnviroHooks::Get())
        env->SelectLights(this);
}

void RObject::SetWaterClip()
{
    if (REnviroHooks* env = REnviroHooks::Get())
        env->SetWaterClip(this);
}

// Events climb the parent chain until an override handles them; at a root without one they are
// dropped.
void RObject::HandleEvent(void* sender, int32_t id, intptr_t param)
{
    if (m_pParent)
        m_pParent->HandleEvent(sender, id, param);
}

void RObject::DrawAttached(RCamera* camera, RDeferredList* list)
{
    if (!(m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY))
        return;
    for (RGeometry* g = m_pGeometry; g; g = g->m_pNext) {
        // Without a list, deferred geometries are drawn at once with the others, so deferring
        // takes effect only where a list was passed down.
        if (list && (g->m_uFlags & GEOM_FLAG_DEFERRED))
            g->DrawDeferred(this, list);
        else
            g->Draw(camera, this, true, 0);
    }
}

void RObject::DrawChildren(RCamera* camera, RDeferredList* list, uint32_t mask, bool masked)
{
    int bit = 0;
    for (RObject* c = m_pFirstChild; c; c = c->GetNextSibling(), ++bit) {
        // The bit number is the child's place in the sibling chain, so the order of children
        // matters to a switch. Children past the 32nd have no bit and are skipped, which also
        // keeps the shift within the width of the mask.
        if (masked && (bit >= 32 || !(mask & (1u << bit))))
            continue;
        c->Draw(camera, list);
        // Passing the flag upwards lets a parent count as drawn when only something below it was.
        if (c->m_uFlags & ROBJ_FLAG_DRAWN)
            m_uFlags |= ROBJ_FLAG_DRAWN;
    }
}

void RObject::DrawDeferredList()
{
    std::vector<RDeferredEntry>& e = m_pDeferred->entries;
    // A repeated pairwise exchange pass, stopping once nothing moves, so
    // entries of one material keep their order.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // The comparison is strict, so neighbours with equal materials are not exchanged;
        // otherwise the outer loop would never finish. Materials B, A, B become A, B, B, given
        // that A has the lower address.
        for (size_t i = 1; i < e.size(); ++i)
            if (std::less<RMaterial*>()(e[i].material, e[i - 1].material)) {
                std::swap(e[i], e[i - 1]);
                swapped = true;
            }
    }
    for (const RDeferredEntry& entry : e)
        entry.geometry->Draw(nullptr, entry.object, true, 0);
}

// For an object that was drawn, the point stays at the origin of the world transform in force. An
// undrawn root has no such transform set, so a point 100 units from the eye in its direction is
// projected instead: it falls on the same screen position however far away the object is.
void RObject::TakeScreenPosition(RCamera* camera, bool drawnRoot)
{
    if (!g_pEngine)
        return;
    RVector3 point;
    if (!m_pParent && !drawnRoot && camera) {
        const RVector3& eye = camera->GetWorldPosition();
        RVector3 d = GetWorldPosition() - eye;
        d.Normalize();
        point = d * 100.0f + eye;
        // The point is already in world coordinates, hence the identity transform. It bypasses
        // RTransform::Apply, so the current transform is cleared afterwards.
        g_pEngine->SetWorldTransform(RMatrix3(), RVector3());
        RTransform::ClearCurrent();
    }
    RVector3 screen;
    g_pEngine->TransformToScreen(point, &screen);
    m_nScreenX = static_cast<int32_t>(screen.x);
    m_nScreenY = static_cast<int32_t>(screen.y);
}

void RObject::Draw(RCamera* camera, RDeferredList* list)
{
    // Cleared before any early return, so a hidden or culled object does not keep the flag from
    // its previous draw.
    m_uFlags &= ~ROBJ_FLAG_DRAWN;
    if (!(m_uFlags & ROBJ_FLAG_VISIBLE))
        return;
    // Culling and the choice of lights happen once per tree; children rely on their root's result.
    // A root with radius 0 skips the test and is never culled.
    if (!m_pParent) {
        RTransform::ClearCurrent();
        if (m_fRadius > 0.0f) {
            UpdateTransform(false);
            if (m_pTransform)
                m_pTransform->Apply();
            // The sphere is centred on the local origin, so the transform must have been applied
            // before this test.
            if (g_pEngine && g_pEngine->CullSphere(RVector3(), m_fRadius) == 0) {
                m_uFlags |= ROBJ_FLAG_CULLED;
                return;
            }
        }
        m_uFlags &= ~ROBJ_FLAG_CULLED;
        if (REnviroHooks::Get()) {
            SelectLights();
            SetWaterClip();
        }
    }
    // No return lies between this message and the one after drawing, so a receiver gets both or,
    // for a hidden or culled object, neither, provided the flag stays unchanged.
    if (m_uFlags & ROBJ_FLAG_NOTIFY)
        SendSceneMessage(this, ROBJ_MSG_BEFORE_DRAW);
    if (m_pAttachment)
        UpdateFromAttachment();

    // A transform object that has lost its transform is drawn as plain geometry. Kinds not listed
    // in the switch, such as cameras and lights, draw nothing.
    const bool ownTransform = m_nKind == ROBJ_TRANSFORM && m_pTransform;
    RDeferredList* childList = list;
    switch (ownTransform ? -1 : (m_nKind == ROBJ_TRANSFORM ? ROBJ_GEOMETRY : m_nKind)) {
    case -1:
        m_pTransform->Update(false);
        if (g_pEngine)
            g_pEngine->PushTransforms();
        m_pTransform->Apply();
        m_uFlags |= ROBJ_FLAG_DRAWN;
        // Everything below uses this object's own list instead of the caller's. If it has none,
        // deferred geometries below it are drawn at once, even when an object further up has a
        // list.
        childList = m_pDeferred;
        DrawAttached(camera, childList);
        DrawChildren(camera, childList, 0, false);
        break;
    case ROBJ_GEOMETRY:
    case ROBJ_FREE:
        m_uFlags |= ROBJ_FLAG_DRAWN;
        DrawAttached(camera, list);
        DrawChildren(camera, list, 0, false);
        break;
    case ROBJ_LOD:
        if (m_pTransform && camera) {
            const RVector3 d = GetWorldPosition() - camera->GetWorldPosition();
            const float lodFactor = g_pEngine ? g_pEngine->m_fLODFactor : 1.0f;
            // The near limit is inclusive and the far limit exclusive, so adjoining bands never
            // both draw. With both factors 1, distance 3000 and divisor 2, s is 1500: a band from
            // 0 to 1500 stays hidden and one from 1500 to 4000 is drawn.
            const float s = c_fLODScale * lodFactor * d.Length() / camera->m_fDistanceDivisor;
            if (m_fLODNear <= s && s < m_fLODFar) {
                m_uFlags |= ROBJ_FLAG_DRAWN;
                DrawAttached(camera, list);
                DrawChildren(camera, list, 0, false);
            }
        }
        break;
    case ROBJ_SWITCH:
        m_uFlags |= ROBJ_FLAG_DRAWN;
        DrawAttached(camera, list);
        DrawChildren(camera, list, m_uSwitchMask, true);
        break;
    default:
        break;
    }
    if (ownTransform && m_pDeferred) {
        DrawDeferredList();
        // The list holds one frame's entries.
        m_pDeferred->entries.clear();
    }
    // Must precede PopTransforms, since a drawn object's position is projected through the
    // transform still in force. A culled root has already returned and keeps its last screen
    // position.
    if (c_bScreenPositions)
        TakeScreenPosition(camera, (m_uFlags & ROBJ_FLAG_DRAWN) != 0);
    if (ownTransform && g_pEngine)
        g_pEngine->PopTransforms();
    if (m_uFlags & ROBJ_FLAG_NOTIFY)
        SendSceneMessage(this, ROBJ_MSG_AFTER_DRAW);
}
