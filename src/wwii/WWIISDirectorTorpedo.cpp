// The torpedo data computer: the fan over the tube sets, the speed setting
// and the gyro angle that allows for the torpedo's turn.

#include "wwii/WWIISDirectorTorpedo.h"

#include "systems/SIntercept.h"
#include "systems/SProjectile.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "wwii/WWIISUnitOrdnance.h"
#include "wwii/WWIISWeaponTorpedo.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float c_fPi = 3.14159265f;
constexpr float c_fTwoPi = 6.28318531f;
// A torpedo runs this far straight out of the tube before it turns, m.
constexpr float c_fTubeRun = 35.0f;
// The tubes are aimed inside this share of their arcs.
constexpr float c_fArcShare = 0.9f;
constexpr int c_nTurnRounds = 5;
constexpr float c_fTurnSettled = 0.0001f;
// A smaller change of the gyro angle leaves the launch turn as it is.
constexpr float c_fGyroStep = 0.0001f;

float IntoHalfTurn(float a)
{
    if (!std::isfinite(a))
        return a;
    a = std::fmod(a, c_fTwoPi);
    if (a > c_fPi)
        a -= c_fTwoPi;
    else if (a < -c_fPi)
        a += c_fTwoPi;
    return a;
}

float IntoFullTurn(float a)
{
    if (!std::isfinite(a))
        return a;
    a = std::fmod(a, c_fTwoPi);
    return a < 0.0f ? a + c_fTwoPi : a;
}

} // namespace

WWIISWeaponTorpedo* WWIISDirectorTorpedo::GetTubes(size_t i) const
{
    return i < m_aWeapons.size() ? dynamic_cast<WWIISWeaponTorpedo*>(m_aWeapons[i]) : nullptr;
}

float WWIISDirectorTorpedo::GetTorpedoTurnRate() const
{
    const WWIISWeaponTorpedo* tubes = GetTubes(0);
    const WWIISUnitOrdnance* unit = tubes ? tubes->GetTubeOrdnance(tubes->m_nCurrentTube) : nullptr;
    return unit ? unit->m_fMaxYawRate : 0.0f;
}

void WWIISDirectorTorpedo::ApplySettings()
{
    if (m_aWeapons.empty())
        return;
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    const float heading = body ? body->GetHeading(false) : 0.0f;
    const float course = m_fGyroAngle;
    const float tubes = IntoHalfTurn(course - m_fLaunchTurnAngle - heading);
    if (!std::isfinite(tubes))
        return;

    std::vector<bool> ready(m_aWeapons.size(), false);
    int total = 0;
    for (size_t i = 0; i < m_aWeapons.size(); ++i)
        if (WWIISWeaponTorpedo* w = GetTubes(i); w && w->CanFire(-1)) {
            ready[i] = true;
            total += w->CountReadyTubes();
        }

    const float fan = m_fSpread;
    const bool fanned = fan != 0.0f;
    float offset = 0.0f, step = 0.0f;
    if (!fanned) {
        if (m_aWeapons.size() == 2) {
            const float w = m_fSpreadAngle;
            offset = tubes < 0.0f ? w * 0.5f : -w * 0.5f;
            step = tubes < 0.0f ? -w : w;
        }
    } else {
        offset = (tubes < 0.0f ? 0.5f : -0.5f) * (float)total * fan;
        step = tubes < 0.0f ? -fan : fan;
    }

    for (size_t i = 0; i < m_aWeapons.size(); ++i) {
        WWIISWeaponTorpedo* w = GetTubes(i);
        if (!w)
            continue;
        const float share = ready[i] ? (float)w->CountReadyTubes() * step * 0.5f : 0.0f;
        if (fanned)
            offset += share;
        w->SetTrain(w->ClampToArcs(offset + tubes, 1.0f));
        w->SetFiringSettings(m_fDepth, m_fTorpedoSpeed, offset + course);
        w->SetRunRange(m_fRunRange);
        w->SetPatternLength(m_fPatternLength);
        w->SetTurnDiameter(m_fPatternValue2);
        w->SetTurnSide(m_uTurnSide != 0);
        offset += fanned ? share : step;
    }
}

void WWIISDirectorTorpedo::SetSpeed(float speed)
{
    if (!std::isfinite(speed))
        return;
    WWIISWeaponTorpedo* asked
        = m_pSelectedWeapon ? dynamic_cast<WWIISWeaponTorpedo*>(m_pSelectedWeapon) : GetTubes(0);
    if (const WWIISUnitOrdnance* unit = asked ? asked->GetTubeOrdnance(asked->m_nCurrentTube) : nullptr)
        speed = unit->GetSpeed(unit->FindNearestRangeSpeed(speed));
    if (speed != m_fTorpedoSpeed)
        m_bSolutionChanged = true;
    m_fTorpedoSpeed = speed;
    if (WWIISWeaponTorpedo* selected = dynamic_cast<WWIISWeaponTorpedo*>(m_pSelectedWeapon))
        selected->SetSpeed(speed);
    m_bAutoSpeed = false;
    if (m_bSolutionChanged) {
        m_fTrackingTime = 0.0f;
        TrackTarget(0.0f);
    }
}

bool WWIISDirectorTorpedo::ComputeGyroAngle(float* gyro)
{
    if (m_aWeapons.empty())
        return false;
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    const float heading = body ? body->GetHeading(false) : 0.0f;
    const float S = m_fTorpedoSpeed;
    float lead = 0.0f;
    bool ok = SolveLeadAngle(&lead, S, m_fTgtSpeed, m_fTgtCourse, m_fTgtBearing, nullptr);
    const float K = IntoFullTurn(m_fTgtBearing + lead);
    float T = 0.0f;
    ok = GetClosingTime(&T, S, m_fTgtSpeed, m_fTgtCourse, m_fTgtRange, K) && ok;
    const float relative = IntoHalfTurn(K - heading);
    WWIISWeaponTorpedo* first = GetTubes(0);
    const float P = IntoHalfTurn((first ? first->ClampToArcs(relative, c_fArcShare) : relative) + heading);
    const float a = IntoHalfTurn(K - P);
    float g = a;
    const float D = T * S;
    const float turnRate = GetTorpedoTurnRate();
    // Without a torpedo's turning circle only the run out of the tube counts.
    const float rho = turnRate > 0.0f ? S / turnRate : 0.0f;
    if (std::isfinite(D) && std::isfinite(a)) {
        for (int round = 0; round < c_nTurnRounds; ++round) {
            const float x = std::tan(std::fabs(g) * 0.5f) * rho + c_fTubeRun;
            // The law of cosines, as the crew's solution has it.
            const float L = std::sqrt(x * x + D * D - 2.0f * x * D * std::cos(a));
            if (!(L > 0.0f) || !std::isfinite(L))
                break;
            const float next = IntoHalfTurn(a + std::asin(std::clamp(x * std::sin(a) / L, -1.0f, 1.0f)));
            const float change = next - g;
            g = next;
            if (change * change < c_fTurnSettled)
                break;
        }
    }
    *gyro = g;
    return ok && std::isfinite(g) && std::fabs(g) <= c_fPi * 0.5f;
}

void WWIISDirectorTorpedo::TrackTarget(float dt)
{
    // The turn a torpedo makes after leaving the tube follows the boat's
    // heading as much as the solution: a boat that swings onto its firing
    // course between two solutions would otherwise aim with the turn of its
    // old heading and miss by the turn's offset.
    float gyro = 0.0f;
    const float turn = ComputeGyroAngle(&gyro) ? gyro : 0.0f;
    if (std::fabs(turn - m_fLaunchTurnAngle) > c_fGyroStep)
        m_fLaunchTurnAngle = turn;
    SDirectorTorpedo::TrackTarget(dt);
}
