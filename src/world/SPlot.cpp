#include "world/SPlot.h"

#include "engine/TChain.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

SPlot::SPlot()
    : SSystem()
{
    m_uCategory = SYSTEM_CAT_PLOT;
    m_uType = 54;
}

SPlot::SPlot(SUnit* unit)
    : SSystem(SYSTEM_CAT_PLOT, 54, unit)
{
}

SPlot::SPlot(const SPlot& source, SUnit* unit)
    : SSystem(source, unit)
    , m_fAgeLimit(source.m_fAgeLimit)
{
}

SPlot::~SPlot()
{
    while (m_pFirstContact) {
        SContact* c = m_pFirstContact;
        m_pFirstContact = c->m_pNext;
        delete c;
    }
}

bool SPlot::Reset()
{
    SetUpdateRate(1.0f / 60.0f);
    m_dLastUpdate = (g_pWorld ? g_pWorld->GetTime() : 0.0f) - m_fUpdateInterval;
    return true;
}

void SPlot::Update(float dt)
{
    SSystem::Update(dt);
}

int SPlot::Load(PFile*)
{
    return 0;
}

int SPlot::Store(PFile*)
{
    return 0;
}

SContact* SPlot::FindContactForUnit(SUnit* unit) const
{
    for (SContact* c = m_pFirstContact; c; c = c->m_pNext)
        if (c->m_pUnit == unit)
            return c;
    return nullptr;
}

SContact* SPlot::AddContact(SUnit* unit)
{
    SContact* c = new SContact(this, unit);
    ++m_nNextContactNumber;
    ChainAppend(&m_pFirstContact, &SContact::m_pNext, c);
    return c;
}

void SPlot::DropContact(SContact* contact)
{
    SUnit* owner = GetUnit();
    if (owner && owner->GetPhysicsObject() && owner->GetCategory() == UNIT_CAT_SUBMARINE
        && owner->GetPhysicsObject()->IsSubmerged()) {
        owner->SendToAI(this, EVENT_CONTACT_LOST, (intptr_t)contact);
        owner->HandleEvent(this, EVENT_CONTACT_LOST, (intptr_t)contact);
    } else if (m_pOwnerGroup) {
        m_pOwnerGroup->SendEventToUnits(this, EVENT_CONTACT_LOST, (intptr_t)contact);
        m_pOwnerGroup->SendToUnits(this, EVENT_CONTACT_LOST, (intptr_t)contact);
    } else if (GetAlignment() != -1 && g_pWorld) {
        g_pWorld->SendEventToAlignment(GetAlignment(), this, EVENT_CONTACT_LOST, (intptr_t)contact);
        g_pWorld->SendToAlignment(GetAlignment(), this, EVENT_CONTACT_LOST, (intptr_t)contact);
    }
    SWorld::SendToTopHandler(this, EVENT_CONTACT_LOST, (intptr_t)contact);
    ChainUnlink(&m_pFirstContact, &SContact::m_pNext, contact);
}

void SPlot::RemoveContactForUnit(SUnit* unit)
{
    if (SContact* c = FindContactForUnit(unit)) {
        DropContact(c);
        delete c;
    }
}

void SPlot::UpdateLocal()
{
    for (SContact* c = m_pFirstContact; c; c = c->m_pNext)
        c->UpdateLocal();
}
