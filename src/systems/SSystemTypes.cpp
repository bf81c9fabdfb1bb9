/*
 * Fills the factory of SSystem with the engine's own classes. Three small templates turn a class
 * into a pair of plain functions, one making a default object and one copying an object for
 * another unit, and hand both to SSystem::RegisterType under a type number. RegisterEngineSystems
 * runs through the numbers, so it has to be called before systems are created or cloned by these
 * types. Some classes serve several numbers.
 */
#include "systems/SAmmoStore.h"
#include "systems/SCommunication.h"
#include "systems/SCompartment.h"
#include "systems/SDamageControl.h"
#include "systems/SDirectorTorpedo.h"
#include "systems/SManeuver.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SPropSeaSteam.h"
#include "systems/SPropulsionAir.h"
#include "systems/SPropulsionSea.h"
#include "systems/SSensor.h"
#include "systems/SSensorESM.h"
#include "systems/SSensorLookout.h"
#include "systems/SSensorRDF.h"
#include "systems/SSensorRadar.h"
#include "systems/SSensorSonar.h"
#include "systems/SSystem.h"
#include "systems/SWeapon2.h"
#include "systems/SWeaponDirector.h"

namespace {

template <class T> SSystem* Make()
{
    return new T();
}

// The cast is unchecked: the source must really be a T, so a system's type number and its class
// have to agree with the table below.
template <class T> SSystem* Copy(const SSystem& source, SUnit* unit)
{
    return new T(static_cast<const T&>(source), unit);
}

// Taking both makers from one T keeps a number from pairing one class's maker with another's
// copier.
template <class T> void Register(uint32_t type)
{
    SSystem::RegisterType(type, Make<T>, Copy<T>);
}

} // namespace

void RegisterEngineSystems()
{
    Register<SPropulsionSea>(1);
    Register<SPropSeaSteam>(PROP_TYPE_STEAM);
    Register<SPropSeaTurboElec>(3);
    Register<SPropSeaDiesel>(4);
    Register<SPropSeaDieselElec>(5);
    Register<SPropSeaTorpedo>(8);
    // The maker takes no argument, so a default object is not told under which of these numbers it
    // was asked for.
    for (uint32_t type : { 9u, 10u, 11u })
        Register<SPropulsionAir>(type);
    Register<SPropSeaBoiler>(PROP_TYPE_BOILER);
    Register<SPropFuelStore>(15);
    Register<SManSeaRudder>(16);
    Register<SManSubmarine>(17);
    Register<SManFlightModel>(18);
    Register<SCommunication>(COMM_TYPE_RADIO);
    Register<SBridge>(HULL_TYPE_BRIDGE);
    Register<SCompartment>(50);
    Register<SDeck>(HULL_TYPE_DECK);
    Register<SDeck>(HULL_TYPE_FLIGHT_DECK);
    Register<SDamageControl>(53);
    Register<SSensorLookout>(SENSOR_TYPE_LOOKOUT);
    Register<SSensor>(SENSOR_TYPE_PLAIN);
    Register<SSensorRadar>(SENSOR_TYPE_RADAR_SURFACE);
    Register<SSensorRadar>(SENSOR_TYPE_RADAR_AIR);
    Register<SSensorSonar>(SENSOR_TYPE_SONAR);
    Register<SSensorESM>(SENSOR_TYPE_ESM);
    Register<SSensorRDF>(SENSOR_TYPE_RDF);
    for (uint32_t type : { 30u, 32u, 33u, 34u, 35u })
        Register<SWeapon2>(type);
    Register<SWeaponTurret>(31);
    Register<SAmmoStore>(44);
    for (uint32_t type : { 40u, 41u, 43u })
        Register<SWeaponDirector>(type);
    Register<SDirectorTorpedo>(42);
}
