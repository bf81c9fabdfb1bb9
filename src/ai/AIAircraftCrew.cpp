// The aircraft AI's crew, built from the systems its unit carries: the
// pilot, the operators of the radars, sonar and radio, and the weapon
// officers in their batteries.
#include "ai/AIAircraft.h"

#include "ai/AIDirectorOfficer.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIPilot.h"
#include "engine/PLog.h"
#include "systems/SPropulsion.h"
#include "systems/SSensor.h"
#include "systems/SWeaponDirector.h"
#include "world/SUnit.h"

#include <new>

namespace {

constexpr uint32_t SENSOR_TYPE_SONAR_SET = 26;
constexpr uint32_t SENSOR_ACTIVE_CAPABLE = 0x400000;
// The anti-aircraft director.
constexpr int32_t AA_DIRECTOR = 3;

#define AIRCRAFT_FATAL(text) FatalError(-1, text, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__)

} // namespace

bool AIAircraft::CreatePilot(SUnit* unit)
{
    SPropulsion* propulsion = unit ? dynamic_cast<SPropulsion*>(unit->GetPropulsion()) : nullptr;
    if (!propulsion)
        return false;
    AIPilot* pilot = GetPilot();
    if (!pilot) {
        pilot = new (std::nothrow) AIPilot();
        if (!pilot)
            return false;
        delete m_pNavigator;
        m_pNavigator = pilot;
    }
    return PostNavigator(pilot, unit, propulsion);
}

bool AIAircraft::CreateSensorOfficers(SUnit* unit)
{
    for (SSystem* s = unit ? unit->m_pSensors : nullptr; s; s = s->GetNext()) {
        if (PostRadarOperator(unit, s) || s->GetType() != SENSOR_TYPE_SONAR_SET)
            continue;
        // Only a set that can transmit gets an operator (a dipping or buoy
        // sonar worked from the air).
        if (!m_pSonar && (s->GetFlags() & SENSOR_ACTIVE_CAPABLE))
            m_pSonar = AIEmitterControl::ForSystem(unit, s, 0, "(m_pSonar==NULL)");
    }
    PostRadioOperator(unit);
    return true;
}

bool AIAircraft::CreateCrew(SUnit* unit, bool bAttackList)
{
    if (!unit)
        return false;
    if (SWeaponDirector* director = unit->FindDirector(AA_DIRECTOR)) {
        AIDirectorOfficer* officer = new (std::nothrow) AIDirectorOfficer();
        if (!officer)
            AIRCRAFT_FATAL("!pOfficer");
        officer->m_uOfficerFlags
            = (officer->m_uOfficerFlags & ~OFFICER_SURFACE_BATTERY) | OFFICER_MAIN_BATTERY;
        if (!PostDirectorOfficer(m_pAADirectors, officer, director, unit, this, m_pCmdr, "!m_pAADirectors"))
            return false;
    }
    // The plain default close range for the torpedo officers: a torpedo
    // bomber drops well inside its torpedo's reach anyway.
    if (!PostTorpedoOfficers(m_pTorpedoBattery, unit, this, m_pCmdr, 0))
        return false;
    if (bAttackList)
        PostAttackListOfficer(unit);
    return true;
}
