// The submarine's torpedo-director officer: the director's settings and the
// salvo.
#include "ai/AITorpedoDirectorOfficer.h"

#include "ai/AIMessages.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AITorpedoOfficer.h"
#include "ai/AIUnit.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SDirectorTorpedo.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

#include <algorithm>

namespace {

constexpr float c_fTrackHalfAngle = 0.2617f;
constexpr float c_fFriendlyFireWait = 5.0f;
constexpr float c_fSalvoInterval = 3.0f;
constexpr float c_fAfterSalvo = 5.0f;
// The setting the director hands the tubes with the pattern leg.
constexpr float c_fPatternSetting = 200.0f;
// A solution this good is worth a salvo even when not every tube is ready.
constexpr float c_fFirmSolution = 0.9f;

} // namespace

// Null when there is no director or it is of another kind; Update and SetSpread then do nothing.
SDirectorTorpedo* AITorpedoDirectorOfficer::GetTorpedoDirector() const
{
    return dynamic_cast<SDirectorTorpedo*>(m_pDirector);
}

// The director must accept the contact before the officer takes it as its own target. A null
// contact drops the target, stows the weapons and counts as success.
bool AITorpedoDirectorOfficer::SetTarget(SContact* contact, uint32_t flags)
{
    if (!m_pDirector)
        return false;
    if (contact) {
        m_pDirector->ClearTargets();
        if (!m_pDirector->SetTarget(contact))
            return false;
        return AIDirectorOfficer::SetTarget(contact, flags);
    }
    // After a salvo m_pTarget is already null while the director was not told to clear its
    // targets, so they are left alone here as well.
    if (m_pTarget)
        m_pDirector->ClearTargets();
    AIWeaponOfficer::SetTarget(nullptr, 0);
    m_pDirector->StowWeapons();
    return true;
}

bool AITorpedoDirectorOfficer::OrderFire(SContact* contact, int32_t mode, int32_t count)
{
    if (!contact || !m_pDirector)
        return false;
    m_pDirector->ClearTargets();
    if (!m_pDirector->SetTarget(contact))
        return false;
    return AIWeaponOfficer::OrderFire(contact, mode, count);
}

void AITorpedoDirectorOfficer::SetSpread(float angle)
{
    SDirectorTorpedo* director = GetTorpedoDirector();
    if (!director)
        return;
    director->m_fSpread = angle;
    director->m_fSpreadAngle = angle;
    // The flag has to be up before TrackTarget runs, so that the new spread enters the solution
    // now and not at some later update.
    director->m_bSolutionChanged = true;
    director->TrackTarget(0.0f);
}

ContactAimNode* AITorpedoDirectorOfficer::ContactsInTorpedoPath(float course, float speed)
{
    SPlot* plot = GetPlot();
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!plot || !body)
        return nullptr;
    return plot->FindContactsInLineOfFire(
        c_fTrackHalfAngle, body->GetGeoPosition(false), course, 0.0f, speed, false, m_pUnit);
}

void AITorpedoDirectorOfficer::Update(float)
{
    SDirectorTorpedo* director = GetTorpedoDirector();
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!m_pOwner || !director || !body)
        return;
    if (m_ReportTimer.CheckRunning())
        m_pOwner->OnMessage((intptr_t)this, AIMSG_OFFICER_REPORT, 0);
    // The contact goes into the record before SetTarget drops it. The record is a local, so its
    // address is good only during the SendToAI call. With the target gone, the next test ends this
    // update.
    if (m_pTarget && (m_pTarget->m_uFlags & CONTACT_DESTROYED)) {
        AIBatteryDoneRecord record;
        record.pContact = m_pTarget;
        record.nBattery = 4;
        SetTarget(nullptr, 0);
        m_pUnit->SendToAI(this, AIMSG_BATTERY_DONE, (intptr_t)&record);
    }
    if (!m_ReadyTimer.IsDue() || !m_pTarget)
        return;

    float range = 0.0f, err = 0.0f;
    m_pTarget->GetSlantRange(&range, &err, body->GetGeoPosition(true));
    const float spread = TorpedoSpreadFor(range);
    float height = 0.0f, magnitude = 0.0f;
    m_pTarget->GetHeight(&height, &magnitude);
    const float depth = TorpedoDepthFor(height);
    // The speed follows the torpedo loaded again.
    director->m_bAutoSpeed = true;
    // With no weapon loaded the speed is -1, which ends the update before an intercept is solved.
    const float speed = director->m_aWeapons.empty()
        ? -1.0f
        : director->GetWeaponTorpedoSpeed(director->m_aWeapons.front());
    if (speed < 0.0f)
        return;
    float course = 0.0f, pitch = 0.0f, time = 0.0f;
    if (!m_pUnit->SolveInterceptWithPitch(m_pTarget, speed, &course, &pitch, &time)
        || !(range < m_fCloseRange))
        return;

    // The friend found is still used after the list is deleted, so this relies on DeleteAimList
    // freeing the nodes but not the contacts they point to.
    ContactAimNode* path = ContactsInTorpedoPath(course, speed);
    SContact* friendInTheWay = FindFriendInTorpedoPath(path, m_pTarget);
    DeleteAimList(path);
    if (friendInTheWay) {
        m_ReadyTimer.Set(c_fFriendlyFireWait);
        if (IsTracing())
            LogPrintf("TORP: %s friendly-fire at %s!\n", m_pUnit->GetName(),
                friendInTheWay->GetUnit() ? friendInTheWay->GetUnit()->GetName() : "");
        return;
    }
    // Weapons free passes straight on to the salvo, whatever the fire mode. Otherwise a fire order
    // is needed, and only mode 0 goes on; mode 2 reports as soon as one tube can fire.
    if (!(m_uOfficerFlags & OFFICER_WEAPONS_FREE)) {
        if (!(m_uOfficerFlags & OFFICER_FIRE_ORDERED))
            return;
        if (m_nFireMode == 2) {
            if (director->CanFire(1))
                ReportToCaptain(AIMSG_STOP_FIRING, 0);
            return;
        }
        if (m_nFireMode != 0)
            return;
    }

    // The settings go to the tubes with the gyro angle the director has
    // solved (each setting hands them over).
    SetSpread(spread);
    // The depth is 2 minus the target's height, so a contact at height 5 would give -3; the floor
    // of 1 keeps the setting positive.
    director->SetDepth(std::max(1.0f, depth));
    // The near case ends at a range of 1400. At 1400 the run range is 1600 with a pattern of 400;
    // at 3000 it is 3500 with a pattern of 1000.
    const bool near = range / 2.0f <= 700.0f;
    director->SetRunRange(range + (near ? 200.0f : 500.0f));
    director->SetPatternLength(near ? 400.0f : 1000.0f);
    director->SetPatternValue2(c_fPatternSetting);
    // A salvo goes when every tube of it is ready, or with a firm solution
    // on what is ready.
    if (!director->CanFire(m_nSalvoSize) && !(director->GetSolutionQuality() > c_fFirmSolution))
        return;
    director->OrderSalvo(m_nSalvoSize, c_fSalvoInterval);
    // Cleared directly and not through SetTarget, which would also clear the director's targets
    // and stow its weapons just after the salvo was ordered. The officer then waits for a new
    // target.
    m_pTarget = nullptr;
    m_ReadyTimer.Set(c_fAfterSalvo);
    CountShot();
    // With the default salvo of three the report is due after 2 s. It is sent at the top of
    // Update, before the target is looked at, so losing the target does not hold it back.
    m_ReportTimer.Set(TorpedoReportDelay(m_nSalvoSize));
}

int AITorpedoDirectorOfficer::Save(PFile* file)
{
    // Load reads in the same order, the base class first; a field added to one must be added to
    // the other at the same place.
    int n = AIDirectorOfficer::Save(file);
    n += WriteBigEndian32(file, &m_nSalvoSize);
    return n;
}

int AITorpedoDirectorOfficer::Load(PFile* file)
{
    int n = AIDirectorOfficer::Load(file);
    n += ReadBigEndian(file, &m_nSalvoSize);
    return n;
}
