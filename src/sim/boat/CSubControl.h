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
    SUB_MSG_ABANDON_SHIP = 3325,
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
    // The condition of a sub-system 2..26 the boat has.
    bool GetSystemCondition(int32_t subSystem, float& condition) const;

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
    // The crew leaves the boat: the captain's order, then the mission ends
    // (message 3325 to the top handler).
    void AbandonShip();
    void EmergencySurface();
    void SetSnorkel(bool raise);
    void RaisePeriscope();
    void LowerPeriscope(bool voice);
    void StopPeriscope();
    void SetNavigator(bool on);
    void SetSonar(bool on);
    // The hydrophones' listening direction, radians from the bow.
    void SetSonarListenBearing(float relativeBearing);
    float GetSonarListenBearing() const { return m_fSonarBearing; }
    void SetRadar(bool on);
    void SetRadarManual(bool manual);
    void SetRadarBearing(float relativeBearing);
    void SetRadarDetectorSweep(bool on);

    // The per-frame update: the station framework calls it once a frame.
    void Update();

    // --- torpedo tubes, director settings, reloads and tracks ---
    // (CSubControlTubes.cpp.) A tube is one tube of a tube set: a torpedo
    // weapon that holds several tubes gives a record for each.
    static constexpr int32_t SUB_MAX_TUBES = 6;
    // The torpedo director station shows this many running torpedoes; more
    // may run, each with its track so that its hit is counted. The table
    // holds far more than a boat can have running (a torpedo runs some
    // minutes, a reload takes ten).
    static constexpr int32_t SUB_MAX_TORP_TRACKS = 12;
    static constexpr int32_t SUB_TRACK_TABLE = 64;
    // One stock entry per store cell.
    static constexpr int32_t SUB_MAX_STOCK = 16;
    static constexpr int32_t SUB_MAX_TRANSFERS = 32;

    enum : int32_t {
        TUBE_LOADED = 0,
        TUBE_EMPTY = 1,
        TUBE_LOADING = 2,
        TUBE_UNLOADING = 3,
        TUBE_NOTHING_TO_LOAD = 4,
        TUBE_DAMAGED = 5,
    };
    enum : int32_t {
        ROOM_FORWARD = 1,
        ROOM_AFT = 2,
    };

    // The classes below are named here first (elaborated, so that they are
    // the global ones): the tube sets, their stores and torpedoes.
    struct STube
    {
        int32_t nState = TUBE_LOADED;
        class SWeapon* pWeapon = nullptr;
        // The tube within its tube set.
        int32_t nGun = 0;
        int32_t nKind = 0;
        int32_t nReloadKind = 0;
        float fLoadProgress = 0.0f;
        float fDepth = 0.0f;
        int32_t nSpeedIndex = 0;
        int32_t nTopSpeedIndex = 0;
        float fRunRange = 3000.0f;
        float fPatternLeg = 800.0f;
        bool bTurnSide = false;
    };
    struct SStockEntry
    {
        int32_t nKind = 0;
        int32_t nCount = 0;
    };
    struct SStockList
    {
        int32_t nCnt = 0;
        SStockEntry aEntries[SUB_MAX_STOCK];
    };
    struct STransfer
    {
        int32_t nRoom = 0;
        int32_t nKind = 0;
        float fTimeLeft = 0.0f;
    };
    struct STorpTrack
    {
        class SProjectile* pProjectile = nullptr;
        SUnit* pTorpedo = nullptr;
        int32_t nSerial = 0;
        float fRunTime = 0.0f;
        float fLaunchTime = 0.0f;
    };

    // The torpedo kind 1..8 of an ammunition prototype.
    static int32_t GetTorpedoKind(const SProjectile* prototype);
    static bool IsPatternKind(int32_t kind) { return kind == 4 || kind == 5 || kind == 7; }

    // Construction step 10 (the torpedo side): the director, the tubes in
    // their order, the stores, capacities, stock and the tube records.
    void SetupTubes();

    bool SelectTube(int32_t tube);
    void SelectNextTube(bool sameRoom);
    int32_t GetSelectedTube() const { return m_nSelTube; }
    int32_t GetTubeCount() const { return m_nTubes; }
    int32_t GetFirstAftTube() const { return m_nFirstAftTube; }
    bool IsAftTube(int32_t tube) const { return m_nFirstAftTube != -1 && tube >= m_nFirstAftTube; }
    void FireTorpedo();
    void UnloadTube();
    void LoadSelectedTube();
    // After a shot: gun is the tube of the set that fired (event 1003012).
    void ReloadTube(SWeapon* weapon, int32_t gun = 0);
    void SetTubeReloadKind(int32_t tube, int32_t stockIndex);
    int32_t GetTubeReloadKind(int32_t tube) const;
    int32_t GetTubeReloadStockIndex(int32_t tube) const;
    void ValidateReloadKinds();
    int32_t GetTubeState(int32_t tube);
    int32_t GetTubeTorpedoKind(int32_t tube) const;
    float GetTubeDepth(int32_t tube) const;
    int32_t GetTubeSpeedIndex(int32_t tube) const;
    int32_t GetTubeTopSpeedIndex(int32_t tube) const;
    float GetTubeLoadProgress(int32_t tube) const;
    // Seconds until the tube's loading or unloading is done; 0 when it is
    // at neither.
    float GetTubeLoadTimeLeft(int32_t tube) const;
    float GetTubeRunRange(int32_t tube) const;
    float GetTubePatternLength(int32_t tube) const;
    bool GetTubeTurnSide(int32_t tube) const;
    SWeapon* GetTubeWeapon(int32_t tube) const;
    float GetTorpedoRangeSpeed(int32_t tube, int32_t i) const;
    int32_t FindTubeByWeapon(const SWeapon* weapon, int32_t gun = 0) const;
    bool IsOutOfTorpedoes();
    void SetTubeDepth(float depth);
    void SetTubePatternLength(float length);
    void SetTubeTurnSide(bool side);
    void SetTubeSpeed(int32_t index);
    void SetTubeRunRange(float range);

    int32_t GetRoomCapacity(int32_t room) const;
    int32_t GetRoomSpace(int32_t room);
    void RefreshStock();
    const SStockList& GetStockList(int32_t room) const;
    const SStockList& GetExternalStock() const { return m_aStock[2]; }
    const SStockList& GetInitialStock(int32_t list) const
    {
        return m_aInitialStock[list < 0 || list > 2 ? 0 : list];
    }
    int32_t GetExternalCount(int32_t kind) const;
    bool QueueTransfer(int32_t room, int32_t kind);
    int32_t GetTransfers(STransfer* buffer) const;
    int32_t GetTransferCount() const { return m_nTransfers; }
    void RemoveTransfer(int32_t index);
    void ClearTransfers() { m_nTransfers = 0; }
    class SAmmoStore* GetRoomStore(int32_t room) const;
    SAmmoStore* GetExternalStore() const { return m_pExternalStore; }

    void SetTdcAutomatic(bool automatic);
    bool IsTdcAutomatic() const { return m_bTdcAutomatic; }
    void SetTdcTarget(SContact* contact);
    SContact* GetTdcTarget() const { return m_pTdcTarget; }
    void SetAutoTrack(bool on);
    bool IsAutoTrack() const { return m_bTdcAutoTrack; }
    void SetTargetBearing(float radians);
    void SetTargetHeading(float radians);
    void SetTargetRange(float metres);
    void SetTargetSpeed(float knots);
    void SetGyroOffset(float radians) { m_fGyroOffset = radians; }
    float GetGyroOffset() const { return m_fGyroOffset; }
    void SetAutoTdcSetup(bool on) { m_bTdcAutoSetup = on; }
    bool IsAutoTdcSetup() const { return m_bTdcAutoSetup; }
    float GetRunTime() const;
    float GetSolutionQuality() const;
    float GetBowBearing() const;
    float GetSternBearing() const;
    bool IsWithinGyroLimit(int32_t tube) const;
    class SDirectorTorpedo* GetTorpedoDirector() const { return m_pTorpedoDir; }

    void AddTrack(SProjectile* projectile);
    void RemoveTrack(SUnit* torpedo);
    const STorpTrack& GetTrack(int32_t n) const;
    int32_t GetTrackCount() const { return m_nTracks; }
    const STorpTrack* FindTrackBySerial(int32_t serial) const;
    const STorpTrack* FindTrackByTorpedo(const SUnit* torpedo) const;
    // After a saved game: a track for every torpedo of this boat still running.
    void RebuildTracks();

    // Automatic director set-up, reloads, transfers and tracks each frame.
    void UpdateTubes();
    // The tubes leave their station when the boat dives (transfers end).
    void OnSubmergedTubes() { ClearTransfers(); }

    // The unit selected as the target; -1 for none.
    int32_t GetSelectedUnitId() const { return m_nSelectedUnitId; }
    void SelectUnit(int32_t id) { m_nSelectedUnitId = id; }
    void ClearSelectedUnit() { m_nSelectedUnitId = -1; }
    int32_t m_nSelectedUnitId = -1;
    // The tubes' count for the stations and keys.
    int32_t m_nTubeCnt = 0;

    SDirectorTorpedo* m_pTorpedoDir = nullptr;
    SAmmoStore* m_pForwardStore = nullptr;
    SAmmoStore* m_pAftStore = nullptr;
    SAmmoStore* m_pExternalStore = nullptr;
    SContact* m_pTdcTarget = nullptr;
    STube m_aTubes[SUB_MAX_TUBES];
    int32_t m_nTubes = 0;
    int32_t m_nFirstAftTube = -1;
    int32_t m_nSelTube = 0;
    int32_t m_aRoomCapacity[2] = { 0, 0 };
    // Forward, aft and external stock, and the loadout the boat sailed with.
    SStockList m_aStock[3];
    SStockList m_aInitialStock[3];
    STransfer m_aTransfers[SUB_MAX_TRANSFERS];
    int32_t m_nTransfers = 0;
    STorpTrack m_aTracks[SUB_TRACK_TABLE];
    int32_t m_nTracks = 0;
    int32_t m_nTrackSerial = 0;
    bool m_bTdcAutomatic = true;
    bool m_bTdcManualPending = false;
    bool m_bTdcAutoTrack = false;
    bool m_bTdcAutoSetup = true;
    bool m_bSolutionReport = false;
    float m_fTdcBearing = 0.0f;
    float m_fTdcHeading = 0.0f;
    float m_fTdcRange = 0.0f;
    float m_fTdcSpeed = 0.0f;
    float m_fGyroOffset = 0.0f;

private:
    void RefreshTubeState(int32_t tube);
    int32_t RoomOf(int32_t tube) const { return IsAftTube(tube) ? ROOM_AFT : ROOM_FORWARD; }
    class WWIISUnitOrdnance* TubeOrdnance(int32_t tube) const;
    void PassTubeToDirector(int32_t tube);
    void ReportSolutionOnSelect();
    void UpdateSolutionReport();
    void UpdateManualSolution();
    void UpdateAutoSetup();
    void UpdateTransfers(float dt);
    void MoveTorpedo(SAmmoStore* from, SAmmoStore* to, int32_t kind);
    int32_t StockOfKind(int32_t room, int32_t kind) const;
    struct SAmmoStoreCell* FindRoomCell(int32_t room, int32_t kind) const;

public:
    // --- end of torpedo tubes ---

    // --- deck gun, machine guns and tracers ---
    // (CSubControlGuns.cpp.)
    static constexpr int32_t SUB_MAX_MGS = 4;
    static constexpr int32_t SUB_MAX_TRACERS = 20;
    // Mount types of the machine-gun table.
    enum : int32_t {
        MG_SINGLE_20MM = 0,
        MG_TWIN_20MM = 1,
        MG_OTHER_CALIBRE = 2,
        MG_TWIN_20MM_TYPE_XXI = 3,
    };
    struct SMachineGun
    {
        class SWeapon* pWeapon = nullptr;
        RObject* pNode = nullptr;
        int32_t nMountType = MG_SINGLE_20MM;
        bool bManual = false;
    };
    struct STracer
    {
        class SProjectile* pProjectile = nullptr;
        RObject* pObject = nullptr;
        float fTime = 0.0f;
    };
    // What the tracers are drawn with: the material library, the quad and
    // the tracer objects, freed with the boat control.
    struct STracerKit;
    struct STracerKitOwner
    {
        STracerKitOwner() = default;
        ~STracerKitOwner();
        STracerKitOwner(const STracerKitOwner&) = delete;
        STracerKitOwner& operator=(const STracerKitOwner&) = delete;
        STracerKit* p = nullptr;
    };

    // Construction step 10 (the gun side): the tracer material and quad,
    // the anti-aircraft director, the deck gun and the machine-gun table
    // with their model nodes.
    void SetupGuns();
    // The number of a machine gun's "AA%d" node: a single 20 mm its own
    // place (1-based), another calibre 7, twin mounts counted on from a base
    // by boat type (the variant Type VII's layout starts further on).
    static int32_t GetMachineGunNodeNumber(
        int32_t mountType, int32_t index, int32_t boatType, bool variantModel, int32_t twinsBefore);

    void ManDeckGun(bool man, bool voice);
    void SetDeckGunAutoFire(bool on);
    void FireDeckGun();
    void TrainDeckGun(float angle);
    int32_t GetDeckGunRounds() const;
    bool CanLoadDeckGun() const;
    float GetDeckGunElevation() const;
    bool IsDeckGunManned() const { return m_bDeckGunManned; }
    bool IsDeckGunAutoFire() const { return m_bDeckGunAutoFire; }
    void SetDeckGunAutoRange(bool on) { m_bDeckGunAutoRange = on; }
    void SetDeckGunRange(float metres) { m_fDeckGunRange = metres; }
    SWeapon* GetDeckGun() const { return m_pDeckGun; }
    void ManAAGuns(bool man);
    bool AreAAGunsManned() const { return m_bAAGunsManned; }
    void SelectMachineGun(int32_t index);
    void ReleaseMachineGuns();
    SWeapon* GetManualMachineGun() const;
    int32_t GetSelectedMachineGun() const { return m_nSelMG; }
    const SMachineGun& GetMachineGun(int32_t i) const { return m_aMGs[i < 0 || i >= SUB_MAX_MGS ? 0 : i]; }
    void AimMachineGun(float train, float elevation);
    bool CanTrainMachineGun(float angle) const;
    void SetMachineGunFiring(bool fire);
    bool IsMachineGunReady() const;
    bool IsMachineGunWaiting() const;
    void GetMachineGunAmmo(int32_t* inGuns, int32_t* inMagazine) const;
    float GetMachineGunInterval(int32_t index) const;
    void SetMachineGunStationActive(bool active) { m_bMGStationActive = active; }
    void AddTracer(SProjectile* projectile);
    void RemoveTracer(SProjectile* projectile);
    const STracer& GetTracer(int32_t i) const;
    void UpdateTracers();
    void AimDeckGun();
    void UpdateGunCrewOrders(SContact* target);

    // The deck-gun and anti-aircraft crews stand down (a dive below 5 m).
    void StandDownGuns();
    // A machine gun is under the player's hand: time runs at most 32x.
    bool IsMachineGunManual() const;
    // Tracers and the deck gun's laying each frame.
    void UpdateGuns();

    SWeapon* m_pDeckGun = nullptr;
    bool m_bDeckGunAutoFire = false;
    bool m_bDeckGunMannedBeforeAuto = false;
    bool m_bDeckGunManned = false;
    bool m_bDeckGunAutoRange = true;
    float m_fDeckGunRange = 100.0f;
    class SWeaponDirector* m_pAABatteryDir = nullptr;
    SMachineGun m_aMGs[SUB_MAX_MGS];
    int32_t m_nMGCnt = 0;
    int32_t m_nSelMG = 0;
    STracerKitOwner m_TracerKit;
    bool m_bAAGunsManned = false;
    bool m_bMGStationActive = false;
    // For the stations and keys.
    bool m_bHasDeckGun = false;

private:
    bool IsGunOperational(const SWeapon* weapon) const;
    bool IsGunLoadable(const SWeapon* weapon) const;
    int32_t GunRoundsLeft(const SWeapon* weapon) const;
    class AITacBasicVessel* GunCrewAI() const;

public:
    // --- end of deck gun ---

    // --- update, damage, world events, radio ---
    // (The boat's per-frame reports, damage and repair, world events and
    // end records, radio, sightings, day and night and resupply.)
    // The flooding state 0..1; the total flooding rate (at most 1) when
    // asked. The first holed compartment of the mission is reported once.
    float GetFloodLevel(float* totalRate);
    // The unit's fire level / 0.08, at most 1.
    float GetFireLevel() const;

    // The repair crew: a sub-system's share (the engines' and the
    // manoeuvring gear's parts share one each), the seconds until it is
    // mended, and the five priority slots the damage station fills.
    static constexpr int32_t SUB_REPAIR_SLOTS = 5;
    static constexpr int32_t SUB_REPAIR_EMPTY = 9999;
    void SetRepairEffort(int32_t subSystem, float value, bool add);
    float GetRepairTime(int32_t subSystem) const;
    int32_t GetRepairPriority(int32_t slot) const;
    // p 1..5 puts the sub-system into slot 5 - p; p 0 takes it out.
    void SetRepairPriority(int32_t subSystem, int32_t p);
    // The share of the repair crew entry k of n priorities gets.
    static float RepairShare(int32_t n, int32_t k);
    float GetCO2Level() const { return m_fCO2Level; }
    float GetCO2Endurance() const { return m_fCO2Endurance; }
    // The seconds a submerged crew has air for: 36 hours and up to 1.8 more.
    static float DrawCO2Endurance();
    // The engineer's phrase for a sub-system's damage; -1 for none.
    static int32_t DamagePhrase(int32_t subSystem);
    // The world's events that concern the boat (CSubControlEvents.cpp):
    // tracks and tracers of its own shots, the crew's reports of hits and
    // kills, the kill ledger and the way its mission ended.
    void OnWorldEvent(const struct SWorldEvent* event);

    struct SDamageEntry
    {
        bool bDamaged = false;
        int32_t nPhrase = -1;
    };
    // Report latches.
    uint8_t m_uBatteryLatch = 0;
    uint8_t m_uFuelLatch = 0;
    uint8_t m_uHullLatch = 0;
    uint8_t m_uCrushLatch = 0;
    bool m_bCO2Warned = false;
    bool m_bBelowTestDepth = false;
    bool m_bBelowLayer = false;
    bool m_bBottomReported = false;
    bool m_bShallowReported = false;
    bool m_bFirstHoleReported = false;
    // Remembered values.
    int32_t m_nCrewCount = 0;
    float m_fLastFireLevel = 0.0f;
    float m_fLastFloodRate = 0.0f;
    float m_fLastPropLevel = 0.0f;
    float m_fEngineReportTime = 0.0f;
    float m_fEngineReportInterval = 0.0f;
    SDamageEntry m_aDamageReports[SUB_SYS_CNT];
    int32_t m_aRepairPriority[SUB_REPAIR_SLOTS]
        = { SUB_REPAIR_EMPTY, SUB_REPAIR_EMPTY, SUB_REPAIR_EMPTY, SUB_REPAIR_EMPTY, SUB_REPAIR_EMPTY };
    float m_fCO2Level = 0.0f;
    float m_fDiveStart = 0.0f;
    float m_fCO2Endurance = 129600.0f;
    // The seven-second checks run for one boat control at a time.
    static float c_fSevenSecondStamp;

private:
    void CheckEverySevenSeconds();
    void OnSurfacedChanged();
    void UpdateCO2(float now);
    void CheckSubmergedReports();
    void CheckSurfacedReports(float now);
    void CheckFuel();
    void UpdateRepairPriorities();
    void PlayHullCreaks();
    void CheckDepthReports();
    void CheckSeabed();
    void ReportEngineRoom(float now);
    void OnWeaponFired(const SWorldEvent* event);
    void OnUnitHit(const SWorldEvent* event);
    void OnUnitDestroyed(const SWorldEvent* event);
    void AnnounceKill(SUnit* target);

public:
    // Radio, sightings, day and night, resupply (CSubControlRadio.cpp).
    static constexpr int32_t SUB_REPORT_KINDS = 4;
    enum : int32_t {
        REPORT_WEATHER = 0,
        REPORT_CONTACT = 1,
        REPORT_REFUEL = 2,
        REPORT_MAYDAY = 3,
    };
    // The report of a kind repeats every period seconds, the first at once;
    // 0 stops it.
    void SetReportTimer(int32_t kind, float period);
    float GetReportPeriod(int32_t kind) const;
    // One report of each kind waits in the queue at most; false when one
    // already does.
    bool QueueRadioReport(int32_t kind);
    // A message from headquarters: delivered when the boat is on the surface.
    void QueueIncomingRadio(struct CRadioMsg* message);
    const CRadioMsg* GetOutgoingQueue() const { return m_pOutgoing; }
    const CRadioMsg* GetIncomingQueue() const { return m_pIncoming; }
    void ProcessRadioQueues();

    struct SSightingMarker
    {
        double dLongitude = 0.0;
        double dLatitude = 0.0;
        int32_t nId = 0;
        int32_t nKind = 0;
        float fTime = 0.0f;
        SSightingMarker* pNext = nullptr;
    };
    // A sighting report of a group: its marker moves, or a new one is made.
    void AddSighting(const struct AIBaseSightingReport* report);
    SSightingMarker* FindSighting(int32_t id) const;
    const SSightingMarker* GetFirstSighting() const { return m_pSightings; }
    void RemoveSighting(int32_t id);

    void SetNight(bool night);
    bool IsNight() const { return m_bNight; }
    // Whether it is night at a place (degrees) and time: dusk ends 20
    // minutes after sunset, dawn begins 20 minutes before sunrise.
    static bool IsNightAt(double longitude, double latitude, const class SDateTime& when);

    void StartResupply(SUnit* supplier);
    void EndResupply() { m_bResupplying = false; }
    bool IsResupplying() const { return m_bResupplying; }
    bool IsResupplyComplete() const { return m_bResupplyComplete; }
    int32_t GetResupplyRoundsLeft() const { return m_nResupplyRounds; }

    struct SReportTimer
    {
        float fPeriod = 0.0f;
        float fNext = 0.0f;
    };
    CRadioMsg* m_pIncoming = nullptr;
    CRadioMsg* m_pOutgoing = nullptr;
    SReportTimer m_aReportTimers[SUB_REPORT_KINDS];
    SSightingMarker* m_pSightings = nullptr;
    bool m_bNight = false;
    bool m_bNightForced = false;
    float m_fNextDayNightCheck = 0.0f;
    bool m_bResupplying = false;
    bool m_bFuelFull = false;
    bool m_bTorpedoesDone = false;
    bool m_bResupplyComplete = false;
    int32_t m_nResupplyRounds = 24;
    int32_t m_nFuelTenths = 0;
    float m_fLastFuelStep = 0.0f;
    float m_fResupplyStart = 0.0f;
    float m_fLastTorpedoStep = 0.0f;

private:
    void UpdateReportTimers(float now);
    void CheckDayNight(float now);
    void UpdateResupply(float now);
    bool AddResupplyTorpedo();
    void FreeRadioAndSightings();

public:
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
    void TakeModel();
    void CopyRealism();
    void SetDepthMarks();
    void FindModelNodes();
    void FindSensors();
    void CountWeaponsForStations();

    // The per-frame order work (CSubControlOrders.cpp).
    void AnimateSnorkel();
    void AnimateControlSurfaces();
    void AnimatePeriscope();
    void PlacePeriscope(bool damaged);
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
    static void PlaySoundId(int32_t sound);
    static void StopSoundId(int32_t sound);
    void StopDieselsIfRunning();
    // A course in whole degrees as the stations show it.
    static int32_t CourseDegrees(float heading);
    // The sonar's and the radar's switch: whether the sensor is on after.
    bool SwitchSensor(SSensor* sensor, bool on, int32_t damagedPhrase);
    void SetNodeAngles(RObject* node, const RVector3& angles);
    void SetNodePosition(RObject* node, const RVector3& position);

    float ReadFlooding(float* totalRate, bool* holed) const;

    const char* m_pszMissingPart = nullptr;
    static bool c_bDeveloperSwitch;
};

extern CSubControl* g_pSubControl;
