/*
 * Shows the damage state of a land base by switching destroyed buildings to their damaged look and
 * setting fire and smoke on them. AttachBase applies the looks for buildings already destroyed,
 * and must have supplied a base before ApplyHitDamage can react to later hits. Running effects are
 * held in two slot arrays: StartEffect fills them, effect events empty them through RemoveEffect,
 * and the destructor deletes what remains. Draw passes the base's visibility on to these effects.
 */
#include "scene/RObjectLandBase.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "scene/REnviroMgr.h"
#include "scene/RParticleEmitter.h"
#include "scene/RScene.h"
#include "scene/SObjectParticle.h"
#include "world/SBase.h"
#include "world/SGeoPosition.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cstring>
#include <strings.h>

namespace {

// An effect taken out of the land base's hands: it no longer reports to it
// and no scene list keeps it once it is deleted.
void DeleteEffect(RParticleEmitter* effect)
{
    if (!effect)
        return;
    effect->m_pOwnerObject = nullptr;
    if (effect->m_pScene)
        effect->m_pScene->RemoveSortedObject(effect);
    delete effect;
}

// The buildings of a base model: "b1" under "buildings" and its siblings.
RObject* FirstBuilding(RObject* model)
{
    // If either name is missing the result is null, and a loop over the buildings simply does not
    // run.
    RObject* buildings = model ? model->FindObject("buildings") : nullptr;
    return buildings ? buildings->FindObject("b1") : nullptr;
}

bool EndsWith(const char* name, const char* tail)
{
    const size_t n = std::strlen(name), t = std::strlen(tail);
    // The length test keeps the pointer from starting before the name. For "b3_damage" and
    // "_damage" the comparison, which ignores case, starts at index 2.
    return n >= t && strcasecmp(name + n - t, tail) == 0;
}

} // namespace

RObject* FindDamageSwitch(RObject* building)
{
    // Named for its building ("b3_damage") or plainly "X_damage".
    for (RObject* c = building ? building->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
        if (c->m_nKind == ROBJ_SWITCH && EndsWith(c->GetName(), "_damage"))
            return c;
    return nullptr;
}

RObjectLandBase::RObjectLandBase(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library)
    : RObject(kind, geometry, library)
{
}

RObjectLandBase::~RObjectLandBase()
{
    // The count marks the highest slot ever used and is not lowered when an effect ends, so empty
    // slots may lie below it.
    for (int i = 0; i < m_nSmokeCnt && i < LANDBASE_EFFECT_SLOTS; ++i) {
        DeleteEffect(m_aSmoke[i]);
        m_aSmoke[i] = nullptr;
    }
    for (int i = 0; i < m_nFireCnt && i < LANDBASE_EFFECT_SLOTS; ++i) {
        DeleteEffect(m_aFire[i]);
        m_aFire[i] = nullptr;
    }
}

RObject* RObjectLandBase::CreateRoot(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library)
{
    return new RObjectLandBase(kind, geometry, library);
}

void RObjectLandBase::AttachBase(SBase* base)
{
    m_pBase = base;
    if (!base)
        return;
    int i = 1;
    // Building numbers start at 1 and follow the sibling order from "b1", so the order in the
    // model must match the base's numbering. Buildings already destroyed get the damaged look, but
    // no fire.
    for (RObject* b = FirstBuilding(this); b; b = b->GetNextSibling(), ++i)
        if (base->GetBuildingCondition(i) <= 0.0f)
            if (RObject* look = FindDamageSwitch(b))
                look->SetSwitchMask(2);
}

void RObjectLandBase::ApplyHitDamage(const SHitRecord& r, RObject* building)
{
    LogPrintf("RObjectLandBase::ApplyHitDamage() - %d %2.3f\n", (int)r.nBuilding, r.fDamage);
    // A hit that leaves the building with some condition changes nothing visible. One on a
    // building already at zero passes again and may add another fire.
    if (!m_pBase || !building || m_pBase->GetBuildingCondition(r.nBuilding) > 0.0f)
        return;
    if (RObject* look = FindDamageSwitch(building))
        look->SetSwitchMask(2);
    StartFire(building);
}

bool RObjectLandBase::StartEffect(
    const char* name, const SGeoPosition& where, RParticleEmitter** slots, int32_t* count)
{
    // The first gap is reused before the range grows. With slots 0 and 2 taken and a count of 3,
    // the new effect goes into slot 1 and the count stays 3.
    int slot = 0;
    while (slot < LANDBASE_EFFECT_SLOTS && slots[slot])
        ++slot;
    if (slot >= LANDBASE_EFFECT_SLOTS)
        return false;
    RParticleEmitter* effect = SObjectParticle::CreateEffect(name, &where, nullptr, nullptr);
    if (!effect)
        return false;
    slots[slot] = effect;
    SWorld::SendToTopHandler(this, EVENT_EFFECT_NOTICE, (intptr_t)effect);
    effect->m_pOwnerObject = this;
    if (*count < slot + 1)
        *count = slot + 1;
    return true;
}

void RObjectLandBase::StartFire(RObject* building)
{
    if (!building)
        return;
    // The first destroyed building always burns, each later one in three.
    if (m_nFireCnt != 0 && GetRandom() % 3 != 0)
        return;
    // Zeroed because GetBoundingBox writes nothing for an object without a node or geometry; the
    // effects then start at the building's origin.
    float box[6] = { 0, 0, 0, 0, 0, 0 };
    building->GetBoundingBox(box);
    building->UpdateTransform(false);
    RVector3 at = building->GetWorldPosition();
    // Elements 2 and 3 are the y limits, so the effects start nine tenths of the building's height
    // above its origin: limits of -2 and 18 raise them by 18.
    at.y += 0.9f * (box[3] - box[2]);
    SGeoPosition where;
    where.SetLocal(at.x, at.y, at.z);
    // No fire (no room, or no such effect) still lets the smoke rise.
    StartEffect("smfirestorm00", where, m_aFire, &m_nFireCnt);
    StartEffect("eBillowSmoke", where, m_aSmoke, &m_nSmokeCnt);
}

// Only empties the slot; the effect itself is not deleted. An effect found in neither array yields
// the smoke count instead of a slot index.
int RObjectLandBase::RemoveEffect(RObject* effect)
{
    for (int i = 0; i < m_nFireCnt && i < LANDBASE_EFFECT_SLOTS; ++i)
        if (effect && m_aFire[i] == effect) {
            m_aFire[i] = nullptr;
            return i;
        }
    for (int i = 0; i < m_nSmokeCnt && i < LANDBASE_EFFECT_SLOTS; ++i)
        if (effect && m_aSmoke[i] == effect) {
            m_aSmoke[i] = nullptr;
            return i;
        }
    return m_nSmokeCnt;
}

void RObjectLandBase::Draw(RCamera* camera, RDeferredList* list)
{
    const bool visible = (m_uFlags & ROBJ_FLAG_VISIBLE) != 0;
    // The effects are not children of this object, so hiding the base would not hide them by
    // itself. This has to run before the return for a hidden base.
    auto follow = [visible](RParticleEmitter* const* slots, int32_t count) {
        for (int i = 0; i < count && i < LANDBASE_EFFECT_SLOTS; ++i)
            if (RParticleEmitter* e = slots[i]) {
                if (visible)
                    e->m_uFlags |= ROBJ_FLAG_VISIBLE;
                else
                    e->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
            }
    };
    follow(m_aFire, m_nFireCnt);
    follow(m_aSmoke, m_nSmokeCnt);
    if (!visible)
        return;
    // The nearby lights are added for this draw alone and reset right after it, so they do not
    // carry over to whatever is drawn next.
    if (g_pREnviroMgr)
        g_pREnviroMgr->AddNearbyLights(this);
    RObject::Draw(camera, list);
    if (g_pREnviroMgr)
        g_pREnviroMgr->ResetLights();
}

void RObjectLandBase::DrawAttached(RCamera* camera, RDeferredList* list)
{
    if (m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY)
        RObject::DrawAttached(camera, list);
}

// Replaces the choice made through the environment hooks; RObject::Draw calls it only when this
// object is a root.
void RObjectLandBase::SelectLights()
{
    if (g_pREnviroMgr)
        g_pREnviroMgr->SelectLightSet(1);
}

void RObjectLandBase::HandleEvent(void* sender, int32_t id, intptr_t param)
{
    switch (id) {
    case ROBJ_EVENT_DESTROYED:
    // A stopped effect lets go of its owner and is later deleted by its scene
    // without a word: its slot must not keep it either.
    case ROBJ_EVENT_STOPPED:
        // The sender may be in the middle of its destruction, so it is used only as an address to
        // compare.
        RemoveEffect(static_cast<RObject*>(sender));
        break;
    // Ends here on purpose of the case itself: unlike unknown events, it is not passed on to the
    // parent.
    case ROBJ_EVENT_LIGHT_WANTED:
        break;
    default:
        RObject::HandleEvent(sender, id, param);
        break;
    }
}

void RObjectLandBase::UpdateNoticeTime()
{
    const float now = g_pWorld ? g_pWorld->GetTime() : 0.0f;
    // The stamp moves only once more than 15 has passed: from 100 it stays put at 115 and jumps to
    // 116 at 116.
    if (now - m_fNoticeTime > 15.0f)
        m_fNoticeTime = now;
}
