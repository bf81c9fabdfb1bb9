// The gun and anti-aircraft director officer: its targets, its choice of
// ammunition, special rounds, and the step that opens fire.
#include "ai/AIDirectorOfficer.h"

#include "ai/AIMessages.h"
#include "ai/AIOfficerBattery.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cmath>

namespace {

// How often a special round (a star shell) goes up over its contact.
constexpr float c_fSpecialInterval = 30.0f;
// Half angle of the line of fire in which a friend blocks the shot (15 deg).
constexpr float c_fFireLineHalfAngle = 0.2617f;
// How long a shot blocked by a friend waits before the next look.
constexpr float c_fFriendlyFireWait = 5.0f;
// Below this assessment the target is not worth a round.
constexpr float c_fLeastScore = 0.01f;

// Without a world the time stays at 0, so a special deadline above 0 cannot pass.
float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

const char* UnitName(const SUnit* unit)
{
    return unit ? unit->GetName() : "";
}

} // namespace

AIDirectorOfficer::AIDirectorOfficer()
{
    m_pDirector = nullptr;
    CancelSpecialFire();
}

// Clears the record of special fire only; the director keeps its target. A deadline of 0 is what
// marks special fire as off for Update.
void AIDirectorOfficer::CancelSpecialFire()
{
    m_nSpecialAmmoId = -1;
    m_fSpecialDeadline = 0.0f;
    m_pSpecialWeapon = nullptr;
    m_nSpecialGun = 0;
    m_pSpecialTarget = nullptr;
}

// An officer whose battery is missing or is not an AIWeaponBattery fires without being counted.
void AIDirectorOfficer::CountShot()
{
    if (AIWeaponBattery* battery = dynamic_cast<AIWeaponBattery*>(m_pBattery))
        battery->AddShot();
}

bool AIDirectorOfficer::SetTarget(SContact* contact, uint32_t flags)
{
    if (!m_pDirector)
        return false;
    if (!contact) {
        // The director is told while m_pTarget still names the contact, before the base class
        // takes the null target.
        if (m_pTarget) {
            m_pDirector->DropTarget(m_pTarget);
            AIWeaponOfficer::SetTarget(nullptr, 0);
        } else if (m_pSpecialTarget) {
            // Special fire can leave the director holding a contact while m_pTarget is null, so
            // that contact has to be released here.
            m_pDirector->DropTarget(m_pSpecialTarget);
        }
        m_pDirector->StowWeapons();
        CancelSpecialFire();
        return true;
    }
    // The director is asked first: if it refuses, the officer's target and the choice of
    // ammunition stay as they were.
    if (!m_pDirector->SetTarget(contact))
        return false;
    // A repeated order for the same contact skips this, so the guns' preload choice is not made
    // again.
    if (contact != m_pTarget)
        ChooseAmmunition(contact);
    return AIWeaponOfficer::SetTarget(contact, flags);
}

bool AIDirectorOfficer::OrderFire(SContact* contact, int32_t mode, int32_t count)
{
    if (!contact || !m_pDirector || !m_pDirector->SetTarget(contact))
        return false;
    if (contact != m_pTarget)
        ChooseAmmunition(contact);
    return AIWeaponOfficer::OrderFire(contact, mode, count);
}

void AIDirectorOfficer::DropTarget(SContact* contact)
{
    AIWeaponOfficer::DropTarget(contact);
    if (m_pSpecialTarget == contact)
        CancelSpecialFire();
}

void AIDirectorOfficer::RebindTarget(SPlot* plot)
{
    AIWeaponOfficer::RebindTarget(plot);
    // The special target is found again in the given plot by the ID of its unit. With no plot or
    // no unit there is nothing to search by, and the pointer is left alone.
    if (plot && m_pSpecialTarget && m_pSpecialTarget->GetUnit())
        m_pSpecialTarget = plot->FindContactByUnitId(m_pSpecialTarget->GetUnit()->GetID(), 0);
}

void AIDirectorOfficer::UpdateRanges()
{
    if (!m_pDirector) {
        AIWeaponOfficer::UpdateRanges();
        return;
    }
    float shortest = 0.0f, longest = 0.0f;
    // Only the far end of the span is kept, and when the director has no span to give the previous
    // maximum range stands.
    if (m_pDirector->GetRangeSpan(&shortest, &longest))
        m_fMaxRange = longest;
}

bool AIDirectorOfficer::SetDirectorTarget(SContact* contact, bool bSet)
{
    if (!m_pDirector)
        return false;
    // Here bSet is ignored. The officer's own m_pTarget is not touched by this method, only the
    // director's targets.
    if (!contact) {
        m_pDirector->ClearTargets();
        return true;
    }
    return bSet ? m_pDirector->SetTarget(contact) : m_pDirector->DropTarget(contact);
}

// Fires the first round at once and leaves the repeats to Update. If the officer has another
// target, the contact replaces it; if it has none, m_pTarget stays null afterwards so that the
// ordinary salvo code in Update is never reached.
bool AIDirectorOfficer::StartSpecialFire(uint32_t ammoType, SContact* contact)
{
    if (!contact) {
        CancelSpecialFire();
        return true;
    }
    if (!m_pDirector || m_pDirector->m_aWeapons.empty())
        return false;
    SWeapon* weapon = m_pDirector->m_aWeapons.front();
    if (!weapon)
        return false;
    m_pSpecialTarget = contact;
    if (!m_pTarget) {
        // The director takes the contact and the officer is free to fire,
        // but only the special rounds engage it.
        SetTarget(contact, OFFICER_WEAPONS_FREE);
        m_pTarget = nullptr;
    } else if (m_pTarget != contact) {
        SetTarget(contact, OFFICER_WEAPONS_FREE);
    }
    // SetTarget may have cancelled an earlier special fire; this one stands.
    m_pSpecialTarget = contact;
    m_pSpecialWeapon = weapon;
    m_nSpecialGun = 0;
    // The first round goes up below, so the deadline is for the second one, 30 s from now.
    m_fSpecialDeadline = Now() + c_fSpecialInterval;
    m_nSpecialAmmoId = (int32_t)weapon->FindAmmoIdOfType(ammoType);
    weapon->LoadGun(0, (uint32_t)m_nSpecialAmmoId, true);
    weapon->FireGun(0);
    return true;
}

// Sets the preferred ammunition and also OFFICER_AA_ENGAGEMENT, the flag by which Update picks
// between guns firing singly and a director salvo. It must therefore run whenever the target
// changes.
void AIDirectorOfficer::ChooseAmmunition(SContact* contact)
{
    if (!contact || !m_pDirector)
        return;
    uint32_t category = 0;
    contact->GetCategory(&category);
    uint32_t primary = AMMO_KIND_ARMOR_PIERCING, secondary = AMMO_KIND_HIGH_EXPLOSIVE;
    switch (category & UNIT_CAT_MASK) {
    case UNIT_CAT_AIRCRAFT:
        m_uOfficerFlags |= OFFICER_AA_ENGAGEMENT;
        primary = secondary = AMMO_KIND_ANTIAIRCRAFT;
        break;
    case UNIT_CAT_VEHICLE:
    case UNIT_CAT_EMPLACEMENT:
    case UNIT_CAT_PERSONNEL:
        m_uOfficerFlags &= ~OFFICER_AA_ENGAGEMENT;
        primary = AMMO_KIND_HIGH_EXPLOSIVE;
        secondary = AMMO_KIND_ARMOR_PIERCING;
        break;
    default:
        m_uOfficerFlags &= ~OFFICER_AA_ENGAGEMENT;
        break;
    }
    // The second kind is tried only on a weapon that turns down the first, so the guns of one
    // director may end up with different kinds.
    for (SWeapon* w : m_pDirector->m_aWeapons)
        if (w && !w->SelectPreloadType(primary))
            w->SelectPreloadType(secondary);
}

ContactAimNode* AIDirectorOfficer::ContactsInLineOfFire()
{
    return m_pDirector ? m_pDirector->PredictHits(c_fFireLineHalfAngle) : nullptr;
}

// Walks the list from the nearest contact. A friend ahead of an enemy blocks the shot, while an
// enemy ahead of a friend leaves it clear. The target itself and destroyed friends are passed
// over, and the search goes on behind them.
SContact* AIDirectorOfficer::FindFriendInLineOfFire()
{
    ContactAimNode* list = ContactsInLineOfFire();
    SContact* blocker = nullptr;
    for (ContactAimNode* n = list; n; n = n->pNext) {
        SContact* c = n->pContact;
        if (!c)
            continue;
        bool friendly = false;
        c->IsFriendly(&friendly);
        // The first contact that is not a friend takes the rounds.
        if (!friendly)
            break;
        if (c != m_pTarget && !(c->m_uFlags & CONTACT_DESTROYED)) {
            blocker = c;
            break;
        }
    }
    // The nodes are freed on every path out of the loop; the result is the contact a node pointed
    // to, not the node.
    DeleteAimList(list);
    return blocker;
}

void AIDirectorOfficer::GiveUpTarget(int32_t batteryCode)
{
    AIBatteryDoneRecord record;
    // Copied before SetTarget below clears the target, since the unit still has to be told which
    // contact is finished.
    record.pContact = m_pTarget;
    record.nBattery = batteryCode;
    SetTarget(nullptr, 0);
    // SetTarget returns before its own cancel when there is no director, so special fire is
    // stopped here as well.
    CancelSpecialFire();
    // The record is a local, so its address is good only for the duration of this call.
    if (m_pUnit)
        m_pUnit->SendToAI(this, AIMSG_BATTERY_DONE, (intptr_t)&record);
}

// Runs special fire first, then a chain of checks that each end the step, and lastly the shot. The
// order matters: special fire has to come before the test of m_pTarget, which may be null while
// special rounds are being fired.
void AIDirectorOfficer::Update(float)
{
    if ((m_uOfficerFlags & (OFFICER_IDLE | OFFICER_HOLD)) || !m_pUnit || !m_pDirector)
        return;
    const bool trace = IsTracing();
    const float now = Now();
    if (m_fSpecialDeadline > 0.0f && m_pSpecialWeapon && m_pSpecialTarget && now > m_fSpecialDeadline) {
        // Counted from now and not from the old deadline, so a late step fires one round instead
        // of catching up on several.
        m_fSpecialDeadline = now + c_fSpecialInterval;
        m_pSpecialWeapon->LoadGun(m_nSpecialGun, (uint32_t)m_nSpecialAmmoId, true);
        m_pSpecialWeapon->FireGun(m_nSpecialGun);
    }
    if (!m_pTarget)
        return;
    if (trace)
        LogPrintf("Unit %s secondary director has target\n", m_pUnit->GetName());
    bool submerged = false;
    m_pTarget->IsSubmerged(&submerged);
    // A submerged target is kept, not given up, so firing can resume on a later step once it
    // surfaces.
    if (submerged)
        return;
    if (m_pTarget->m_uFlags & CONTACT_DESTROYED) {
        GiveUpTarget((m_uOfficerFlags & OFFICER_MAIN_BATTERY) ? 2 : 3);
        return;
    }
    // Also enforces the 5 s wait set below when a friend blocks the shot.
    if (!m_ReadyTimer.IsDue())
        return;
    if (trace) {
        LogPrintf("  tgt alive/not submerged\n");
        if (m_uOfficerFlags & OFFICER_WEAPONS_FREE)
            LogPrintf("  weapons free!\n");
    }
    bool engaged = false;
    if (m_uOfficerFlags & OFFICER_AA_ENGAGEMENT) {
        if (AssessTgt(&engaged, 3) < c_fLeastScore)
            return;
        // Every gun loaded with anti-aircraft rounds fires as it bears.
        for (SWeapon* w : m_pDirector->m_aWeapons)
            if (w && w->GetTubeAmmoType(w->m_nCurrentTube) == AMMO_KIND_ANTIAIRCRAFT && w->CanFire(-1))
                w->FireSalvo(-1, 0.0f);
        // Aircraft end here, so the director's salvo, the search for friends and the shot count
        // below apply to other targets only.
        return;
    }
    if (!m_pDirector->CanFire(-1) || AssessTgt(&engaged, 0) < c_fLeastScore)
        return;
    if (trace)
        LogPrintf("  Is ready\n");
    // Checked last, since it builds a list of predicted hits; a blocked shot puts off the next
    // look by 5 s.
    if (SContact* friendInTheWay = FindFriendInLineOfFire()) {
        m_ReadyTimer.Set(c_fFriendlyFireWait);
        if (trace)
            LogPrintf("DIRECTOR: %s friendly-fire at %s!\n", m_pUnit->GetName(),
                UnitName(friendInTheWay->GetUnit()));
        return;
    }
    if (trace)
        LogPrintf("  * firing *\n");
    m_pDirector->OrderSalvo(-1, 0.0f);
    CountShot();
}

int AIDirectorOfficer::Save(PFile* file)
{
    int n = AIWeaponOfficer::Save(file);
    n += WriteBigEndian32(file, &m_fSpecialDeadline);
    n += WriteBigEndian32(file, &m_nSpecialAmmoId);
    n += WriteBigEndian32(file, &m_nSpecialGun);
    // Pointers cannot be stored, so the contact is saved as its unit's ID and the weapon as its
    // system number, with 0 for none.
    const int32_t target
        = (m_pSpecialTarget && m_pSpecialTarget->GetUnit()) ? m_pSpecialTarget->GetUnit()->GetID() : 0;
    n += WriteBigEndian32(file, target);
    const uint32_t weapon = m_pSpecialWeapon ? (uint32_t)m_pSpecialWeapon->GetNumber() : 0u;
    n += WriteBigEndian32(file, weapon);
    return n;
}

// Must read in the order Save writes. The base class goes first, then the deadline, ammunition,
// gun, target and weapon.
int AIDirectorOfficer::Load(PFile* file)
{
    int n = AIWeaponOfficer::Load(file);
    float deadline = 0.0f;
    int32_t target = 0;
    uint32_t weapon = 0;
    n += ReadBigEndian(file, &deadline);
    n += ReadBigEndian(file, &m_nSpecialAmmoId);
    n += ReadBigEndian(file, &m_nSpecialGun);
    n += ReadBigEndian(file, &target);
    n += ReadBigEndian(file, &weapon);
    // FindSystem takes a 16-bit number, so a larger one would be cut down to another system's:
    // 0x10001 would become 1.
    if (!std::isfinite(deadline) || weapon > 0xFFFFu) {
        STATE_READ_FAULT(file, "director officer: special fire is damaged");
        // The ammunition and gun were read straight into the members, so they have to be reset
        // along with the rest.
        CancelSpecialFire();
        return n;
    }
    m_fSpecialDeadline = deadline;
    m_pSpecialTarget = target != 0 ? FindContact(target) : nullptr;
    SSystem* system = (weapon != 0 && m_pUnit) ? m_pUnit->FindSystem((uint16_t)weapon) : nullptr;
    // A number that belongs to a system other than a weapon gives null here, and Update then fires
    // no special rounds.
    m_pSpecialWeapon = dynamic_cast<SWeapon*>(system);
    return n;
}
