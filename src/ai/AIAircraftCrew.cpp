// The aircraft AI's crew, built from the systems its unit carries: the
// pilot, the operators of the radars, sonar and radio, and the weapon
// officers in their batteries.
#include "ai/AIAircraft.h"

#include "ai/AIDirectorOfficer.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIPilot.h"
#include "ai/AISimAttackListOfficer.h"
#include "ai/AITorpedoOfficer.h"
#include "engine/PLog.h"
#include "systems/SPropulsion.h"
#include "systems/SSensor.h"
#include "systems/SWeaponDirector.h"
#include "world/SUnit.h"

#include <new>

namespace {

// Emitter control option bit of a radar operator: the set transmits.
constexpr uint32_t OPERATOR_ACTIVE = 0x4;
// Reporting bits of the radio operator cleared at start; 0x8000 has no
// meaning of its own here.
constexpr uint32_t RADIO_CLEARED = EMITTER_FULL_REPORT | EMITTER_RADIO_SILENCE | 0x8000u;

constexpr uint32_t SENSOR_TYPE_SURFACE_RADAR = 22;
constexpr uint32_t SENSOR_TYPE_AIR_RADAR = 23;
constexpr uint32_t SENSOR_TYPE_SONAR_SET = 26;
constexpr uint32_t SENSOR_ACTIVE_CAPABLE = 0x400000;
constexpr uint32_t WEAPON_TYPE_TORPEDO_MOUNT = 32;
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
    pilot->SetPropulsion(propulsion);
    propulsion->m_pNavigator = pilot;
    SSystem* maneuver = unit->GetManeuver();
    if (!maneuver)
        return false;
    maneuver->m_pNavigator = pilot;
    pilot->SetOwner(this);
    pilot->SetUnit(unit);
    pilot->m_pCmdr = m_pCmdr;
    return true;
}

bool AIAircraft::CreateSensorOfficers(SUnit* unit)
{
    for (SSystem* s = unit ? unit->m_pSensors : nullptr; s; s = s->GetNext()) {
        switch (s->GetType()) {
        case SENSOR_TYPE_SURFACE_RADAR:
            if (!m_pSurfaceRadar)
                m_pSurfaceRadar
                    = AIEmitterControl::ForSystem(unit, s, OPERATOR_ACTIVE, "(m_pSurfaceRadar==NULL)");
            break;
        case SENSOR_TYPE_AIR_RADAR:
            if (!m_pAirRadar)
                m_pAirRadar = AIEmitterControl::ForSystem(unit, s, OPERATOR_ACTIVE, "(m_pAirRadar==NULL)");
            break;
        case SENSOR_TYPE_SONAR_SET:
            // Only a set that can transmit gets an operator (a dipping or
            // buoy sonar worked from the air).
            if (!m_pSonar && (s->GetFlags() & SENSOR_ACTIVE_CAPABLE))
                m_pSonar = AIEmitterControl::ForSystem(unit, s, 0, "(m_pSonar==NULL)");
            break;
        default:
            break;
        }
    }
    if (!m_pCommunications)
        m_pCommunications = AIEmitterControl::ForSystem(
            unit, unit ? unit->m_pRadios : nullptr, 0, "(m_pCommunications==NULL)");
    m_pCommunications->m_uFlags = (m_pCommunications->m_uFlags & ~RADIO_CLEARED) | EMITTER_TIGHT_REPORT;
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
    for (SSystem* s = unit->m_pWeapons; s; s = s->GetNext()) {
        SWeapon* mount = dynamic_cast<SWeapon*>(s);
        if (!mount || mount->GetType() != WEAPON_TYPE_TORPEDO_MOUNT)
            continue;
        if (!m_pTorpedoBattery) {
            m_pTorpedoBattery = new (std::nothrow) AITorpedoBattery();
            if (!m_pTorpedoBattery)
                return false;
            m_pTorpedoBattery->SetUnit(unit);
        }
        AITorpedoOfficer* officer = new (std::nothrow) AITorpedoOfficer();
        if (!officer)
            return false;
        if (!m_pTorpedoBattery->Add(officer)) {
            delete officer;
            return false;
        }
        officer->m_pBattery = m_pTorpedoBattery;
        officer->m_pSubclassRef = mount->GetDirector();
        officer->m_pWeapon = mount;
        officer->UpdateRanges();
        // The plain default close range: a torpedo bomber drops well inside
        // its torpedo's reach anyway.
        officer->SetCloseRange(-1.0f);
        officer->m_pCmdr = m_pCmdr;
        officer->SetUnit(unit);
        officer->SetOwner(this);
        mount->m_pAIOfficer = officer;
    }
    if (bAttackList && !m_pAttackListOfficer) {
        AISimAttackListOfficer* officer = new (std::nothrow) AISimAttackListOfficer();
        if (!officer)
            AIRCRAFT_FATAL("!m_pAttackListOfficer");
        m_pAttackListOfficer = officer;
        officer->SetUnit(unit);
        officer->UpdateRanges();
        officer->SetCloseRange(-1.0f);
        officer->m_pCmdr = m_pCmdr;
        officer->SetOwner(this);
    }
    return true;
}
