// The vessel AI's crew, built from the systems its unit carries: the helm,
// the operators of the radars, sonar and radio, and the weapon officers in
// their batteries.
#include "ai/AIVessel.h"

#include "ai/AIDepthChargeGunner.h"
#include "ai/AIDirectorOfficer.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AITorpedoDirectorOfficer.h"
#include "ai/AIVesselNavigator.h"
#include "engine/PLog.h"
#include "systems/SPropulsion.h"
#include "systems/SSensor.h"
#include "systems/SWeaponDirector.h"
#include "world/SObject.h"
#include "world/SUnit.h"

#include <new>

namespace {

// Emitter control option bits of a sensor operator: the sonar transmits
// (active) or only listens (passive).
constexpr uint32_t OPERATOR_ACTIVE = 0x4;
constexpr uint32_t OPERATOR_PASSIVE = 0x8;
constexpr uint32_t SENSOR_TYPE_SONAR_SET = 26;
constexpr uint32_t SENSOR_ACTIVE_CAPABLE = 0x400000;
// Ammunition kind the crew bits look for in a battery's store: rounds that
// burst in the air.
constexpr uint32_t AMMO_KIND_AIRBURST = 2;

#define VESSEL_FATAL(text) FatalError(-1, text, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__)

// Where each director number's officer serves.
struct DirectorPost
{
    int32_t nNumber;
    AIDirectorBattery* AIVessel::*pBattery;
    const char* szMissing;
};

const DirectorPost kDirectorPosts[] = {
    { 1, &AIVessel::m_pMainDirectors, "!m_pMainDirectors" },
    { 2, &AIVessel::m_pSecondaryDirectors, "!m_pSecondaryDirectors" },
    { 3, &AIVessel::m_pAADirectors, "!m_pAADirectors" },
    { 4, &AIVessel::m_pDepthChargeRacks, "!m_pDepthChargeRacks" },
    { 5, &AIVessel::m_pDepthChargeThrowers, "!m_pDepthChargeThrowers" },
    { 6, &AIVessel::m_pTorpedoDirector, "!m_pTorpedoDirector" },
};

// The officer a director number gets, with its officer bits set.
AIDirectorOfficer* MakeDirectorOfficer(int32_t number)
{
    AIDirectorOfficer* officer = nullptr;
    switch (number) {
    case 1:
    case 2:
    case 3:
        officer = new (std::nothrow) AIDirectorOfficer();
        break;
    case 4:
    case 5:
        if (AIDepthChargeGunner* gunner = new (std::nothrow) AIDepthChargeGunner()) {
            gunner->SetThrower(number == 5);
            officer = gunner;
        }
        break;
    default:
        officer = new (std::nothrow) AITorpedoDirectorOfficer();
        break;
    }
    if (!officer)
        VESSEL_FATAL("!pOfficer");
    if (number == 1)
        officer->m_uOfficerFlags |= OFFICER_SURFACE_BATTERY | OFFICER_MAIN_BATTERY;
    else if (number == 2)
        officer->m_uOfficerFlags
            = (officer->m_uOfficerFlags | OFFICER_SURFACE_BATTERY) & ~OFFICER_MAIN_BATTERY;
    else if (number == 3)
        officer->m_uOfficerFlags &= ~OFFICER_SURFACE_BATTERY;
    return officer;
}

} // namespace

bool AIVessel::CreateNavigator(SUnit* unit)
{
    SPropulsion* propulsion = unit ? dynamic_cast<SPropulsion*>(unit->GetPropulsion()) : nullptr;
    if (!propulsion)
        return false;
    // A submarine's class has made its submarine navigator already.
    AINavigator* nav = GetNavigator();
    if (!nav) {
        delete m_pNavigator;
        nav = new AIVesselNavigator();
        m_pNavigator = nav;
    }
    if (SObject* body = unit->GetPhysicsObject())
        nav->m_fOrderedHeading = body->GetHeading(false);
    return PostNavigator(nav, unit, propulsion);
}

bool AIVessel::CreateSensorOfficers(SUnit* unit)
{
    for (SSystem* s = unit ? unit->m_pSensors : nullptr; s; s = s->GetNext()) {
        if (PostRadarOperator(unit, s) || s->GetType() != SENSOR_TYPE_SONAR_SET)
            continue;
        // Every further sonar adds what it can do to the one operator.
        const uint32_t bit = (s->GetFlags() & SENSOR_ACTIVE_CAPABLE) ? OPERATOR_ACTIVE : OPERATOR_PASSIVE;
        if (!m_pSonar)
            m_pSonar = AIEmitterControl::ForSystem(unit, s, bit, "(m_pSonar==NULL)");
        else
            m_pSonar->m_uFlags |= bit;
    }
    PostRadioOperator(unit);
    return true;
}

bool AIVessel::CreateCrew(SUnit* unit, bool bAttackList)
{
    if (!unit)
        return false;
    for (const DirectorPost& post : kDirectorPosts) {
        SWeaponDirector* director = unit->FindDirector(post.nNumber);
        if (!director)
            continue;
        AIDirectorOfficer* officer = MakeDirectorOfficer(post.nNumber);
        if (!PostDirectorOfficer(
                this->*post.pBattery, officer, director, unit, this, m_pCmdr, post.szMissing))
            return false;
        if (post.nNumber == 1 || post.nNumber == 2) {
            bool armed = false, airburst = false;
            for (SWeapon* w : director->m_aWeapons) {
                if (!w)
                    continue;
                armed = true;
                airburst = airburst || w->CountStoredRounds(AMMO_KIND_AIRBURST) > 1;
            }
            const uint32_t armedBit = post.nNumber == 1 ? VESSEL_MAIN_ARMED : VESSEL_SECONDARY_ARMED;
            const uint32_t airburstBit
                = post.nNumber == 1 ? VESSEL_MAIN_AA_ROUNDS : VESSEL_SECONDARY_AA_ROUNDS;
            m_uOptions = armed ? (m_uOptions | armedBit) : (m_uOptions & ~armedBit);
            m_uOptions = airburst ? (m_uOptions | airburstBit) : (m_uOptions & ~airburstBit);
        }
    }
    if (!PostTorpedoOfficers(m_pTorpedoBattery, unit, this, m_pCmdr, 5))
        return false;
    if (bAttackList)
        PostAttackListOfficer(unit);
    return true;
}
