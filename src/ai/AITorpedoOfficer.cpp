// The torpedo officer of a mount, and what both torpedo officers share: the
// spread, the running depth and the friendly-fire test along the track.
#include "ai/AITorpedoOfficer.h"

#include "ai/AIMessages.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIUnit.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SWeapon.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

#include <cmath>

namespace {

constexpr float c_fOneDegree = 0.017453294f;
constexpr float c_fTwoDegrees = 0.034906589f;
// Half angle of the track in which a friend blocks the shot (15 deg).
constexpr float c_fTrackHalfAngle = 0.2617f;
constexpr float c_fFriendlyFireWait = 5.0f;
// Time between the torpedoes of a salvo.
constexpr float c_fSalvoInterval = 3.0f;
constexpr float c_fAfterSalvo = 5.0f;

} // namespace

// A long shot gets the narrower spread; a range of exactly 5000 still gets two degrees.
float TorpedoSpreadFor(float range)
{
    return range > 5000.0f ? c_fOneDegree : c_fTwoDegrees;
}

// Height counts upwards, so a contact at -50 gives a depth of 52. A contact higher than 2 gives a
// negative result, which is not limited here.
float TorpedoDepthFor(float height)
{
    return 2.0f - height;
}

// The target itself and destroyed contacts never block a shot. The flag starts as false, so a
// contact for which IsFriendly sets nothing does not count as a friend. The first match in list
// order is returned.
SContact* FindFriendInTorpedoPath(ContactAimNode* list, SContact* target)
{
    for (ContactAimNode* n = list; n; n = n->pNext) {
        SContact* c = n->pContact;
        if (!c || c == target || (c->m_uFlags & CONTACT_DESTROYED))
            continue;
        bool friendly = false;
        c->IsFriendly(&friendly);
        if (friendly)
            return c;
    }
    return nullptr;
}

float TorpedoReportDelay(int32_t salvo)
{
    // Whole-number division: a salvo of 1 waits 1 s, 3 waits 2 s and 4 waits 3 s.
    return (float)(salvo / 2 + 1);
}

AITorpedoOfficer::AITorpedoOfficer() = default;

AITorpedoMount* AITorpedoOfficer::GetMount() const
{
    return dynamic_cast<AITorpedoMount*>(m_pWeapon);
}

// Each speed setting is tried on the mount itself to learn its run range, which leaves the mount
// on setting 2. Update picks the setting again from the target's range before it solves a shot.
void AITorpedoOfficer::UpdateRanges()
{
    AIWeaponOfficer::UpdateRanges();
    AITorpedoMount* mount = GetMount();
    if (!mount)
        return;
    float* ranges[3] = { &m_fSlowRange, &m_fMediumRange, &m_fFastRange };
    for (int32_t setting = 0; setting < 3; ++setting) {
        mount->SetSpeedSetting(setting);
        *ranges[setting] = mount->GetRunRange(mount->GetTorpedoSpeed());
    }
}

// Takes the fastest setting that still reaches the target. With a fast range of 4000 and a medium
// one of 7000, a target at 5000 gets setting 1. Anything at or beyond the medium range gets 0,
// without a test against the slow range.
int32_t AITorpedoOfficer::ChooseSpeedSetting(float range) const
{
    if (range < m_fFastRange)
        return 2;
    if (range < m_fMediumRange)
        return 1;
    return 0;
}

ContactAimNode* AITorpedoOfficer::ContactsInTorpedoPath(float course, float speed)
{
    SPlot* plot = GetPlot();
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!plot || !body)
        return nullptr;
    return plot->FindContactsInLineOfFire(
        c_fTrackHalfAngle, body->GetGeoPosition(false), course, 0.0f, speed, false, m_pUnit);
}

// Fires all loaded tubes as one salvo, or returns false when the mount is not ready for that many.
// The solution is handed over before the readiness test, so the mount keeps it even when nothing
// is fired, and the timers stay as they were.
bool AITorpedoOfficer::FireSpread(AITorpedoMount* mount, float depth, float speed, float course, float spread)
{
    const int32_t tubes = mount->CountLoadedTubes();
    mount->SetSolution(depth, speed, course);
    if (!mount->IsReadyFor(tubes))
        return false;
    mount->SetSpreadAngle(spread);
    m_pWeapon->FireSalvo(tubes, c_fSalvoInterval);
    m_ReadyTimer.Set(c_fAfterSalvo);
    // The battery counts one shot for the whole salvo, not one for each torpedo.
    if (AIWeaponBattery* battery = dynamic_cast<AIWeaponBattery*>(m_pBattery))
        battery->AddShot();
    m_ReportTimer.Set(TorpedoReportDelay(tubes));
    return true;
}

void AITorpedoOfficer::Update(float)
{
    // Comes before the idle and hold test, so a report already due goes out even when the officer
    // may not act.
    if (m_ReportTimer.CheckRunning() && m_pOwner)
        m_pOwner->OnMessage((intptr_t)this, AIMSG_OFFICER_REPORT, 0);
    if ((m_uOfficerFlags & (OFFICER_IDLE | OFFICER_HOLD)) || !m_pTarget)
        return;
    AIWeaponBattery* battery = dynamic_cast<AIWeaponBattery*>(m_pBattery);
    if ((m_pTarget->m_uFlags & CONTACT_DESTROYED) && battery && battery->GetUnit()) {
        AIBatteryDoneRecord record;
        // Stored before SetTarget drops the target, since the receiver needs to know which contact
        // is done.
        record.pContact = m_pTarget;
        record.nBattery = 4;
        SetTarget(nullptr, 0);
        battery->GetUnit()->SendToAI(this, AIMSG_BATTERY_DONE, (intptr_t)&record);
    }
    AITorpedoMount* mount = GetMount();
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    // The target is tested again because the block above may just have dropped it. A ready timer
    // that is not running counts as due.
    if (!m_ReadyTimer.IsDue() || !m_pTarget || !mount || !body)
        return;

    float range = 0.0f, err = 0.0f;
    m_pTarget->GetSlantRange(&range, &err, body->GetGeoPosition(true));
    // The setting must come first: it decides the torpedo speed, and both the intercept course and
    // the search for friends along the track depend on that speed.
    mount->SetSpeedSetting(ChooseSpeedSetting(range));
    const float speed = mount->GetTorpedoSpeed();
    float course = 0.0f, pitch = 0.0f, time = 0.0f;
    if (!m_pUnit->SolveInterceptWithPitch(m_pTarget, speed, &course, &pitch, &time)
        || !(range < m_fCloseRange))
        return;
    // The mount is trained before the friend and fire-order tests, so it follows the target even
    // while no shot is allowed. The gyro angle is taken from the course relative to the unit's
    // heading.
    m_pWeapon->SetTrain(mount->GetGyroAngle(course - body->GetHeading(false), 1.0f));

    ContactAimNode* path = ContactsInTorpedoPath(course, speed);
    SContact* friendInTheWay = FindFriendInTorpedoPath(path, m_pTarget);
    DeleteAimList(path);
    if (friendInTheWay) {
        // Until this runs out Update returns early, so the mount is not trained either.
        m_ReadyTimer.Set(c_fFriendlyFireWait);
        if (m_uOptions & 1u)
            LogPrintf("TORP: %s friendly-fire at %s!\n", m_pUnit->GetName(),
                friendInTheWay->GetUnit() ? friendInTheWay->GetUnit()->GetName() : "");
        return;
    }
    // While the weapon is firing, no new solution or spread is set on the mount.
    if (m_pWeapon->GetFlags() & WEAPON_FLAG_FIRING)
        return;

    float height = 0.0f, magnitude = 0.0f;
    m_pTarget->GetHeight(&height, &magnitude);
    const float depth = TorpedoDepthFor(height);
    const float spread = TorpedoSpreadFor(range);
    // Weapons free fires whatever the fire mode is; the mode counts only under a fire order.
    if (m_uOfficerFlags & OFFICER_WEAPONS_FREE) {
        FireSpread(mount, depth, speed, course, spread);
        return;
    }
    if (!(m_uOfficerFlags & OFFICER_FIRE_ORDERED))
        return;
    if (m_nFireMode == 0) {
        FireSpread(mount, depth, speed, course, spread);
    } else if (m_nFireMode == 2) {
        // The captain gives the word: until then the officer only reports
        // that the tubes are ready.
        mount->SetSolution(depth, speed, course);
        const int32_t tubes = mount->CountLoadedTubes();
        if (tubes > 0 && mount->IsReadyFor(tubes))
            ReportToCaptain(AIMSG_STOP_FIRING, 0);
    }
}

int AITorpedoOfficer::Save(PFile* file)
{
    int n = AIWeaponOfficer::Save(file);
    // The order of these fields is the saved format, and Load reads them in the same order.
    n += WriteBigEndian32(file, &m_fStoredFactor);
    n += WriteBigEndian32(file, &m_fFastRange);
    n += WriteBigEndian32(file, &m_fMediumRange);
    n += WriteBigEndian32(file, &m_fSlowRange);
    n += WriteBigEndian32(file, &m_nStoredCount);
    return n;
}

int AITorpedoOfficer::Load(PFile* file)
{
    int n = AIWeaponOfficer::Load(file);
    float factor = 0.0f, fast = 0.0f, medium = 0.0f, slow = 0.0f;
    int32_t count = 0;
    n += ReadBigEndian(file, &factor);
    n += ReadBigEndian(file, &fast);
    n += ReadBigEndian(file, &medium);
    n += ReadBigEndian(file, &slow);
    n += ReadBigEndian(file, &count);
    // The values are read into locals first, so a bad one leaves all five fields of this class
    // unchanged. The base class has already been loaded by then, and the return value still counts
    // what was read.
    if (!std::isfinite(factor) || !std::isfinite(fast) || !std::isfinite(medium) || !std::isfinite(slow)) {
        STATE_READ_FAULT(file, "torpedo officer: a range is not a number");
        return n;
    }
    m_fStoredFactor = factor;
    m_fFastRange = fast;
    m_fMediumRange = medium;
    m_fSlowRange = slow;
    m_nStoredCount = count;
    return n;
}
