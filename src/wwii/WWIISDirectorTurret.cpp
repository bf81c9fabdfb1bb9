// The gun director: salvoes over the mounts, the solution laid on every
// mount, and the anti-aircraft director's targets shared out.

#include "wwii/WWIISDirectorTurret.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "world/SWorld.h"
#include "wwii/WWIISWeaponTurret.h"

#include <algorithm>

namespace {

// Runs a set of guns in one of two ways, chosen by the director number. A tracking director
// follows one target: Update advances its clocks, carries the salvo on and calls TrackTarget,
// which passes the target values to the mounts. The sharing director instead works from a queue of
// contacts that SetTarget and DropTarget edit, and AssignTargets spreads that queue over the
// mounts after each change and again on every update.
constexpr uint32_t c_uGunTurret = 31;

WWIISWeaponTurret* AsMount(SWeapon* w)
{
    // Null entries and weapons of other types give null, which the loops over m_aWeapons skip.
    return w && w->GetType() == c_uGunTurret ? dynamic_cast<WWIISWeaponTurret*>(w) : nullptr;
}

} // namespace

void WWIISDirectorTurret::Update(float)
{
    float elapsed = 0.0f;
    if (IsWorkingDirector()) {
        const double now = g_pWorld ? g_pWorld->GetTime() : 0.0;
        // The step is measured on the world clock since the last working update; the parameter is
        // ignored.
        elapsed = (float)(now - m_dLastUpdate);
        m_dLastUpdate = now;
        m_fTimeSinceSalvoShot += elapsed;
        m_fTrackingTime += elapsed;
        ContinueSalvo(SALVO_GAP, nullptr);
    }
    if (m_nDirectorNumber == SHARING_DIRECTOR)
        AssignTargets();
    else
        TrackTarget(elapsed);
}

void WWIISDirectorTurret::TrackTarget(float dt)
{
    if (!IsWorkingDirector())
        return;
    // The base step goes first, so the mounts are laid on the target values as it leaves them.
    SDirectorTurret::TrackTarget(dt);
    for (SWeapon* w : m_aWeapons)
        if (WWIISWeaponTurret* mount = AsMount(w))
            mount->AimAt(m_fTgtBearing, m_fTgtRange, m_fTgtHeight, m_fTgtCourse, m_fTgtSpeed);
}

bool WWIISDirectorTurret::SetTarget(SContact* contact)
{
    if (contact)
        SetFlags(SYSTEM_FLAG_ON);
    if (m_nDirectorNumber != SHARING_DIRECTOR)
        return SDirectorTurret::SetTarget(contact);
    AddQueuedContact(contact);
    AssignTargets();
    return false;
}

bool WWIISDirectorTurret::DropTarget(SContact* contact)
{
    if (m_nDirectorNumber != SHARING_DIRECTOR)
        return SDirectorTurret::DropTarget(contact);
    if (!contact) {
        if (m_aQueuedContacts.empty())
            return false;
        contact = m_aQueuedContacts.front();
    }
    if (!RemoveQueuedContact(contact))
        return false;
    // Mounts must let go of the contact here: AssignTargets returns at once on an empty queue and
    // would leave them on it.
    for (SWeapon* w : m_aWeapons)
        if (WWIISWeaponTurret* mount = AsMount(w))
            if (mount->GetTargetContact() == contact)
                mount->SetTarget(nullptr);
    AssignTargets();
    return true;
}

void WWIISDirectorTurret::AssignTargets()
{
    const int targets = (int)m_aQueuedContacts.size();
    if (targets == 0)
        return;
    const int mounts = (int)std::count_if(
        m_aWeapons.begin(), m_aWeapons.end(), [](SWeapon* w) { return w && w->GetType() == c_uGunTurret; });
    if (mounts == 0)
        return;
    const int n = std::min(targets, mounts);
    // With 6 mounts and 2 targets, n is 2 and k is 3. With 2 mounts and 5 targets, n is 2 and k is
    // 1, and the last three targets wait in the queue.
    const int k = mounts / n;
    // Each of the first n targets goes to the next k weapons of the list.
    size_t next = 0;
    for (int t = 0; t < n; ++t) {
        for (int j = 0; j < k && next < m_aWeapons.size(); ++j, ++next)
            if (WWIISWeaponTurret* mount = AsMount(m_aWeapons[next]))
                mount->SetTarget(m_aQueuedContacts[(size_t)t]);
    }
}

// ---- State block ---------------------------------------------------------------------------

int WWIISDirectorTurret::Store(PFile* file)
{
    return WriteStateSize(file, StoreState(file));
}

int WWIISDirectorTurret::Load(PFile* file)
{
    int n = 0;
    bool failed = false;
    {
        UStateReadScope scope(file);
        n = LoadState(file);
        if (!StateReadFailed(file))
            n = STATE_READ_SIZE(file, n);
        if (scope.Failed()) {
            failed = true;
            LogPrintf("Gun director block refused: %s\n", scope.GetError());
        }
    }
    if (!failed)
        return n;
    // The refusal comes after the read scope has closed; the log line needs the scope's error text
    // and so stays inside.
    return RefuseLoaded(file, "damaged gun director block");
}
