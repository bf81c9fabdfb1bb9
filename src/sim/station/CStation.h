#pragma once

#include <cstdint>

#include "engine/RVector3.h"
#include "engine/TPtrMgr.h"
#include "engine/URect.h"
#include "render/BImage.h"
#include "sim/app/CSimModule.h"

class IDialog;
class IOverlay;
class IPrimOvly;
class ITxtOvly;
class RCamera;
class RLightObject;
class RObject;
class RParticleEmitter;
class RScene;
class RViewport;
class SContact;
class SGeoPosition;
class SPlot;
class SUnit;
class SUnitGroup;
class SWeapon;
struct SWorldEvent;

// Primitive-overlay slots a station owns; the slot index is the priority
// value the compositor hands back to DoDrawPrim.
constexpr int32_t MAX_PRIM_OVERLAYS = 20;
// The slot the marking stations draw the target marker in.
constexpr int32_t STATION_MARKER_OVERLAY = 2;
// The night filter of the station layouts.
constexpr int32_t STATION_NIGHT_OVERLAY = 111;

// Camera modes.
constexpr int32_t STATION_VIEW_FREE = 0;
constexpr int32_t STATION_VIEW_ON_BOARD = 1;
constexpr int32_t STATION_VIEW_ORBIT = 2;

// Crew speakers of the station's voices.
constexpr int32_t SPEAKER_CAPTAIN = 38;
constexpr int32_t SPEAKER_FIRST_OFFICER = 39;
constexpr int32_t SPEAKER_SECOND_OFFICER = 40;
constexpr int32_t SPEAKER_ENGINEER = 42;

// The side panel kinds.
constexpr int32_t SLIDING_PANEL_NAV = 0;
constexpr int32_t SLIDING_PANEL_TDC = 1;
constexpr int32_t SLIDING_PANEL_SAVE = 2;
constexpr int32_t SLIDING_PANEL_INFO = 3;
// Controls of the panels: the side panel's slide (pin) button; the view
// panel's hold button and its view lock.
constexpr int32_t SLIDING_PIN_CONTROL = 208;
constexpr int32_t VIEW_PANEL_HOLD_CONTROL = 603;
constexpr int32_t VIEW_PANEL_LOCK_CONTROL = 608;

// Every screen of the mission: a dialog from the station's layout over the
// live 3D view of the mission, with the camera in one of three modes, the
// target marker and its texts, the keys every station shares (the boat's
// orders, the panels, the view), the crew's answers to the boat's reports,
// the effects and sounds of world events, and the sliding side panels and
// tutorial pop-up that come with every station.
//
// The class is split by concern: CStation.cpp (construction, the interface,
// the per-frame work, unit notices), CStationView.cpp (the camera and the
// target marker), CStationKeys.cpp (keys and messages), CSlidingPanels.cpp
// (the side panels and the tutorial), CStationEffects.cpp (world events),
// CStationBoat.cpp (what the station asks of the boat control and the game
// world, in one place).
class CStation : public CSimModule
{
public:
    CStation(const char* dsfName, RScene* scene, RViewport* viewport, RCamera* camera);
    ~CStation() override; // 0

    // Handler and dialog slots.
    bool DoCreateInterface() override; // 3
    void DoDestroyInterface() override; // 4
    void DoUpdate() override; // 9
    void DoDrawPrim(int32_t value) override; // 12
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override; // 14
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override; // 16
    // The control's Action string is not posted: the actuation goes below.
    void DoControlActuate(int32_t controlId) override; // 37
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override; // 41
    void DoReadScript(UNumberedProfile& profile) override; // 49
    void CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
        bool transparent, int32_t id, int32_t group) override; // 50

    // The station's own slots.
    virtual void OnSimEvent(const SWorldEvent* event); // 52
    // The AI's notices to the player; the source is the AI object that sent
    // it.
    virtual void OnUnitNotify(intptr_t source, int32_t id, intptr_t data); // 53
    virtual void OnWaypointReached(float longitude, float latitude); // 54
    void ApplyViewport() override; // 55
    virtual void UpdateView(); // 56

    // Overlays and background.
    void SetOverlay(int32_t priority);
    void SetBackground(const char* name);

    // The view (CStationView.cpp).
    void SteerToView();
    void ResetViewYaw();
    // Whether the contact's unit lies on screen in the viewport and ahead of
    // the camera; its pixel distance from the viewport's centre and its range
    // from the camera.
    bool GetContactScreenOffset(SContact* contact, int32_t* pixels, int32_t* range);
    void DrawTargetMarker();
    // Key L: automatic target tracking on or off.
    void ToggleAutoTrack();
    // Step 5 of the per-frame work: the target's range and damage texts.
    void UpdateTargetTexts();
    // Whether the view is locked on the boat's target (the view panel's
    // lock button).
    static bool IsViewLocked();

    // The sliding side panels and the tutorial pop-up (CSlidingPanels.cpp).
    static void OpenSlidingPanel(int32_t kind, bool pinned);
    static void ShowSlidingPanel(bool show);
    static void ShowViewPanel(bool show);
    static void SetViewPanelModule(int32_t module);
    static void ShowTutorial(const char* name);
    static void CloseTutorial();
    // The panels' first placement when a station with panels comes up.
    static void SetUpSlidingPanels();
    // The edge hover of both panels, each frame, with the cursor.
    static void UpdateSlidingPanels(const UPoint& cursor);
    // Keys Q, W, E, R.
    static void TogglePanelKey(int32_t kind);
    static IDialog* GetSlidingPanel();
    static int32_t GetSlidingPanelKind();
    static IDialog* GetViewPanel();
    static IDialog* GetTutorial();
    // The program-wide state of the station code back to program start:
    // panels, tutorial, boat-submerged flag and radio-voice time (a new
    // mission in one process, tests). Deletes the panels it holds.
    static void ResetStatics();

    static bool IsBoatSubmerged() { return c_bBoatSubmerged; }
    static uint32_t GetLastRadioVoice() { return c_uLastRadioVoice; }

    // Engineer's call on a hit of the player's boat, at most once in 30 s.
    void EngineerDamageCall();

    // The rules of the keys and texts, one each, so that the tables of the
    // keys read plainly. The next rudder (planes) order for a key toward
    // the limit: the same order when nothing is to change.
    static float StepTowardLimit(float orderDegrees, float limitDegrees, float fullStepDegrees, bool ctrl);
    // The range text's value: rounded half up to tens.
    static int32_t RoundRangeToTens(float range);
    // The string-table key of a damage state (1 - integrity).
    static const char* DamageTextKey(float damage);
    // Whether a depth key orders its mark: the ordered depth lies more than
    // deeper metres below or more than shallower metres above it.
    static bool DepthKeyOrders(float ordered, float mark, float deeper, float shallower);

    // Members, in their order. m_pViewport and m_rViewport are the module's
    // (CSimModule), which the application reads.
    int32_t m_nStationTag = -1;
    int32_t m_nPanelTop = 0;
    int32_t m_nPanelTextTop = 0;
    SUnit* m_pViewUnit = nullptr;
    SUnit* m_pFollowUnit = nullptr;
    uint32_t m_uShiftKeys = 0;
    uint32_t m_uCtrlKeys = 0;
    uint32_t m_uLastDamageCall = 0;
    RScene* m_pScene = nullptr;
    float m_fZoom = 1.0f;
    bool m_bHasViewport = false;
    bool m_bNoSlidingPanels = false;
    IPrimOvly* m_apPrimOverlays[MAX_PRIM_OVERLAYS] = {};
    bool m_bTargetMarker = false;
    bool m_bAircraftTargets = false;
    // The station reads the torpedo director's solution on the boat's
    // target (the director itself): opening it keeps the target the station
    // before it marked, rather than leaving the director with none.
    bool m_bShowsTarget = false;
    float m_fStationScale = 1.0f;
    SContact* m_pTarget = nullptr;
    TPtr<BImage> m_spCursor;
    int32_t m_nStationValue = -1;
    uint32_t m_uBlinkTime = 0;
    bool m_bBlinkOn = true;
    ITxtOvly* m_pRangeText = nullptr;
    ITxtOvly* m_pTargetText = nullptr;
    ITxtOvly* m_pDamageText = nullptr;
    IOverlay* m_pViewLockedOvly = nullptr;
    int32_t m_nViewMode = STATION_VIEW_ON_BOARD;
    RCamera* m_pCamera = nullptr;
    RLightObject* m_pLight = nullptr;
    RVector3 m_vEyeOffset;
    RVector3 m_vFreePos { 0.0f, 15.0f, 0.0f };
    float m_fLastTime = 0.0f;
    float m_fYaw = -1.5707964f;
    float m_fYawRate = 0.0f;
    float m_fYawMin = 0.0f;
    float m_fYawMax = 0.0f;
    float m_fPitch = 0.0f;
    float m_fPitchRate = 0.0f;
    float m_fPitchMin = 0.0f;
    float m_fPitchMax = 1.5707964f;
    float m_fHeight = 15.0f;
    float m_fHeightRate = 0.0f;
    float m_fHeightMin = 10.0f;
    float m_fHeightMax = 60.0f;
    float m_fHeightGapLow = 0.0f;
    float m_fHeightGapHigh = 0.0f;
    float m_fDistance = 50.0f;
    float m_fDistanceRate = 0.0f;
    float m_fDistanceMin = 50.0f;
    float m_fDistanceMax = 200.0f;
    float m_fGunSoundTime = 0.0f;
    int32_t m_nGunSoundId = -1;

protected:
    // ---- world events (CStationEffects.cpp)
    // An effect at a geographic position (orientation in radians, or null),
    // or attached to its owner unit at an offset in the unit's frame; both
    // added to the scene's depth-sorted list. With checkRoom the effect is
    // skipped while the scene is full.
    RParticleEmitter* CreateEffect(
        const char* name, const SGeoPosition& position, const RVector3* orientation, bool checkRoom);
    RParticleEmitter* CreateAttachedEffect(
        const char* name, SUnit* owner, const RVector3& offset, bool checkRoom);
    // The owner ship's render object carries the effect as its current one.
    static void AttachEffectToUnit(RParticleEmitter* effect, SUnit* unit);
    // Whether the scene has room for another depth-sorted object.
    bool HasSceneRoom() const;
    // The hit offset in the unit's frame as a geographic position and as
    // the sound's local position; explosions are raised to the surface.
    void GetHitPosition(
        SUnit* unit, const RVector3& offset, bool atSurface, SGeoPosition* position, RVector3* local);
    void OnShot(const SWorldEvent* event);
    void OnShellHit(const SWorldEvent* event);
    void OnTorpedoHit(const SWorldEvent* event);
    void OnPlayerBoatHit(const SWorldEvent* event);
    void OnBombHit(const SWorldEvent* event, bool heavy);
    void OnShellSplash(const SWorldEvent* event);
    void OnTorpedoDetonation(const SWorldEvent* event);
    void OnBombSplash(const SWorldEvent* event);
    void OnDepthCharge(const SWorldEvent* event);
    void OnCollision(const SWorldEvent* event);
    void OnBaseCollision(const SWorldEvent* event);
    void OnBaseHit(const SWorldEvent* event);
    void LogWorldEvent(const SWorldEvent* event);
    // Drops the time compression to the level when it is above it, outside
    // a network session.
    static void DropTimeCompression(int32_t level);
    // --- world event effects ---
    // The bubble trail of a torpedo the boat launched, from its model's
    // "Exhaust"; a model without a node gets none (logged).
    void AddTorpedoTrail(SUnit* torpedo);
    // Whether the shot came from a machine gun in the player's own hands,
    // whose station plays its sound itself.
    static bool IsManualGun(SWeapon* weapon);
    // --- end of world event effects ---

    // ---- the boat control and game world, in one place (CStationBoat.cpp)
    static SUnit* GetPlayerUnit();
    // The world's real-time clock (seconds since the mission started running).
    static float GetRealTime();
    static float GetMissionTime();
    static uint32_t GetClock();
    static bool InNetworkSession();
    static bool IsSoundPlaying(int32_t playId);
    static void QueueVoice(int32_t speaker, int32_t phrase);
    static int32_t GetGameState();
    static void SetGameState(int32_t state);
    static void SetBoatShipNodeMode(bool bridge);
    static SContact* GetBoatTarget();
    static void SetBoatTarget(SContact* contact);
    static bool IsBoatAutoTrack();
    static void SetBoatAutoTrack(bool on);
    static bool IsBoatNight();
    static bool BoatHasTubes();
    static int32_t GetBoatTrackCount();
    static bool IsBoatNavigatorOn();
    static float GetBoatHeading();
    static void SetBoatCourse(float heading);
    static void SetBoatTimeCompression(int32_t level);
    static int32_t GetBoatTimeCompression();
    static int32_t GetBoatMaxTimeCompression();
    // Messages 1004009-1004012.
    static void CompressionMessage(int32_t id, intptr_t param);
    static void UpdateBoat();
    static void ReloadTube(SWeapon* weapon);
    static void BoatSeesWorldEvent(const SWorldEvent* event);
    // The boat's tube index of the weapon's gun (one tube of its set), -1
    // when none.
    static int32_t GetBoatTubeIndex(SWeapon* weapon, int32_t gun);
    static void BoatAddSighting(intptr_t notice);
    // The boat's half of the keys: the order of one key code; false for a
    // key that is no boat order.
    static bool BoatKeyOrder(uint32_t key, bool ctrl);
    // The world hears of the sender's group reaching a waypoint.
    static void WorldWaypointReached(intptr_t source, float longitude, float latitude);
    static void WorldPatrolArea(intptr_t notice);
    static void WorldGroupSighted(SUnitGroup* group, float longitude, float latitude);
    static void WorldResupply(SUnit* unit);
    static void WorldKeyCommand(uint32_t key);
    static void WorldUnitDestroyed(SUnit* unit);
    // The route of the boat's commander loses the point just reached;
    // whether it was the last.
    static bool DropReachedWaypoint();
    // The environment's reference and the world's origin at the unit.
    void FollowUnit(SUnit* unit);

private:
    void PutUnderCloseAttention();
    void OnSightingNotice(intptr_t notice);
    void RequestNetworkCompression(intptr_t param);
    void FollowTorpedo();
    void OnRadioMessage();
    void OnNewPlot(SPlot* plot);
    static void PlayDamageNoise();
    // Whether the unit is ordnance the launcher fired.
    static bool IsOrdnanceOf(SUnit* unit, SUnit* launcher);
    // The compression a unit asks for in a multiplayer game; -1 for none.
    static int32_t GetUnitCompressionRequest(SUnit* unit);
    void UpdateFreeCamera(float dt, float yawRate);
    void UpdateOnBoardCamera(float dt, float yawRate);
    void UpdateOrbitCamera(float dt, float yawRate);
    void MoveHeight(float dt);
    void PickTarget();
    bool PlotHolds(SContact* contact) const;
    // Messages 3300..3332 and the rest of the table; false for a message
    // without a row.
    bool HandleStationMessage(intptr_t source, int32_t id, intptr_t param);
    void OnContactMessage(intptr_t source, int32_t id, intptr_t param);

    static bool c_bBoatSubmerged;
    static uint32_t c_uLastRadioVoice;
};

// Makes the custom control of a layout section's Class (the rotary
// selector "DIALSELECT", the dive-bubble gauge "DIVEBUBBLE") and adds it to
// the dialog (a control to its controls, a gauge to its overlays); the
// stations register them. Returns the control, null for a gauge or when
// nothing could be made.
typedef IControl* (*CStationControlCreator)(
    IDialog* dialog, UNumberedProfile& profile, const char* section, const UPoint& location, int32_t id);
void RegisterStationControl(const char* className, CStationControlCreator creator);
CStationControlCreator FindStationControl(const char* className);
