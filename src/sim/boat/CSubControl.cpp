/*
 * Ties the player's submarine, a world unit with a physics body and a render model, to the
 * stations that show and command it. The constructor reads settings, finds the model, works out
 * the depth marks and looks up weapons and sensors in an order where later steps use earlier
 * results. After a saved game is loaded, OnGameLoaded repeats the model part, because the old node
 * pointers no longer apply. The queries read the unit afresh and mostly fall back to a neutral
 * value when a part is absent. Damage queries map a sub-system number to a condition and then to a
 * damage level.
 */
#include "sim/boat/CSubControl.h"

#include "sim/app/CKV2Sim.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"

#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "scene/RTransform.h"
#include "systems/SCompartment.h"
#include "systems/SDirectorTorpedo.h"
#include "systems/SManeuver.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SSensor.h"
#include "systems/SWeapon.h"
#include "ui/IHandler.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cmath>
#include <cstring>

CSubControl* g_pSubControl = nullptr;
// Shared by all boats: ReadSimIni uses it as the default for its key and writes the result back,
// so a value carries over to the next boat until ResetStatics clears it.
bool CSubControl::c_bDeveloperSwitch = false;

namespace {

constexpr float c_fTwoPi = 6.2831853f;

// The weapon kinds the stations ask about.
constexpr uint32_t WEAPON_KIND_DECK_GUN = 1;
constexpr uint32_t WEAPON_KIND_MACHINE_GUN = 3;
constexpr uint32_t WEAPON_KIND_TORPEDO_TUBE = 6;

// The world's rule flags each realism switch keeps.
constexpr uint32_t WORLD_RULE_LIMITED_AMMO = 0x100;
constexpr uint32_t WORLD_RULE_LIMITED_FUEL = 0x200;
constexpr uint32_t WORLD_RULE_DUD_TORPEDOES = 0x400;
constexpr uint32_t WORLD_RULE_LIMITED_BATTERY = 0x800;
constexpr uint32_t WORLD_RULE_REAL_RELOADS = 0x1000;
constexpr uint32_t WORLD_RULE_VULNERABILITY = 0x2000;
constexpr uint32_t WORLD_RULE_RUN_AGROUND = 0x4000;
constexpr uint32_t WORLD_RULE_REAL_SAILING = 0x8000;
constexpr uint32_t WORLD_RULE_LIMITED_DEPTH = 0x10000;
constexpr uint32_t WORLD_RULE_CASCADING_FLOODING = 0x20000;

// Height of the periscope base above the keel by boat type (metres).
constexpr float c_aPeriscopeBase[4] = { 9.2f, 10.0f, 10.6f, 12.0f };

// The war layer's gun mounts are all of one system type; the anti-aircraft
// director's guns are the machine guns.
constexpr uint32_t SYSTEM_TYPE_GUN_MOUNT = 31;
constexpr uint32_t SYSTEM_TYPE_TORPEDO_TUBE = 32;
constexpr int32_t GUN_CLASS_ANTI_AIRCRAFT = 3;

// A weapon that states its own kind is judged by that alone. Only kind 0 falls through to the
// system type, where the gun class separates machine guns from deck guns.
bool IsWeaponOfKind(const SWeapon* weapon, uint32_t kind)
{
    if (weapon->m_uWeaponKind == kind)
        return true;
    if (weapon->m_uWeaponKind != 0)
        return false;
    switch (kind) {
    case WEAPON_KIND_TORPEDO_TUBE:
        return weapon->GetType() == SYSTEM_TYPE_TORPEDO_TUBE;
    case WEAPON_KIND_MACHINE_GUN:
        return weapon->GetType() == SYSTEM_TYPE_GUN_MOUNT && weapon->m_nGunClass == GUN_CLASS_ANTI_AIRCRAFT;
    case WEAPON_KIND_DECK_GUN:
        return weapon->GetType() == SYSTEM_TYPE_GUN_MOUNT && weapon->m_nGunClass != GUN_CLASS_ANTI_AIRCRAFT;
    default:
        return false;
    }
}

// Looks for digits anywhere in the class text, and the first match wins, so the order of the tests
// matters: a text with both 9 and 7 gives 2. The result stays within 0..3, which c_aPeriscopeBase
// relies on as its index.
int32_t BoatTypeFromClass(const char* text)
{
    if (std::strstr(text, "21") != nullptr)
        return 3;
    if (std::strstr(text, "9") != nullptr)
        return 2;
    if (std::strstr(text, "7") != nullptr)
        return 1;
    return 0;
}

float WrapHeading(float a)
{
    // fmod keeps the sign of its input, so a negative angle needs one more turn: -0.5 stays -0.5
    // here and becomes about 5.783 below.
    a = std::fmod(a, c_fTwoPi);
    if (a < 0.0f)
        a += c_fTwoPi;
    return a;
}

} // namespace

// Builds the boat's state step by step. Where a needed part is absent, m_pszMissingPart names the
// first one found and later checks leave that text alone. ReadSimIni has to run before
// CopyRealism, since the latter may take back the flooding rule the former has just set.
CSubControl::CSubControl(SUnit* unit, RScene* scene)
{
    // 1. The tables start empty (member initialisers).
    // 2. Sim.ini.
    ReadSimIni();
    // 3. The unit and the scene; the crew as it sails, and the engineer's
    // phrase for each sub-system's damage.
    m_pUnit = unit;
    m_pScene = scene;
    m_nCrewCount = unit != nullptr ? unit->GetCrew() : 0;
    for (int32_t s = 0; s < SUB_SYS_CNT; ++s)
        m_aDamageReports[s].nPhrase = DamagePhrase(s);
    // 4. Every mission starts paused; the first frame sets the real cap.
    m_nTimeCompression = 0;
    m_nMaxTimeCompression = 512;
    // The steps below use m_pUnit without testing it, so a null unit ends the setup here, with
    // only the settings, crew count, phrases and time limits filled in.
    if (m_pUnit == nullptr) {
        m_pszMissingPart = "m_pUnit == 0";
        return;
    }
    // 5. The model.
    SObject* body = m_pUnit->GetPhysicsObject();
    // Must come before SetDepthMarks and FindModelNodes, which both read m_pObject.
    TakeModel();
    // 6. The boat type.
    m_eBoatType = BoatTypeFromClass(m_pUnit->m_szClass);
    // 7. Realism.
    CopyRealism();
    // 8. Orders and depth marks.
    m_bSurfaced = body == nullptr || (body->GetFlags() & OBJ_FLAG_SURFACED) != 0;
    // The order starts at the depth the boat already has, so IsDiving is false until a deeper
    // order is given.
    m_fOrderedDepth = GetReferenceDepth();
    // Needs m_eBoatType for the periscope base. It also zeroes the snorkel position, so it must
    // precede FindModelNodes, which raises it again for a boat that is snorkeling.
    SetDepthMarks();
    // 9. Model nodes.
    FindModelNodes();
    // 10. Directors and weapons: the boat cannot fight without them.
    if (m_pszMissingPart == nullptr && m_pUnit->FindDirector(3) == nullptr)
        m_pszMissingPart = "m_pAABatteryDir == 0";
    if (m_pszMissingPart == nullptr && m_pUnit->FindDirector(6) == nullptr)
        m_pszMissingPart = "m_pTorpedoDir == 0";
    CountWeaponsForStations();
    // The tubes with their stores, and the deck gun and machine guns, under
    // the player's hand; they also give the stations their counts.
    SetupTubes();
    SetupGuns();
    // 12. Sensors.
    FindSensors();
    // 13. The clock and the air.
    m_fLastTime = Now();
    m_fFrameTime = 0.0f;
    // The dive clock, the frame clock and the day or night check all start from the same reading
    // of the mission time.
    m_fDiveStart = m_fLastTime;
    m_fCO2Endurance = DrawCO2Endurance();
    CheckDayNight(m_fLastTime);
}

CSubControl::~CSubControl()
{
    ShowPauseDialog(false);
    FreeRadioAndSightings();
}

// Static values outlive the object, so they need their own reset when another mission follows in
// the same process.
void CSubControl::ResetStatics()
{
    c_bDeveloperSwitch = false;
    c_fSevenSecondStamp = 0.0f;
}

// Reads the tuning values and passes them to the world. The starting values here serve as the
// defaults, and they are also what the world receives when the file cannot be opened.
void CSubControl::ReadSimIni()
{
    float fireThreshold = 0.1f;
    float probability = 0.999f;
    float sensitivity = 1.0f;
    bool cascading = true;
    bool cheat = c_bDeveloperSwitch;
    UFileProfile ini(g_pathHome, "Sim.ini");
    if (ini.Open()) {
        ini.GetFloat("SECONDARY_EXPLOSIONS", "FireThreshold", &fireThreshold, fireThreshold);
        ini.GetFloat("SECONDARY_EXPLOSIONS", "Probability", &probability, probability);
        ini.GetFloat("SONAR", "Sensitivity", &sensitivity, sensitivity);
        ini.GetBool("FLOODING", "Cascading", &cascading, cascading);
        ini.GetBool("VANTRELL", "Cheat", &cheat, cheat);
        ini.Close();
    }
    // Stored before the test for a world, so the switch takes effect even when there is no world
    // to receive the other values.
    c_bDeveloperSwitch = cheat;
    if (g_pWorld == nullptr)
        return;
    // Outside data: a value that is no number leaves the world's own.
    if (std::isfinite(fireThreshold))
        g_pWorld->m_fFireThreshold = fireThreshold;
    if (std::isfinite(probability))
        g_pWorld->m_fFireSpreadChance = probability;
    if (std::isfinite(sensitivity))
        g_pWorld->m_fDetectionScale = sensitivity;
    // Unlike CopyRealism, this can turn the flag on as well as off.
    if (cascading)
        g_pWorld->m_nFlags |= WORLD_RULE_CASCADING_FLOODING;
    else
        g_pWorld->m_nFlags &= ~WORLD_RULE_CASCADING_FLOODING;
}

// Copies the realism switches into the boat and then applies them to the world's rule flags. The
// boat's own copies and g_bExternalViewAllowed are set even when there is no world.
void CSubControl::CopyRealism()
{
    const CRealismSettings& r = g_realism;
    m_bLimitedAmmo = r.IsSet(CRealismSettings::LIMITED_AMMO);
    m_bLimitedFuel = r.IsSet(CRealismSettings::LIMITED_FUEL);
    m_bDudTorpedoes = r.IsSet(CRealismSettings::DUD_TORPEDOES);
    m_bLimitedBattery = r.IsSet(CRealismSettings::LIMITED_BATTERY);
    m_bRealReloads = r.IsSet(CRealismSettings::REAL_RELOADS);
    m_bVulnerability = r.IsSet(CRealismSettings::VULNERABILITY);
    m_fVulnerabilityScale = r.m_fVulnerabilityScale;
    m_bRunAground = r.IsSet(CRealismSettings::RUN_AGROUND);
    m_bRealSailingModel = r.IsSet(CRealismSettings::REAL_SAILING_MODEL);
    m_bCrewVoicesTranslated = r.IsSet(CRealismSettings::CREW_VOICES_TRANSLATED);
    m_bFloodingCanWorsen = r.IsSet(CRealismSettings::FLOODING_CAN_WORSEN);
    g_bExternalViewAllowed = r.IsSet(CRealismSettings::EXTERNAL_VIEW);
    if (g_pWorld == nullptr)
        return;
    struct Rule
    {
        bool on;
        uint32_t flag;
    };
    const Rule rules[] = {
        { m_bLimitedAmmo, WORLD_RULE_LIMITED_AMMO },
        { m_bLimitedFuel, WORLD_RULE_LIMITED_FUEL },
        { m_bDudTorpedoes, WORLD_RULE_DUD_TORPEDOES },
        { m_bLimitedBattery, WORLD_RULE_LIMITED_BATTERY },
        { m_bRealReloads, WORLD_RULE_REAL_RELOADS },
        { m_bVulnerability, WORLD_RULE_VULNERABILITY },
        { m_bRunAground, WORLD_RULE_RUN_AGROUND },
        { m_bRealSailingModel, WORLD_RULE_REAL_SAILING },
        // Cascading flooding needs both the Sim.ini key and this switch.
        { m_bFloodingCanWorsen, WORLD_RULE_CASCADING_FLOODING },
        { r.IsSet(CRealismSettings::LIMITED_DEPTH), WORLD_RULE_LIMITED_DEPTH },
    };
    // Flags are only cleared here, never set, so a rule holds only if the world already had it and
    // the switch is on too. With the Cascading key true but FLOODING_CAN_WORSEN off, bit 0x20000
    // ends up cleared.
    for (const Rule& rule : rules)
        if (!rule.on)
            g_pWorld->m_nFlags &= ~rule.flag;
    g_pWorld->m_fPlayerScale = m_fVulnerabilityScale;
}

// Works out the depths the boat is steered by and the height of the eye. Without a physics body
// the marks come from the two defaults: periscope depth (5 + 25) / 2 = 15, awash depth 2 and
// snorkel depth 5.5.
void CSubControl::SetDepthMarks()
{
    float minSubmerged = 5.0f;
    float maxPeriscope = 25.0f;
    if (const SObject* body = m_pUnit->GetPhysicsObject()) {
        minSubmerged = body->MinSubmergedDepth();
        maxPeriscope = body->GetMaxPeriscopeDepth();
        const auto* sub = dynamic_cast<const SObjectSubmarine*>(body);
        // Crush and test depth are taken only from a submarine body on a unit of the submarine
        // category; otherwise both members keep the values they had.
        if (sub != nullptr && m_pUnit->GetCategory() == UNIT_CAT_SUBMARINE) {
            m_fCrushDepth = sub->m_fCrushDepth;
            m_fTestDepth = sub->m_fTestDepth;
        }
    }
    m_fSurfaceDepth = 5.0f;
    m_fSnorkelPos = 0.0f;
    m_fSnorkelOrder = 0.0f;
    m_fDraught = 0.0f;
    if (m_pObject != nullptr) {
        float box[6] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
        m_pObject->GetBoundingBox(box);
        // The box's third value is the model's lowest point, negative below its origin, so -4.7
        // gives a draught of 4. Without a model the draught stays 0.
        m_fDraught = std::floor(-box[2]);
    }
    m_fPeriMax = 5.9f;
    m_fPeriBase = c_aPeriscopeBase[m_eBoatType];
    // The base is measured from the keel and the model from its origin, so the draught is taken
    // off: type 1 with a draught of 4 puts the eye at 10.0 - 4 = 6.
    m_vEyePos = RVector3(0.0f, m_fPeriBase - m_fDraught, 0.0f);
    // This mark and the two below compare with GetReferenceDepth, not with GetDepth, which adds
    // the draught.
    m_fPeriscopeDepth = (minSubmerged + maxPeriscope) / 2.0f;
    m_fAwashDepth = minSubmerged - 3.0f;
    m_fSnorkelDepth = minSubmerged + 0.5f;
}

// Looks up the moving parts of the model by name. A part that is not found leaves its pointer as
// it was, which is why OnGameLoaded clears them all first. The rest positions are read from the
// nodes as they stand, so this must run before anything has moved them.
void CSubControl::FindModelNodes()
{
    if (m_pObject == nullptr)
        return;
    if (RObject* snorkel = m_pObject->FindObject("Snorkel")) {
        if (HasSnorkel()) {
            // A boat already snorkeling starts with the mast fully up and ordered up, so it does
            // not have to rise first.
            if (m_pUnit->IsSnorkeling()) {
                m_fSnorkelPos = 1.0f;
                m_fSnorkelOrder = 1.0f;
            }
            m_pSnorkelNode = snorkel->FindObject("d3");
            if (m_pSnorkelNode != nullptr) {
                m_vSnorkelRest = m_pSnorkelNode->GetPosition();
                // The rest position lies 4 units below the place the model gives the node: a node
                // at y = 6 rests at y = 2.
                m_vSnorkelRest.y -= 4.0f;
            }
            AnimateSnorkel();
        } else {
            snorkel->m_uFlags &= ~0x8u;
        }
    }
    if (RObject* rudder = m_pObject->FindObject("Rudder_1"))
        m_apRudderNodes[0] = rudder->FindObject("d6");
    if (RObject* rudder = m_pObject->FindObject("Rudder_2"))
        m_apRudderNodes[1] = rudder->FindObject("d8");
    m_pPeriscopeNode = m_pObject->FindObject("Periscope");
    if (m_pPeriscopeNode != nullptr)
        m_vPeriscopeRest = m_pPeriscopeNode->GetPosition();
    if (RObject* planes = m_pObject->FindObject("BPlane"))
        m_pBowPlanes = planes->m_pTransform;
    if (RObject* planes = m_pObject->FindObject("SPlane"))
        m_pSternPlanes = planes->m_pTransform;
}

// Walks the weapon list and counts what the stations can show. The totals are zeroed first, so it
// can be called again without adding to old counts.
void CSubControl::CountWeaponsForStations()
{
    m_nTubeCnt = 0;
    m_bHasDeckGun = false;
    m_nMGCnt = 0;
    for (SSystem* system = m_pUnit->m_pWeapons; system != nullptr; system = system->GetNext()) {
        auto* weapon = dynamic_cast<SWeapon*>(system);
        if (weapon == nullptr)
            continue;
        // One weapon may hold several tubes, and one that gives no number counts as a single tube:
        // weapons with 4 and 0 guns make 5 tubes. Machine guns are counted by weapon instead.
        if (IsWeaponOfKind(weapon, WEAPON_KIND_TORPEDO_TUBE))
            m_nTubeCnt += weapon->m_nNumGuns > 0 ? weapon->m_nNumGuns : 1;
        else if (IsWeaponOfKind(weapon, WEAPON_KIND_DECK_GUN))
            m_bHasDeckGun = true;
        else if (IsWeaponOfKind(weapon, WEAPON_KIND_MACHINE_GUN))
            ++m_nMGCnt;
    }
}

// Takes the sensors from the unit along with their present state, so the stations start with what
// the sensors are really doing. If the list holds two of one type, the later one is kept.
void CSubControl::FindSensors()
{
    for (SSystem* system = m_pUnit->m_pSensors; system != nullptr; system = system->GetNext()) {
        // The list links plain systems, so an entry that is not a sensor is passed over.
        auto* sensor = dynamic_cast<SSensor*>(system);
        if (sensor == nullptr)
            continue;
        switch (sensor->GetType()) {
        case SENSOR_TYPE_RADAR:
            m_pRadar = sensor;
            m_bRadarOn = (sensor->GetFlags() & 0x1) != 0;
            m_bRadarManual = (sensor->GetFlags() & SENSOR_FLAG_MANUAL_SWEEP) != 0;
            m_fRadarBearing = sensor->GetSweepCentreBearing();
            break;
        case SENSOR_TYPE_ESM:
            m_pRadarDetector = sensor;
            break;
        case SENSOR_TYPE_SONAR:
            m_pSonar = sensor;
            m_bSonarOn = (sensor->GetFlags() & 0x1) != 0;
            m_fSonarBearing = sensor->GetSweepCentreBearing();
            break;
        default:
            break;
        }
    }
}

// Fetches the render object from the physics body and records whether it is there. It is called
// both at construction and after a load, so it must cope with a model that has appeared or gone
// since the last call.
void CSubControl::TakeModel()
{
    const SObject* body = m_pUnit->GetPhysicsObject();
    m_pObject = body != nullptr ? body->GetRenderObject() : nullptr;
    m_pShipNode = nullptr;
    if (m_pObject == nullptr) {
        if (m_pszMissingPart == nullptr)
            m_pszMissingPart = "m_pObject == 0";
        return;
    }
    // Only this method's own message is withdrawn once a model is found; a report about another
    // missing part stays. The text is compared, so it must match the one set above.
    if (m_pszMissingPart != nullptr && std::strcmp(m_pszMissingPart, "m_pObject == 0") == 0)
        m_pszMissingPart = nullptr;
    m_pShipNode = m_pObject->FindObject("x_Ship");
}

// Brings the boat back in line with a world that has just been loaded. Masts go straight to their
// final position, since their motion was not under way in this object.
void CSubControl::OnGameLoaded()
{
    if (m_pUnit == nullptr)
        return;
    // The world has given its units new render objects: the model and its
    // nodes are found again.
    m_apRudderNodes[0] = m_apRudderNodes[1] = nullptr;
    // Cleared before the search, because FindModelNodes writes only what it finds, and returns at
    // once without a model. Old pointers would otherwise still refer to the former model.
    m_pBowPlanes = m_pSternPlanes = nullptr;
    m_pSnorkelNode = nullptr;
    m_pPeriscopeNode = nullptr;
    TakeModel();
    FindModelNodes();
    // Day or night is looked at again at once where the boat now is.
    m_fNextDayNightCheck = Now() + 0.1f;
    // Torpedoes that were running when the game was saved get their tracks.
    RebuildTracks();
    // A periscope raised when the game was saved is up again at once.
    if (m_pUnit->GetControlFlags() & UNIT_CTRL_LOOKOUTS_UP) {
        // Full height with no motion left means the periscope stands raised at once.
        m_fPeriHeight = m_fPeriMax;
        m_fPeriMotion = 0.0f;
        PlacePeriscope(GetSystemDamage(SUB_SYS_PERISCOPE) != SUB_DAMAGE_OK);
    }
    if (m_pUnit->IsSnorkeling()) {
        // FindModelNodes does this only when the model has a snorkel part; repeated here, the
        // state is right without one as well.
        m_fSnorkelPos = 1.0f;
        m_fSnorkelOrder = 1.0f;
    }
    // The director's target is taken up again and tracked.
    if (m_pTorpedoDir != nullptr) {
        // The director still holds its target after the load, but this object's own target and
        // tracking have to be set from it.
        if (SContact* held = m_pTorpedoDir->GetTargetContact()) {
            SetTdcTarget(held);
            SetAutoTrack(true);
        }
    }
}

void CSubControl::SetShipNodeMode(bool bridge)
{
    // The two masks share no bit, so the bridge view and the other views never select the same
    // part of the node.
    if (m_pShipNode != nullptr)
        m_pShipNode->SetSwitchMask(bridge ? 1u : 2u);
}

void CSubControl::AddModelChild(RObject* child)
{
    if (m_pObject != nullptr && child != nullptr)
        m_pObject->AddChild(child);
}

void CSubControl::RemoveModelChild(RObject* child)
{
    if (m_pObject != nullptr && child != nullptr)
        m_pObject->RemoveChild(child);
}

// Suspending is not a pause: it ends the boat. It turns limited visibility off and reports the
// unit destroyed, with itself as the cause. Passing false afterwards only resets the flag and
// brings nothing back.
void CSubControl::Suspend(bool suspended)
{
    if (suspended && m_pUnit != nullptr) {
        g_realism.SetFlag(CRealismSettings::LIMITED_VISIBILITY, false);
        // A unit whose integrity is already zero is not reported destroyed again.
        if (m_pUnit->GetIntegrity() != 0.0f) {
            m_pUnit->OnDestroyed(m_pUnit);
            m_pUnit->PostEvent1003003();
        }
    }
    m_bSuspended = suspended;
}

// ---- Queries -----------------------------------------------------------------

float CSubControl::Now() const
{
    return CKV2Sim::GetCurrentMissionTime();
}

// Null both when there is no unit and when its propulsion is of another class, so callers need a
// single test.
SPropulsion* CSubControl::Propulsion() const
{
    return m_pUnit != nullptr ? dynamic_cast<SPropulsion*>(m_pUnit->GetPropulsion()) : nullptr;
}

// Narrower than Propulsion: a boat with some other drive gives null here, and the battery and
// diesel queries then answer zero or false.
SPropSeaDieselElec* CSubControl::DieselElectric() const
{
    return m_pUnit != nullptr ? dynamic_cast<SPropSeaDieselElec*>(m_pUnit->GetPropulsion()) : nullptr;
}

SManSubmarine* CSubControl::Maneuver() const
{
    return m_pUnit != nullptr ? dynamic_cast<SManSubmarine*>(m_pUnit->GetManeuver()) : nullptr;
}

float CSubControl::GetHeading() const
{
    SObject* body = m_pUnit != nullptr ? m_pUnit->GetPhysicsObject() : nullptr;
    return body != nullptr ? WrapHeading(body->GetHeading(false)) : 0.0f;
}

float CSubControl::GetPitch() const
{
    SObject* body = m_pUnit != nullptr ? m_pUnit->GetPhysicsObject() : nullptr;
    return body != nullptr ? body->GetPitch(false) : 0.0f;
}

// Without a physics body the boat counts as surfaced, the same choice the constructor makes for
// m_bSurfaced.
bool CSubControl::IsSurfaced() const
{
    const SObject* body = m_pUnit != nullptr ? m_pUnit->GetPhysicsObject() : nullptr;
    return body == nullptr || (body->GetFlags() & OBJ_FLAG_SURFACED) != 0;
}

float CSubControl::GetReferenceDepth() const
{
    const SObject* body = m_pUnit != nullptr ? m_pUnit->GetPhysicsObject() : nullptr;
    // The y axis points up, so a body at y = -12 is at a depth of 12.
    return body != nullptr ? -body->GetLocalPosition().y : 0.0f;
}

float CSubControl::GetDepth() const
{
    // Depth of the lowest point of the hull: a draught of 4 at a reference depth of 12 gives 16.
    return m_fDraught + GetReferenceDepth();
}

float CSubControl::GetWaterDepth() const
{
    SObject* body = m_pUnit != nullptr ? m_pUnit->GetPhysicsObject() : nullptr;
    if (body == nullptr || g_pEnviroMgr == nullptr)
        return 0.0f;
    const SGeoPosition& where = body->GetGeoPosition(false);
    // Elevation is negative below sea level, so a sea bed at -80 gives 80 of water. Without a body
    // or an environment the answer is 0, which reads the same as no water at all.
    return -g_pEnviroMgr->GetElevation(where.GetLongitude(), where.GetLatitude(), nullptr);
}

bool CSubControl::HasSnorkel() const
{
    const SPropulsion* propulsion = Propulsion();
    return propulsion != nullptr && (propulsion->GetFlags() & SYSTEM_FLAG_SNORKEL) != 0;
}

bool CSubControl::IsSnorkeling() const
{
    // HasSnorkel is false without a unit, so testing it first is what allows m_pUnit to be used at
    // the end.
    return HasSnorkel() && GetSystemDamage(SUB_SYS_SNORKEL) == SUB_DAMAGE_OK && m_pUnit->IsSnorkeling();
}

bool CSubControl::IsAtPeriscopeDepth() const
{
    // Only a lower limit: a surfaced boat passes too. With a periscope depth of 15 the answer
    // stays true down to 17.
    return GetReferenceDepth() <= m_fPeriscopeDepth + 2.0f;
}

bool CSubControl::IsAtSnorkelDepth() const
{
    // Again a limit on one side only; a snorkel depth of 5.5 allows 6.5.
    return GetReferenceDepth() <= m_fSnorkelDepth + 1.0f;
}

bool CSubControl::IsDiving() const
{
    const float depth = GetReferenceDepth();
    // Both limits are strict. With an awash depth of 2 and an order of 50, a boat at 20 is diving,
    // while one at 1 or one that has reached 50 is not.
    return m_fAwashDepth < depth && depth < m_fOrderedDepth;
}

bool CSubControl::CanEmergencySurface() const
{
    // The hull report level waits for the boat's condition reports; until
    // then only the integrity decides.
    return GetHullIntegrity() > 0.3f;
}

float CSubControl::GetHullIntegrity() const
{
    // Reads the hull's own condition, a different value from the unit integrity that GetUnitHealth
    // returns.
    return m_pUnit != nullptr ? m_pUnit->m_fHullCondition : 0.0f;
}

// Averages the two battery banks as fractions of their capacity.
float CSubControl::GetBatteryCharge() const
{
    const SPropSeaDieselElec* propulsion = DieselElectric();
    if (propulsion == nullptr)
        return 0.0f;
    float sum = 0.0f;
    for (int bank = 0; bank < 2; ++bank)
        if (const SPropFuelStore* battery = propulsion->GetBattery(bank))
            if (battery->GetCapacity() > 0.0f)
                sum += battery->GetLevel() / battery->GetCapacity();
    // The divisor is fixed, so a bank that is absent or has no capacity counts as empty: one bank
    // at 0.8 and no second gives 0.4.
    return sum / 2.0f;
}

float CSubControl::GetFuelFraction() const
{
    const SPropulsion* propulsion = Propulsion();
    const SPropFuelStore* fuel = propulsion != nullptr ? propulsion->GetFuelStore() : nullptr;
    // Written as a negated comparison so that a capacity that is not a number is turned away along
    // with zero, and the division below is never reached.
    if (fuel == nullptr || !(fuel->GetCapacity() > 0.0f))
        return 0.0f;
    return fuel->GetLevel() / fuel->GetCapacity();
}

// Turns the order on control 0 into an angle. A full order of 1 gives 0.6981317 radians, or 40
// degrees, and 0.5 gives 20 degrees. It works with whatever manoeuvre class the unit has, not just
// the submarine one.
float CSubControl::GetRudderOrder() const
{
    const SManeuver* man
        = m_pUnit != nullptr ? static_cast<const SManeuver*>(m_pUnit->GetManeuver()) : nullptr;
    return man != nullptr ? man->GetControlOrder(0) * 0.6981317f : 0.0f;
}

float CSubControl::GetPlanesOrder() const
{
    const SManeuver* man
        = m_pUnit != nullptr ? static_cast<const SManeuver*>(m_pUnit->GetManeuver()) : nullptr;
    // The same scaling for control 1, where an order of 1 is 0.5235988 radians, or 30 degrees.
    return man != nullptr ? man->GetControlOrder(1) * 0.5235988f : 0.0f;
}

// Looks at no more than two engines and at no more than the propulsion really has. A single engine
// in a mode other than ENGINE_MODE_ELECTRIC is enough for true.
bool CSubControl::AreDieselsRunning() const
{
    const SPropSeaDieselElec* propulsion = DieselElectric();
    if (propulsion == nullptr)
        return false;
    for (int engine = 0; engine < 2 && engine < propulsion->GetEngineCount(); ++engine)
        if (propulsion->GetEngine(engine) != ENGINE_MODE_ELECTRIC)
            return true;
    return false;
}

int32_t CSubControl::GetDieselMode(int32_t engine) const
{
    const SPropSeaDieselElec* propulsion = DieselElectric();
    // An engine number outside 0..1, or beyond the engines fitted, gives 0, so a caller cannot
    // tell that case from a real mode of 0.
    if (propulsion == nullptr || engine < 0 || engine >= propulsion->GetEngineCount() || engine > 1)
        return 0;
    return propulsion->GetEngine(engine);
}

// Button 4 gives telegraph 1 and button 12 gives 9. Buttons 1 to 3 and unknown codes give -1,
// which is distinct from 0 for stop.
int32_t CSubControl::GetTelegraphForOrder(int32_t code)
{
    // The telegraph buttons: 0 stop, 1 none, 2 and 3 the diesels, 4..12
    // telegraph 1..9.
    if (code == 0)
        return 0;
    if (code >= 4 && code <= 12)
        return code - 3;
    return -1;
}

// The reverse of GetTelegraphForOrder: setting 1 goes back to button 4 and 9 to button 12.
// Everything outside 1..9 falls to the stop button.
int32_t CSubControl::GetTelegraphPosition(int32_t setting)
{
    if (setting >= 1 && setting <= 9)
        return setting + 3;
    return 0;
}

float CSubControl::GetSonarBearing() const
{
    // The stored bearing is relative to the bow, so the heading is added and the sum wrapped: a
    // heading of 6.0 and a bearing of 1.0 give about 0.717.
    return WrapHeading(GetHeading() + m_fSonarBearing);
}

float CSubControl::GetSonarSweepBearing() const
{
    // Passed on as the sensor gives it, without the heading that GetSonarBearing adds.
    return m_pSonar != nullptr ? m_pSonar->GetSweepCentreBearing() : 0.0f;
}

// Asking also changes the state: a missing sonar, or one below full condition, is switched off
// here. It stays off after a repair until something turns it on again, which is why this query is
// not const.
bool CSubControl::IsSonarOn()
{
    if (m_pSonar == nullptr || m_pSonar->GetCondition() < 1.0f)
        m_bSonarOn = false;
    return m_bSonarOn;
}

// Follows the same rule as IsSonarOn, so even slight damage to the radar switches it off for good
// until it is turned on anew.
bool CSubControl::IsRadarOn()
{
    if (m_pRadar == nullptr || m_pRadar->GetCondition() < 1.0f)
        m_bRadarOn = false;
    return m_bRadarOn;
}

float CSubControl::GetUnitHealth() const
{
    return m_pUnit != nullptr ? m_pUnit->GetIntegrity() : 0.0f;
}

void CSubControl::GetPosition(float& x, float& y, float& z) const
{
    // Zeroed first, so the caller gets the origin when there is no body.
    x = y = z = 0.0f;
    if (m_pUnit == nullptr || m_pUnit->GetPhysicsObject() == nullptr)
        return;
    const RVector3& p = m_pUnit->GetPhysicsObject()->GetLocalPosition();
    x = p.x;
    y = p.y;
    z = p.z;
}

bool CSubControl::GetModelPoint(const char* name, RVector3& point) const
{
    // The result tells only whether there is a model. If the named data is absent or has no
    // points, the answer is still true and the point keeps its value, so the caller should set a
    // default beforehand.
    if (m_pObject == nullptr || !m_pObject->m_spModel)
        return false;
    if (const RDataNode* data = m_pObject->m_spModel->FindData(name))
        if (data->m_nVertexCnt > 0 && data->m_aPoints != nullptr)
            point = data->m_aPoints[0];
    return true;
}

SContact* CSubControl::FindContactForUnit(SUnit* unit) const
{
    SPlot* plot = m_pUnit != nullptr ? m_pUnit->GetPlot() : nullptr;
    return plot != nullptr ? plot->FindContactForUnit(unit) : nullptr;
}

// ---- Sub-systems -------------------------------------------------------------

int32_t CSubControl::DamageLevel(float condition)
{
    if (condition >= 1.0f)
        return SUB_DAMAGE_OK;
    // Tested before the 0.2 limit, which would otherwise take in zero as well. A condition of 0.19
    // is inoperable, while 0.2 and 0.99 are both merely damaged.
    if (condition <= 0.0f)
        return SUB_DAMAGE_DESTROYED;
    if (condition < 0.2f)
        return SUB_DAMAGE_INOPERABLE;
    return SUB_DAMAGE_DAMAGED;
}

namespace {

// The tube weapon holding tube n (0..5) in tube order, each weapon holding
// as many tubes as it has guns.
SWeapon* TubeWeapon(SUnit* unit, int32_t n)
{
    for (SSystem* system = unit->m_pWeapons; system != nullptr; system = system->GetNext()) {
        auto* weapon = dynamic_cast<SWeapon*>(system);
        if (weapon == nullptr || !IsWeaponOfKind(weapon, WEAPON_KIND_TORPEDO_TUBE))
            continue;
        // The minimum of one matches CountWeaponsForStations, so tube numbers and the tube count
        // agree.
        const int32_t tubes = weapon->m_nNumGuns > 0 ? weapon->m_nNumGuns : 1;
        if (n < tubes)
            return weapon;
        // The number becomes relative to the next weapon. With weapons of 4 and 1 tubes, tube 4
        // fails the first test, turns into 0 and lands on the second weapon.
        n -= tubes;
    }
    return nullptr;
}

SWeapon* FirstWeapon(SUnit* unit, uint32_t kind)
{
    for (SSystem* system = unit->m_pWeapons; system != nullptr; system = system->GetNext())
        if (auto* weapon = dynamic_cast<SWeapon*>(system))
            if (IsWeaponOfKind(weapon, kind))
                return weapon;
    return nullptr;
}

SSystem* FirstSensor(SUnit* unit, uint32_t type)
{
    for (SSystem* system = unit->m_pSensors; system != nullptr; system = system->GetNext())
        if (system->GetType() == type)
            return system;
    return nullptr;
}

} // namespace

float CSubControl::GetFireLevel() const
{
    if (m_pUnit == nullptr)
        return 0.0f;
    // A fire rate of 0.08 or more is a full level of 1; 0.04 gives 0.5.
    const float level = m_pUnit->m_fFireRate / 0.08f;
    return level > 1.0f ? 1.0f : level;
}

// Sums the compartments into a rate, a level and a sign of whether one is breached, without
// reporting anything, so const queries can use it. Both output pointers must be valid, as they are
// written without a test.
float CSubControl::ReadFlooding(float* totalRate, bool* holed) const
{
    float rate = 0.0f;
    float water = 0.0f;
    float capacity = 0.0f;
    int32_t count = 0;
    *holed = false;
    for (SSystem* system = m_pUnit != nullptr ? m_pUnit->GetFirstCompartment() : nullptr; system != nullptr;
         system = system->GetNext()) {
        const auto* compartment = dynamic_cast<const SCompartment*>(system);
        if (compartment == nullptr)
            continue;
        ++count;
        rate += compartment->GetFloodRate();
        water += compartment->GetWater();
        capacity += compartment->GetCapacity();
        if ((compartment->GetFlags() & COMPARTMENT_FLAG_BREACHED) != 0)
            *holed = true;
    }
    *totalRate = rate > 1.0f ? 1.0f : rate;
    // No compartments, or none with capacity, gives a level of 1, because there is nothing to
    // divide by.
    if (count == 0 || !(capacity > 0.0f))
        return 1.0f;
    // A boat of one compartment would divide by none: half the count is at
    // least one.
    const int32_t half = count / 2 > 0 ? count / 2 : 1;
    // Full level is reached well before the whole boat is full. Six compartments with 600 in total
    // have a half of 3 and a limit of 200, so 100 of water is 0.5.
    const float level = water / (capacity / static_cast<float>(half));
    return level > 1.0f ? 1.0f : level;
}

// Adds the spoken report of the first hole to ReadFlooding. The flag is set along with the report,
// so it is spoken once however often this is called. The caller may pass null for the rate.
float CSubControl::GetFloodLevel(float* totalRate)
{
    float rate = 0.0f;
    bool holed = false;
    const float level = ReadFlooding(&rate, &holed);
    if (holed && !m_bFirstHoleReported) {
        m_bFirstHoleReported = true;
        // The phrase depends on the ordered depth, not the present one: 46 for an order at or
        // above the surface depth, 47 for a deeper one.
        Voice(42, m_fOrderedDepth <= m_fSurfaceDepth ? 46 : 47);
    }
    if (totalRate != nullptr)
        *totalRate = rate;
    return level;
}

// Finds the condition of one sub-system. Engines, motors, batteries, planes and the snorkel are
// parts of a larger system and have their own condition values, so they are handled before the
// general case. The output is written only when the result is true.
bool CSubControl::GetSystemCondition(int32_t subSystem, float& condition) const
{
    if (m_pUnit == nullptr)
        return false;
    const SPropSeaDieselElec* diesel = DieselElectric();
    const SPropulsion* propulsion = Propulsion();
    const SManSubmarine* man = Maneuver();
    switch (subSystem) {
    case SUB_SYS_DIESEL_PORT:
    case SUB_SYS_DIESEL_STBD:
        if (propulsion == nullptr)
            return false;
        // The id difference serves as the array index, so the port and starboard ids must stay
        // next to each other; the motors and batteries below depend on the same rule.
        condition = propulsion->m_aEngineCondition[subSystem - SUB_SYS_DIESEL_PORT];
        return true;
    case SUB_SYS_ELECTRIC_PORT:
    case SUB_SYS_ELECTRIC_STBD:
        if (diesel == nullptr)
            return false;
        condition = diesel->m_aMotorCondition[subSystem - SUB_SYS_ELECTRIC_PORT];
        return true;
    case SUB_SYS_BATTERY_FWD:
    case SUB_SYS_BATTERY_AFT: {
        const SPropFuelStore* battery
            = diesel != nullptr ? diesel->GetBattery(subSystem - SUB_SYS_BATTERY_FWD) : nullptr;
        if (battery == nullptr)
            return false;
        condition = battery->GetCondition();
        return true;
    }
    case SUB_SYS_RUDDER:
    case SUB_SYS_DIVE_FWD:
    case SUB_SYS_DIVE_AFT:
    case SUB_SYS_COMPRESSOR: {
        if (man == nullptr)
            return false;
        // Listed in the order of the ids from SUB_SYS_RUDDER to SUB_SYS_COMPRESSOR, since the id
        // difference picks the entry. Reordering either side would give the wrong part's
        // condition.
        static const int parts[] = { SManSubmarine::PART_RUDDER, SManSubmarine::PART_FORWARD_PLANES,
            SManSubmarine::PART_AFT_PLANES, SManSubmarine::PART_COMPRESSOR };
        condition = man->m_aPartCondition[parts[subSystem - SUB_SYS_RUDDER]];
        return true;
    }
    case SUB_SYS_SNORKEL:
        if (propulsion == nullptr || (propulsion->GetFlags() & SYSTEM_FLAG_SNORKEL) == 0)
            return false;
        condition = propulsion->m_fSnorkelCondition;
        return true;
    default:
        break;
    }
    // What remains has a system of its own, whose overall condition is the answer.
    const SSystem* system = GetSystemObject(subSystem);
    if (system == nullptr)
        return false;
    condition = system->GetCondition();
    return true;
}

// Fire and flooding answer just 1 or 0 for present or not, and leave the condition output
// untouched. The others answer with a SUB_DAMAGE level.
int32_t CSubControl::GetSystemDamage(int32_t subSystem, float* condition) const
{
    if (subSystem == SUB_SYS_FIRE)
        return GetFireLevel() > 0.0f ? 1 : 0;
    if (subSystem == SUB_SYS_FLOOD) {
        // The first-hole report belongs to the per-frame checks.
        float rate = 0.0f;
        bool holed = false;
        const float level = ReadFlooding(&rate, &holed);
        return level + rate > 0.0f ? 1 : 0;
    }
    float c = 1.0f;
    // A sub-system that is unknown or not fitted reads as undamaged, and the caller's condition
    // value is not written.
    if (subSystem < 0 || subSystem >= SUB_SYS_CNT || !GetSystemCondition(subSystem, c))
        return SUB_DAMAGE_OK;
    if (condition != nullptr)
        *condition = c;
    return DamageLevel(c);
}

// Gives the system object behind a sub-system number. Several numbers share one object, such as
// the engines, batteries and snorkel with the propulsion, so its overall condition does not
// describe the single part. The range tests depend on the order of the ids.
SSystem* CSubControl::GetSystemObject(int32_t subSystem) const
{
    if (m_pUnit == nullptr)
        return nullptr;
    if ((subSystem >= SUB_SYS_DIESEL_PORT && subSystem <= SUB_SYS_BATTERY_AFT)
        || subSystem == SUB_SYS_SNORKEL)
        return m_pUnit->GetPropulsion();
    if (subSystem >= SUB_SYS_RUDDER && subSystem <= SUB_SYS_COMPRESSOR)
        return m_pUnit->GetManeuver();
    switch (subSystem) {
    case SUB_SYS_RADIO:
        return m_pUnit->m_pRadios;
    case SUB_SYS_RADAR:
        return FirstSensor(m_pUnit, SENSOR_TYPE_RADAR);
    case SUB_SYS_SOUND:
        return FirstSensor(m_pUnit, SENSOR_TYPE_SONAR);
    case SUB_SYS_RADAR_DETECTOR:
        return FirstSensor(m_pUnit, SENSOR_TYPE_ESM);
    case SUB_SYS_PERISCOPE:
        // The unit systems keep no periscope of their own: it reads sound.
        return nullptr;
    case SUB_SYS_TORPEDO_DIRECTOR:
        return m_pUnit->FindDirector(6);
    case SUB_SYS_DECK_GUN:
        return FirstWeapon(m_pUnit, WEAPON_KIND_DECK_GUN);
    case SUB_SYS_MACHINE_GUNS:
        return FirstWeapon(m_pUnit, WEAPON_KIND_MACHINE_GUN);
    default:
        break;
    }
    if (subSystem >= SUB_SYS_TUBE_1 && subSystem < SUB_SYS_TUBE_1 + 6)
        return TubeWeapon(m_pUnit, subSystem - SUB_SYS_TUBE_1);
    // Null means that no system stands behind the number, and GetSystemCondition then returns
    // false.
    return nullptr;
}

// ---- Messages and voices -----------------------------------------------------

void CSubControl::Send(int32_t id, intptr_t value)
{
    // This object's address goes along as the sender. Without a top handler the message is
    // dropped.
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoMessage(reinterpret_cast<intptr_t>(this), id, value, 0);
}

void CSubControl::Voice(int32_t speaker, int32_t phrase)
{
    // Without a sound controller nothing is queued and the caller is not told; the other sound
    // helpers behave alike.
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->QueueVoice(speaker, phrase);
}

void CSubControl::VoiceAt(float time, int32_t speaker, int32_t phrase)
{
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->ScheduleVoice(time, speaker, phrase);
}

void CSubControl::SoundAt(float time, int32_t sound)
{
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->ScheduleSound(time, sound);
}

void CSubControl::PlaySoundId(int32_t sound)
{
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->Play(sound, 0);
}

void CSubControl::StopSoundId(int32_t sound)
{
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->StopSound(sound);
}

bool CSubControl::IsBoatLost()
{
    // Decided by the global game state alone; the unit's integrity is not consulted.
    return g_nGameState == 3 || g_nGameState == 4 || g_nGameState == 5;
}
