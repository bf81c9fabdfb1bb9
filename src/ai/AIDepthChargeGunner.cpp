// The depth-charge gunner: depth settings, the drop and its report.
#include "ai/AIDepthChargeGunner.h"

#include "ai/AIMessages.h"
#include "ai/AIUnit.h"
#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SWeaponDirector.h"

#include <algorithm>
#include <cmath>

namespace {

// The shallowest setting of a charge, and the step between settings.
constexpr float c_fShallowest = 15.0f;
constexpr float c_fSettingStep = 17.0f;
// How far a thrower casts its charge abeam (62.5 yards).
constexpr float c_fThrowRange = 57.15f;
constexpr uint32_t c_uNotFound = 0x80000u;

} // namespace

AIDepthChargeGunner::AIDepthChargeGunner()
{
    // Idle until a drop is planned.
    m_DropTimer.Stop();
}

// The whole steps that fit between 15 m and the depth give k, and the draw then moves the setting
// j steps off it. At 60 m k is 2, so r = 70 leaves 49 m, r = 10 gives 83 m and r = 11 gives 15 m.
float AIDepthChargeGunner::DepthSettingFor(float depth, int32_t r)
{
    if (depth < c_fShallowest)
        return c_fShallowest;
    const int32_t k = (int32_t)((depth - c_fShallowest) / c_fSettingStep);
    // Deep targets are harder to judge: the setting is off more often.
    int32_t j = 0;
    // Down to 50 m, 8 draws in 100 are two steps off and 22 are one step off; deeper, it is 20 and
    // 40.
    if (depth <= 50.0f)
        j = r < 8 ? 2 : (r < 30 ? 1 : 0);
    else
        j = r < 20 ? 2 : (r < 60 ? 1 : 0);
    // The parity of the same draw picks the side, odd for shallower and even for deeper. Only k -
    // j can go negative, so only this side needs the floor.
    if (r & 1)
        return std::max(c_fShallowest, c_fShallowest + c_fSettingStep * (float)(k - j));
    return c_fShallowest + c_fSettingStep * (float)(k + j);
}

float AIDepthChargeGunner::RoundDepthSetting(float depth)
{
    if (depth < c_fShallowest)
        return c_fShallowest;
    return DepthSettingFor(depth, GetRandom() % 100);
}

bool AIDepthChargeGunner::PlanDrop(float delay, int32_t count, float interval, float depth)
{
    if (count <= 0)
        return false;
    // The negated comparison also catches a NaN, which would pass a plain test for zero or less.
    if (!(delay > 0.0f))
        delay = 0.75f;
    if (!(interval >= 1.0f))
        interval = 1.0f;
    m_DropTimer.Set(delay);
    m_nCount = count;
    m_fInterval = interval;
    m_fDepth = RoundDepthSetting(std::fabs(depth));
    // Spans the delay and the whole pattern with a margin: 5 charges 4 s apart after 10 s give 36
    // s. Update sets it afresh once the charges go.
    m_ReportTimer.Set((float)count * interval * 1.25f + delay + 1.0f);
    return true;
}

bool AIDepthChargeGunner::SetTarget(SContact* contact, uint32_t flags)
{
    if (!m_pOwner)
        return false;
    m_uOfficerFlags &= ~(OFFICER_FRESH_TARGET | c_uNotFound);
    m_pOwner->SetDepthChargeChoice(m_bThrower ? 6 : 5);
    return AIDirectorOfficer::SetTarget(contact, flags);
}

// Replaces the base step without calling it, so the gunfire and special rounds of
// AIDirectorOfficer::Update do not run for this officer.
void AIDepthChargeGunner::Update(float)
{
    if (!m_pOwner || !m_pDirector)
        return;
    if (m_ReportTimer.CheckRunning())
        m_pOwner->OnMessage((intptr_t)this, AIMSG_RESUME_STATION, 0);
    if (!m_DropTimer.CheckRunning())
        return;
    // A director of another kind counts as having no charges, so the return for n < 1 also
    // protects the later uses of this pointer.
    AIDepthChargeDirector* charges = dynamic_cast<AIDepthChargeDirector*>(m_pDirector);
    const int32_t n = std::min(charges ? charges->CountChargesReady() : 0, m_nCount);
    if (n < 1) {
        // Nothing to drop: the pattern is over at the next step.
        m_ReportTimer.Set(0.0f);
        return;
    }
    const bool trace = IsTracing();
    if (trace)
        LogPrintf("DC Gunner beginning drop\n");
    if (!charges->CanDrop(n)) {
        if (trace)
            LogPrintf("  ** not ready **\n");
        return;
    }
    if (trace)
        LogPrintf("  ready!\n");
    m_fDepth = std::max(m_fDepth, c_fShallowest);
    charges->SetDepthSetting(m_fDepth, m_bThrower ? c_fThrowRange : 0.0f);
    charges->DropCharges(n, m_fInterval);
    // Timed again from the drop itself and for the charges really released: 4 of them 4 s apart
    // give 21 s.
    m_ReportTimer.Set((float)n * m_fInterval * 1.25f + 1.0f);
    // The director keeps its own target until the pattern is down.
    m_pTarget = nullptr;
}

int AIDepthChargeGunner::Save(PFile* file)
{
    int n = AIDirectorOfficer::Save(file);
    const float drop = m_DropTimer.Remaining();
    n += WriteBigEndian32(file, &m_fDepth);
    n += WriteBigEndian32(file, &drop);
    n += WriteBigEndian32(file, &m_fInterval);
    n += WriteBigEndian32(file, &m_nCount);
    return n;
}

int AIDepthChargeGunner::Load(PFile* file)
{
    int n = AIDirectorOfficer::Load(file);
    // Read into locals in the order Save wrote them, so damaged values never reach the gunner's
    // own fields.
    float depth = 0.0f, drop = 0.0f, interval = 0.0f;
    int32_t count = 0;
    n += ReadBigEndian(file, &depth);
    n += ReadBigEndian(file, &drop);
    n += ReadBigEndian(file, &interval);
    n += ReadBigEndian(file, &count);
    if (!std::isfinite(depth) || !std::isfinite(drop) || !std::isfinite(interval) || count < 0) {
        STATE_READ_FAULT(file, "depth-charge gunner: a depth, time or count is damaged");
        return n;
    }
    m_fDepth = depth;
    RestoreTimer(m_DropTimer, drop);
    m_fInterval = interval;
    m_nCount = count;
    return n;
}
