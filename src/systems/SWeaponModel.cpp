// The weapon mount and its model: the barrel that elevates under the mount
// and the muzzles the model's barrel data gives for each gun.

#include "systems/SWeapon.h"

#include "engine/PLog.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "world/SObject.h"
#include "world/SUnit.h"

#include <cstdio>

namespace {

// A model looks for at most this many guns on a mount.
constexpr int c_nMaxModelGuns = 6;

} // namespace

int SWeapon::ReadMuzzles(RObject* barrelNode, bool counting)
{
    RNode* model = barrelNode ? barrelNode->m_pNode : nullptr;
    if (!model)
        return 0;
    int found = 0;
    for (int i = 1;; ++i) {
        char name[24];
        std::snprintf(name, sizeof(name), "barrel%d", i);
        RDataNode* data = model->FindData(name);
        if (!data)
            break;
        if (counting && i > c_nMaxModelGuns)
            break;
        if (i > (int)m_avMuzzleLocs.size()) {
            if (!counting)
                break;
            m_avMuzzleLocs.resize((size_t)i);
        }
        if (data->m_nVertexCnt > 0 && data->m_aPoints)
            m_avMuzzleLocs[(size_t)i - 1] = data->m_aPoints[0];
        ++found;
    }
    return found;
}

namespace {

// The barrel of a mount: it lets go of its model node when the model goes
// first, so that neither outlives the other unnoticed.
class SWeaponBarrel : public SObject
{
public:
    SWeaponBarrel(SWeapon* weapon, SUnit* unit)
        : SObject(unit, "barrel")
        , m_pWeapon(weapon)
    {
    }
    void HandleEvent(void* sender, uint32_t id, intptr_t data) override
    {
        if (id == (uint32_t)ROBJ_EVENT_DESTROYED && sender == GetRenderObject()) {
            SetRenderObject(nullptr);
            m_pWeapon->m_pBarrelNode = nullptr;
            return;
        }
        SObject::HandleEvent(sender, id, data);
    }

private:
    SWeapon* m_pWeapon;
};

} // namespace

RObject* SWeapon::FindBarrelNode(RObject* model) const
{
    RObject* node = model ? model->FindObject("barrel") : nullptr;
    // Gun turrets may name a group "barrel": the barrel is then the object after it.
    if ((m_uType == 30 || m_uType == 31) && node && node->m_nKind != 0) {
        node = node->GetNextSibling();
        if (node && node->m_nKind != 0)
            node = nullptr;
    }
    return node;
}

RObject* SWeapon::GetBarrelNode() const
{
    return m_pBarrel && m_pBarrelNode && m_pBarrel->GetRenderObject() == m_pBarrelNode ? m_pBarrelNode
                                                                                       : nullptr;
}

void SWeapon::DeleteBarrel()
{
    if (!m_pBarrel)
        return;
    if (RObject* node = GetBarrelNode())
        if (node->m_pOwner == m_pBarrel)
            node->m_pOwner = nullptr;
    // Unlink the barrel from the mount's children before it goes.
    if (SObject* parent = m_pBarrel->GetParent()) {
        SObjectBase** link = &parent->m_pChildren;
        while (*link && *link != m_pBarrel)
            link = &(*link)->m_pSibling;
        if (*link)
            *link = m_pBarrel->m_pSibling;
        m_pBarrel->m_pSibling = nullptr;
        m_pBarrel->m_pParent = nullptr;
    }
    m_pBarrel->SetRenderObject(nullptr);
    delete m_pBarrel;
    m_pBarrel = nullptr;
    m_pBarrelNode = nullptr;
}

void SWeapon::MakeBarrel(const RVector3& offset, float pitch, RObject* node)
{
    DeleteBarrel();
    m_pBarrel = new SWeaponBarrel(this, m_pUnit);
    m_pBarrel->SetLocalPosition(offset);
    m_pBarrel->SetOrientation(RVector3(pitch, 0.0f, 0.0f));
    if (m_pSubObject)
        m_pSubObject->AddChild(m_pBarrel);
    // The model follows the barrel. A node already held by another barrel
    // stays with it: only its holder hears when the model lets it go.
    if (node && node->m_pOwner && dynamic_cast<SWeaponBarrel*>(node->m_pOwner))
        node = nullptr;
    if (node) {
        m_pBarrelNode = node;
        node->m_pOwner = m_pBarrel;
        m_pBarrel->SetRenderObject(node);
    }
}

void SWeapon::ReleaseBarrelNode()
{
    if (RObject* node = GetBarrelNode())
        if (node->m_pOwner == m_pBarrel)
            node->m_pOwner = nullptr;
    m_pBarrelNode = nullptr;
    if (m_pBarrel)
        m_pBarrel->SetRenderObject(nullptr);
}

void SWeapon::AttachToNode(RObject* node)
{
    SSystem::AttachToNode(node);
    const bool counting = m_nNumGuns < 1;
    const int expected = counting ? 0 : m_nNumGuns;
    m_avMuzzleLocs.assign((size_t)expected, RVector3());
    float pitch = 0.0f;
    RVector3 offset;
    int found = 0;
    RObject* barrelNode = nullptr;
    if (node) {
        if (!node->m_pTransform)
            FatalError(-1, "m_pTransform == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        const RVector3 angles = node->m_pTransform->m_vAngles;
        // A mount modelled with its guns elevated: the elevation belongs to
        // the barrel, not to the mount.
        if (angles.x != 0.0f) {
            pitch = angles.x;
            node->m_pTransform->SetAngles(RVector3(0.0f, angles.y, angles.z));
            if (m_pSubObject) {
                const RVector3& a = m_pSubObject->m_vAngles;
                m_pSubObject->SetOrientation(RVector3(0.0f, a.y, a.z));
            }
        }
        RObject* barrel = node->FindObject("barrel");
        if (!barrel)
            barrel = node->FindObject("data_barrel");
        barrelNode = FindBarrelNode(node);
        const char* model = m_pUnit ? m_pUnit->m_szModel : "";
        const char* mountName = m_pSubObject ? m_pSubObject->GetName() : "";
        if (!barrel) {
            LogPrintf("UDF/Model mismatch: %s model node %s missing barrel node.\n", model, mountName);
        } else {
            if (barrel->m_pTransform) {
                barrel->m_pTransform->SetAngles(RVector3(pitch, 0.0f, 0.0f));
                offset = barrel->m_pTransform->m_vLocalPosition;
            } else if (barrel->m_pPosition) {
                offset = *barrel->m_pPosition;
            }
            found = ReadMuzzles(barrel, counting);
            if (found == 0 || found < expected)
                LogPrintf(
                    "UDF/Model mismatch: %s model, %s barrel missing barrelN node(s).\n", model, mountName);
        }
    }
    if (counting)
        m_nNumGuns = found;
    if (m_nNumGuns < 1)
        m_nNumGuns = 1;
    const std::vector<RVector3> muzzles = m_avMuzzleLocs;
    AllocateGunCells();
    for (size_t i = 0; i < m_avMuzzleLocs.size() && i < muzzles.size(); ++i)
        m_avMuzzleLocs[i] = muzzles[i];
    if (m_pSubObject
        && (m_uType == 33 || (m_uType == 32 && m_pUnit && m_pUnit->GetCategory() == UNIT_CAT_SUBMARINE)))
        offset = offset - m_pSubObject->GetLocalPosition();
    MakeBarrel(offset, pitch, barrelNode);
}
