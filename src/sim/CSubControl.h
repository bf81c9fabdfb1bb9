#pragma once

#include "engine/RVector3.h"

#include <cstdint>

class IDialog;
class RObject;
class RScene;
class RTransform;
class SContact;
class SManSubmarine;
class SPropSeaDieselElec;
class SPropulsion;
class SSensor;
class SSystem;
class SUnit;

// The sub-systems of the boat that can be damaged, in the damage station's
// order of sections.
enum : int32_t {
    SUB_SYS_FIRE = 0,
    SUB_SYS_FLOOD = 1,
    SUB_SYS_DIESEL_PORT = 2,
    SUB_SYS_DIESEL_STBD = 3,
    SUB_SYS_ELECTRIC_PORT = 4,
    SUB_SYS_ELECTRIC_STBD = 5,
    SUB_SYS_BATTERY_FWD = 6,
    SUB_SYS_BATTERY_AFT = 7,
    SUB_SYS_RUDDER = 8,
    SUB_SYS_DIVE_FWD = 9,
    SUB_SYS_DIVE_AFT = 10,
    SUB_SYS_COMPRESSOR = 11,
    SUB_SYS_SNORKEL = 12,
    SUB_SYS_RADIO = 13,
    SUB_SYS_RADAR = 14,
    SUB_SYS_SOUND = 15,
    SUB_SYS_RADAR_DETECTOR = 16,
    SUB_SYS_PERISCOPE = 17,
    SUB_SYS_TORPEDO_DIRECTOR = 18,
    SUB_SYS_TUBE_1 = 19, // .. SUB_SYS_TUBE_1 + 5 for tube 6
    SUB_SYS_DECK_GUN = 25,
    SUB_SYS_MACHINE_GUNS = 26,
    SUB_SYS_CNT = 27,
};

// A sub-system's damage level from its condition.
enum : int32_t {
    SUB_DAMAGE_OK = 0,
    SUB_DAMAGE_DAMAGED = 1,
    SUB_DAMAGE_INOPERABLE = 2,
    SUB_DAMAGE_DESTROYED = 3,
};

// The handler messages the boat control sends to the top handler.
enum : int32_t {
    SUB_MSG_SUFFOCATED = 2003,
    SUB_MSG_SYSTEM_DAMAGED = 2010,
    SUB_MSG_SYSTEM_REPAIRED = 2011,
    SUB_MSG_QUIET_RUNNING_ENDED = 2013,
    SUB_MSG_TARGET_DROPPED = 3004,
    SUB_MSG_NAVIGATOR = 3301,
    SUB_MSG_COURSE = 3302,
    SUB_MSG_DEPTH = 3303,
    SUB_MSG_TELEGRAPH = 3304,
    SUB_MSG_DIESELS = 3305,
    SUB_MSG_SURFACED = 3306,
    SUB_MSG_SUBMERGED = 3307,
    SUB_MSG_TUBE_LOADED = 3308,
    SUB_MSG_TUBE_SELECTED = 3311,
    SUB_MSG_TRACK_ADDED = 3312,
    SUB_MSG_TRACK_ENDED = 3313,
    SUB_MSG_REPORT_SENT = 3314,
    SUB_MSG_RADIO_DELIVERED = 3315,
    SUB_MSG_DECK_GUN_FIRED = 3316,
    SUB_MSG_SIGHTING_REMOVED = 3317,
    SUB_MSG_TRANSFER_DONE = 3318,
    SUB_MSG_DAY_NIGHT = 3319,
    SUB_MSG_TIME_COMPRESSION = 3321,
    SUB_MSG_REPORT_REFUSED = 3322,
};

// The player's boat: every station and the application give their orders
// to it here and read the boat's state from it. One exists per mission
// (g_pSubControl), made by the mission loader once the world and the
// player's unit exist.
//
// The class is split by concern: CSubControl.cpp (construction, queries,
// sub-systems), CSubControlTime.cpp (time compression and pause),
// CSubControlOrders.cpp (helm, planes, engines, depth, periscope, snorkel,
// sensors and their per-frame animation), CSubControlTubes.cpp and
// CSubControlGuns.cpp (tubes and guns).
class CSubControl
{
public:
    CSubControl(SUnit* unit, RScene* scene);
    virtual ~CSubControl();

    CSubControl(const CSubControl&) = delete;
    CSubControl& operator=(const CSubControl&) = delete;

    // After a saved game is loaded and the world has its render objects.
    virtual void OnGameLoaded();

    // What the player's unit lacks that a boat cannot do without (its model
    // object, its anti-aircraft or torpedo director), or null. The mission
    // loader refuses the mission with it; such a boat takes no orders.
    const char* GetMissingPart() const { return m_pszMissingPart; }

    // The developer switch (Sim.ini [VANTRELL] Cheat), kept across
    // missions; false at program start.
    static bool IsDeveloperSwitchOn() { return c_bDeveloperSwitch; }
    static void ResetStatics();

    void SetShipNodeMode(bool bridge);
    void AddModelChild(RObject* child);
    void RemoveModelChild(RObject* child);
    void Suspend(bool suspended);

    // Queries.
    SUnit* GetUnit() const { return m_pUnit; }
    float GetHeading() const;
    float GetPitch() const;
    bool IsSurfaced() const;
    float GetReferenceDepth() const;
    float GetDepth() const;
    float GetWaterDepth() const;
    bool HasSnorkel() const;
    bool IsSnorkeling() const;
    bool IsAtPeriscopeDepth() const;
    bool IsAtSnorkelDepth() const;
    bool IsDiving() const;
    bool CanEmergencySurface() const;
    float GetHullIntegrity() const;
    float GetBatteryCharge() const;
    float GetFuelFraction() const;
    float GetRudderOrder() const;
    float GetPlanesOrder() const;
    bool AreDieselsRunning() const;
    int32_t GetDieselMode(int32_t engine) const;
    int32_t GetTelegraph() const { return m_nTelegraph; }
    static int32_t GetTelegraphForOrder(int32_t code);
    static int32_t GetTelegraphPosition(int32_t setting);
    float GetPeriscopeHeight() const { return m_fPeriHeight; }
    bool IsPeriscopeAbove() const { return m_bPeriAbove; }
    float GetSonarBearing() const;
    float GetSonarSweepBearing() const;
    bool IsSuspended() const { return m_bSuspended; }
    float GetUnitHealth() const;
    void GetPosition(float& x, float& y, float& z) const;
    bool GetModelPoint(const char* name, RVector3& point) const;
    SContact* FindContactForUnit(SUnit* unit) const;
    float GetOrderedCourse() const { return m_fOrderedCourse; }
    float GetOrderedDepth() const { return m_fOrderedDepth; }
    float GetCrushDepth() const { return m_fCrushDepth; }
    float GetTestDepth() const { return m_fTestDepth; }
    float GetDraught() const { return m_fDraught; }
    int32_t GetBoatType() const { return m_eBoatType; }
    bool IsNavigatorOn() const { return m_bNavigator; }
    bool IsSonarOn();
    bool IsRadarOn();
    bool HasSonar() const { return m_pSonar != nullptr; }
    bool HasRadar() const { return m_pRadar != nullptr; }
    bool HasRadarDetector() const { return m_pRadarDetector != nullptr; }
    float GetRadarBearing() const { return m_fRadarBearing; }
    bool IsRadarManual() const { return m_bRadarManual; }
    float GetSnorkelPosition() const { return m_fSnorkelPos; }
    const RVector3& GetEyePosition() const { return m_vEyePos; }

    // Sub-systems 0..26: damage level 0..3; for 2..26 the condition too
    // when asked. Parts the boat lacks read level 0.
    int32_t GetSystemDamage(int32_t subSystem, float* condition = nullptr) const;
    SSystem* GetSystemObject(int32_t subSystem) const;
    static int32_t DamageLevel(float condition);

    // Time compression and pause (CSubControlTime.cpp).
    void SetTimeCompression(int32_t level, bool force);
    void ApplyTimeCompression(int32_t level);
    void IncreaseTimeCompression();
    void DecreaseTimeCompression();
    void SetMaxTimeCompression(int32_t maximum);
    void ShowPauseDialog(bool show);
    bool IsPauseDialogShown() const { return m_pPauseDlg != nullptr; }
    void ResumeFromPause();
    void UpdateMaxTimeCompression();
    int32_t GetTimeCompression() const { return m_nTimeCompression; }
    int32_t GetMaxTimeCompression() const { return m_nMaxTimeCompression; }

    // Manoeuvring, periscope, snorkel and sensor orders
    // (CSubControlOrders.cpp).
    void SetOrderedCourse(float heading);
    void ReissueCourse();
    void SetRudder(float angle);
    void SetPlanes(float angle);
    void SetTelegraph(int32_t setting);
    void OrderSpeed(int32_t code);
    void SetDiesels(bool on);
    void SetDieselMode(int32_t engine, int32_t mode);
    void SetQuietRunning(bool on);
    bool IsQuietRunning() const;
    void SetOrderedDepth(float depth);
    void CrashDive();
    void EmergencySurface();
    void SetSnorkel(bool raise);
    void RaisePeriscope();
    void LowerPeriscope(bool voice);
    void StopPeriscope();
    void SetNavigator(bool on);
    void SetSonar(bool on);
    void SetRadar(bool on);
    void SetRadarManual(bool manual);
    void SetRadarBearing(float relativeBearing);
    void SetRadarDetectorSweep(bool on);

    // The per-frame update: the station framework calls it once a frame.
    void Update();

    // --- torpedo tubes, director settings, reloads and tracks ---
    // (The tube slice's members and operations go here. Until they land,
    // the count the stations and keys ask for, counted at construction.)
    int32_t m_nTubeCnt = 0;
    // The unit selected as the target; -1 for none.
    int32_t GetSelectedUnitId() const { return m_nSelectedUnitId; }
    void SelectUnit(int32_t id) { m_nSelectedUnitId = id; }
    void ClearSelectedUnit() { m_nSelectedUnitId = -1; }
    int32_t m_nSelectedUnitId = -1;
    // Automatic director set-up, reloads, transfers and tracks each frame.
    void UpdateTubes() { }
    // The tubes leave their station when the boat dives (transfers end).
    void OnSubmergedTubes() { }
    // --- end of torpedo tubes ---

    // --- deck gun, machine guns and tracers ---
    // (The gun slice's members and operations go here. Until they land, the
    // counts the stations and keys ask for, counted at construction.)
    bool m_bHasDeckGun = false;
    int32_t m_nMGCnt = 0;
    // The deck-gun and anti-aircraft crews stand down (a dive below 5 m).
    void StandDownGuns() { }
    // A machine gun is under the player's hand: time runs at most 32x.
    bool IsMachineGunManual() const { return false; }
    // Tracers each frame.
    void UpdateGuns() { }
    // --- end of deck gun ---

    // --- update, damage, world events, radio ---
    // (The boat's per-frame reports, damage and repair, world events and
    // end records, radio, sightings, day and night and resupply.)
    // --- end of update ---

    // The members, in their order.
    IDialog* m_pPauseDlg = nullptr;
    SUnit* m_pUnit = nullptr;
    RObject* m_pObject = nullptr;
    RObject* m_pShipNode = nullptr;
    RScene* m_pScene = nullptr;
    int32_t m_eBoatType = 0;

    float m_fLastTime = 0.0f;
    float m_fFrameTime = 0.0f;
    float m_fDraught = 0.0f;
    bool m_bSuspended = false;

    // The realism switches as the mission started.
    bool m_bLimitedAmmo = false;
    bool m_bLimitedFuel = false;
    bool m_bDudTorpedoes = false;
    bool m_bLimitedBattery = false;
    bool m_bRealReloads = false;
    bool m_bVulnerability = false;
    float m_fVulnerabilityScale = 1.0f;
    bool m_bRunAground = false;
    bool m_bRealSailingModel = false;
    bool m_bCrewVoicesTranslated = false;
    bool m_bFloodingCanWorsen = false;

    int32_t m_nTimeCompression = 0;
    int32_t m_nMaxTimeCompression = 512;

    bool m_bNavigator = true;
    bool m_bDieselsOnSurfacing = true;
    bool m_bSurfaced = true;
    bool m_bCourseReport = false;
    bool m_bCourseHold = false;
    bool m_bDepthReport = false;

    float m_fOrderedCourse = 0.0f;
    float m_fOrderedDepth = 0.0f;
    int32_t m_nTelegraph = 0;

    float m_fPeriscopeDepth = 15.0f;
    float m_fSurfaceDepth = 5.0f;
    float m_fAwashDepth = 2.0f;
    float m_fSnorkelDepth = 5.5f;
    float m_fCrushDepth = 0.0f;
    float m_fTestDepth = 0.0f;

    RObject* m_apRudderNodes[2] = { nullptr, nullptr };
    RTransform* m_pBowPlanes = nullptr;
    RTransform* m_pSternPlanes = nullptr;
    RObject* m_pSnorkelNode = nullptr;
    RVector3 m_vSnorkelRest;

    float m_fSnorkelPos = 0.0f;
    float m_fSnorkelOrder = 0.0f;

    SSensor* m_pSonar = nullptr;
    bool m_bSonarOn = false;
    float m_fSonarBearing = 0.0f;
    SSensor* m_pRadar = nullptr;
    bool m_bRadarOn = false;
    bool m_bRadarManual = false;
    float m_fRadarBearing = 0.0f;
    SSensor* m_pRadarDetector = nullptr;

    float m_fPeriMax = 5.9f;
    float m_fPeriHeight = 0.0f;
    float m_fPeriMotion = 0.0f;
    float m_fPeriBase = 9.2f;
    RVector3 m_vEyePos;
    RObject* m_pPeriscopeNode = nullptr;
    RVector3 m_vPeriscopeRest;
    bool m_bPeriAbove = false;

private:
    // Construction steps.
    void ReadSimIni();
    void CopyRealism();
    void SetDepthMarks();
    void FindModelNodes();
    void FindSensors();
    void CountWeaponsForStations();

    // The per-frame order work (CSubControlOrders.cpp).
    void AnimateSnorkel();
    void AnimateControlSurfaces();
    void AnimatePeriscope();
    void FollowNavigator();
    void CheckCourseReached();
    void CheckDepthReached();
    void SweepRadar();

    // The boat is lost (game state 3, 4 or 5): the guarded orders do
    // nothing.
    static bool IsBoatLost();
    float Now() const;
    SPropulsion* Propulsion() const;
    SPropSeaDieselElec* DieselElectric() const;
    SManSubmarine* Maneuver() const;
    void Send(int32_t id, intptr_t value);
    static void Voice(int32_t speaker, int32_t phrase);
    static void VoiceAt(float time, int32_t speaker, int32_t phrase);
    static void SoundAt(float time, int32_t sound);
    static void StopSoundId(int32_t sound);
    void StopDieselsIfRunning();
    void SetNodeAngles(RObject* node, const RVector3& angles);
    void SetNodePosition(RObject* node, const RVector3& position);

    const char* m_pszMissingPart = nullptr;
    static bool c_bDeveloperSwitch;
};

extern CSubControl* g_pSubControl;
