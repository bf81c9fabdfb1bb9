// What the station asks of the player's boat control and the game world,
// in one place. The boat control is being rebuilt around the stations (its
// orders, tubes, tracking, night and sightings arrive in steps), so each call
// below is made only when the boat control has it: a boat control without
// the operation leaves the key or message without effect, as the station
// does without any boat control at all. Once every operation is there these
// become plain calls.
#include <cmath>
#include <type_traits>
#include <utility>

#include "ai/AICommander.h"
#include "ai/AIOrder.h"
#include "ai/AITacBase.h"
#include "engine/PClock.h"
#include "engine/PNetwork.h"
#include "engine/PSoundMgr.h"
#include "sim/app/CKV2Sim.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CStation.h"
#include "systems/SLaunchData.h"
#include "systems/SWeapon.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"
#include "world/SWorldEvent.h"

#if __has_include("sim/game/CKV2World.h")
#include "sim/game/CKV2World.h"
#define STATION_HAS_GAME_WORLD 1
#else
#define STATION_HAS_GAME_WORLD 0
#endif

namespace {

// Defines Trait<B>: whether a boat control of type B answers the call.
#define STATION_BOAT_CALL(Trait, call)                                                                       \
    template <typename B, typename = void> struct Trait : std::false_type                                    \
    {                                                                                                        \
    };                                                                                                       \
    template <typename B> struct Trait<B, std::void_t<decltype(std::declval<B&>().call)>> : std::true_type   \
    {                                                                                                        \
    };

STATION_BOAT_CALL(HasSetShipNodeMode, SetShipNodeMode(false))
STATION_BOAT_CALL(HasGetTdcTarget, GetTdcTarget())
STATION_BOAT_CALL(HasSetTdcTarget, SetTdcTarget(static_cast<SContact*>(nullptr)))
STATION_BOAT_CALL(HasIsAutoTrack, IsAutoTrack())
STATION_BOAT_CALL(HasSetAutoTrack, SetAutoTrack(false))
STATION_BOAT_CALL(HasIsNight, IsNight())
STATION_BOAT_CALL(HasTrackCount, GetTrackCount())
STATION_BOAT_CALL(HasTubeCount, GetTubeCount())
STATION_BOAT_CALL(HasGetHeading, GetHeading())
STATION_BOAT_CALL(HasMaxCompression, GetMaxTimeCompression())
STATION_BOAT_CALL(HasSetOrderedCourse, SetOrderedCourse(0.0f))
STATION_BOAT_CALL(HasReissueCourse, ReissueCourse())
STATION_BOAT_CALL(HasOrderSpeed, OrderSpeed(0))
STATION_BOAT_CALL(HasSelectNextTube, SelectNextTube(false))
STATION_BOAT_CALL(HasFireTorpedo, FireTorpedo())
STATION_BOAT_CALL(HasOrderedDepth, GetOrderedDepth())
STATION_BOAT_CALL(HasSetOrderedDepth, SetOrderedDepth(0.0f))
STATION_BOAT_CALL(HasPeriscopeDepth, m_fPeriscopeDepth)
STATION_BOAT_CALL(HasSnorkelDepth, m_fSnorkelDepth)
STATION_BOAT_CALL(HasCrashDive, CrashDive())
STATION_BOAT_CALL(HasEmergencySurface, EmergencySurface())
STATION_BOAT_CALL(HasHasSnorkel, HasSnorkel())
STATION_BOAT_CALL(HasSetSnorkel, SetSnorkel(false))
STATION_BOAT_CALL(HasSnorkelPosition, GetSnorkelPosition())
STATION_BOAT_CALL(HasRudderOrder, GetRudderOrder())
STATION_BOAT_CALL(HasSetRudder, SetRudder(0.0f))
STATION_BOAT_CALL(HasPlanesOrder, GetPlanesOrder())
STATION_BOAT_CALL(HasSetPlanes, SetPlanes(0.0f))
STATION_BOAT_CALL(HasRaisePeriscope, RaisePeriscope())
STATION_BOAT_CALL(HasLowerPeriscope, LowerPeriscope(true))
STATION_BOAT_CALL(HasReloadTube, ReloadTube(static_cast<SWeapon*>(nullptr)))
STATION_BOAT_CALL(HasFindTube, FindTubeByWeapon(static_cast<SWeapon*>(nullptr), 0))
STATION_BOAT_CALL(HasOnWorldEvent, OnWorldEvent(static_cast<const SWorldEvent*>(nullptr)))
STATION_BOAT_CALL(HasAddSighting, AddSighting(static_cast<const AIBaseSightingReport*>(nullptr)))
STATION_BOAT_CALL(HasApplyCompression, ApplyTimeCompression(0))
STATION_BOAT_CALL(HasIncreaseCompression, IncreaseTimeCompression())
STATION_BOAT_CALL(HasDecreaseCompression, DecreaseTimeCompression())
STATION_BOAT_CALL(HasNavigatorOn, IsNavigatorOn())

#undef STATION_BOAT_CALL

// Runs f on the boat control when there is one; f is generic, so the
// branches it discards for operations the boat lacks are never compiled.
template <typename F> void WithBoat(F f)
{
    if (g_pSubControl != nullptr)
        f(g_pSubControl);
}

template <typename B> using Bare = std::remove_pointer_t<B>;

constexpr float DEG = 0.017453292f;

// Scan codes of the boat's order keys.
enum : uint32_t {
    KEY_1 = 2,
    KEY_9 = 10,
    KEY_GRAVE = 41,
    KEY_T = 20,
    KEY_ENTER_ORDER = 28,
    KEY_P = 25,
    KEY_D = 32,
    KEY_S = 31,
    KEY_C = 46,
    KEY_B = 48,
    KEY_F = 33,
    KEY_LEFT_BRACKET = 26,
    KEY_RIGHT_BRACKET = 27,
    KEY_APOSTROPHE = 40,
    KEY_UP = 72,
    KEY_DOWN = 80,
    KEY_PAD_5 = 76,
    KEY_J = 36,
    KEY_PAGE_UP = 201,
    KEY_PAGE_DOWN = 209,
};

} // namespace

SUnit* CStation::GetPlayerUnit()
{
    return g_pWorld != nullptr ? g_pWorld->GetPlayerUnit() : nullptr;
}

float CStation::GetRealTime()
{
    return g_pWorld != nullptr ? g_pWorld->m_fLastRealTime : 0.0f;
}

float CStation::GetMissionTime()
{
    return CKV2Sim::GetCurrentMissionTime();
}

uint32_t CStation::GetClock()
{
    return g_pClock != nullptr ? g_pClock->GetElapsed() : 0;
}

bool CStation::InNetworkSession()
{
    return IsNetworkStarted();
}

bool CStation::IsSoundPlaying(int32_t playId)
{
    return playId > 0 && g_pSoundMgr != nullptr && g_pSoundMgr->IsPlaying(playId);
}

void CStation::QueueVoice(int32_t speaker, int32_t phrase)
{
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->QueueVoice(speaker, phrase);
}

int32_t CStation::GetGameState()
{
    return g_nGameState;
}

void CStation::SetGameState(int32_t state)
{
    g_nGameState = state;
}

void CStation::SetBoatShipNodeMode(bool bridge)
{
    WithBoat([bridge](auto* boat) {
        if constexpr (HasSetShipNodeMode<Bare<decltype(boat)>>::value)
            boat->SetShipNodeMode(bridge);
    });
}

SContact* CStation::GetBoatTarget()
{
    SContact* target = nullptr;
    WithBoat([&target](auto* boat) {
        if constexpr (HasGetTdcTarget<Bare<decltype(boat)>>::value)
            target = boat->GetTdcTarget();
    });
    return target;
}

void CStation::SetBoatTarget(SContact* contact)
{
    WithBoat([contact](auto* boat) {
        if constexpr (HasSetTdcTarget<Bare<decltype(boat)>>::value)
            boat->SetTdcTarget(contact);
    });
}

bool CStation::IsBoatAutoTrack()
{
    bool on = false;
    WithBoat([&on](auto* boat) {
        if constexpr (HasIsAutoTrack<Bare<decltype(boat)>>::value)
            on = boat->IsAutoTrack();
    });
    return on;
}

void CStation::SetBoatAutoTrack(bool on)
{
    WithBoat([on](auto* boat) {
        if constexpr (HasSetAutoTrack<Bare<decltype(boat)>>::value)
            boat->SetAutoTrack(on);
    });
}

bool CStation::IsBoatNight()
{
    bool night = false;
    WithBoat([&night](auto* boat) {
        if constexpr (HasIsNight<Bare<decltype(boat)>>::value)
            night = boat->IsNight();
    });
    return night;
}

bool CStation::BoatHasTubes()
{
    bool tubes = false;
    WithBoat([&tubes](auto* boat) {
        if constexpr (HasTubeCount<Bare<decltype(boat)>>::value)
            tubes = boat->GetTubeCount() > 0;
    });
    return tubes;
}

int32_t CStation::GetBoatTrackCount()
{
    int32_t tracks = 0;
    WithBoat([&tracks](auto* boat) {
        if constexpr (HasTrackCount<Bare<decltype(boat)>>::value)
            tracks = boat->GetTrackCount();
    });
    return tracks;
}

bool CStation::IsBoatNavigatorOn()
{
    bool on = false;
    WithBoat([&on](auto* boat) {
        if constexpr (HasNavigatorOn<Bare<decltype(boat)>>::value)
            on = boat->IsNavigatorOn();
    });
    return on;
}

float CStation::GetBoatHeading()
{
    float heading = 0.0f;
    WithBoat([&heading](auto* boat) {
        if constexpr (HasGetHeading<Bare<decltype(boat)>>::value)
            heading = boat->GetHeading();
    });
    return heading;
}

void CStation::SetBoatCourse(float heading)
{
    WithBoat([heading](auto* boat) {
        if constexpr (HasSetOrderedCourse<Bare<decltype(boat)>>::value)
            boat->SetOrderedCourse(heading);
    });
}

void CStation::SetBoatTimeCompression(int32_t level)
{
    if (g_pSubControl != nullptr)
        g_pSubControl->SetTimeCompression(level, false);
}

int32_t CStation::GetBoatTimeCompression()
{
    return g_pSubControl != nullptr ? g_pSubControl->GetTimeCompression() : 0;
}

int32_t CStation::GetBoatMaxTimeCompression()
{
    int32_t maximum = 512;
    WithBoat([&maximum](auto* boat) {
        if constexpr (HasMaxCompression<Bare<decltype(boat)>>::value)
            maximum = boat->GetMaxTimeCompression();
    });
    return maximum;
}

void CStation::CompressionMessage(int32_t id, intptr_t param)
{
    const auto level = static_cast<int32_t>(param);
    WithBoat([id, level](auto* boat) {
        using B = Bare<decltype(boat)>;
        if (id == 1004009) {
            if constexpr (HasApplyCompression<B>::value)
                boat->ApplyTimeCompression(level);
        } else if (id == 1004010) {
            boat->SetTimeCompression(level, false);
        } else if (id == 1004011) {
            if constexpr (HasIncreaseCompression<B>::value)
                boat->IncreaseTimeCompression();
        } else if (id == 1004012) {
            if constexpr (HasDecreaseCompression<B>::value)
                boat->DecreaseTimeCompression();
        }
    });
}

void CStation::UpdateBoat()
{
    if (g_pSubControl != nullptr)
        g_pSubControl->Update();
}

void CStation::ReloadTube(SWeapon* weapon)
{
    WithBoat([weapon](auto* boat) {
        if constexpr (HasReloadTube<Bare<decltype(boat)>>::value)
            boat->ReloadTube(weapon);
    });
}

void CStation::BoatSeesWorldEvent(const SWorldEvent* event)
{
    WithBoat([event](auto* boat) {
        if constexpr (HasOnWorldEvent<Bare<decltype(boat)>>::value)
            boat->OnWorldEvent(event);
    });
}

int32_t CStation::GetBoatTubeIndex(SWeapon* weapon, int32_t gun)
{
    int32_t index = -1;
    WithBoat([&index, weapon, gun](auto* boat) {
        if constexpr (HasFindTube<Bare<decltype(boat)>>::value)
            index = boat->FindTubeByWeapon(weapon, gun);
    });
    return index;
}

void CStation::BoatAddSighting(intptr_t notice)
{
    const auto* sighting = reinterpret_cast<const AIBaseSightingReport*>(notice);
    WithBoat([sighting](auto* boat) {
        if constexpr (HasAddSighting<Bare<decltype(boat)>>::value)
            boat->AddSighting(sighting);
    });
}

bool CStation::BoatKeyOrder(uint32_t key, bool ctrl)
{
    bool handled = false;
    WithBoat([&handled, key, ctrl](auto* boat) {
        using B = Bare<decltype(boat)>;
        handled = true;
        if (key >= KEY_1 && key <= KEY_9) {
            if constexpr (HasOrderSpeed<B>::value)
                boat->OrderSpeed(static_cast<int32_t>(key - KEY_1) + 4);
            return;
        }
        switch (key) {
        case KEY_GRAVE:
            if constexpr (HasOrderSpeed<B>::value)
                boat->OrderSpeed(0);
            break;
        case KEY_T:
            if constexpr (HasSelectNextTube<B>::value)
                boat->SelectNextTube(false);
            break;
        case KEY_ENTER_ORDER:
            if constexpr (HasFireTorpedo<B>::value)
                boat->FireTorpedo();
            break;
        case KEY_P:
            if constexpr (HasOrderedDepth<B>::value && HasSetOrderedDepth<B>::value
                && HasPeriscopeDepth<B>::value)
                if (DepthKeyOrders(boat->GetOrderedDepth(), boat->m_fPeriscopeDepth, 2.0f, 1.0f))
                    boat->SetOrderedDepth(boat->m_fPeriscopeDepth);
            break;
        case KEY_D:
            if constexpr (HasOrderedDepth<B>::value && HasSetOrderedDepth<B>::value
                && HasSnorkelDepth<B>::value)
                if (DepthKeyOrders(boat->GetOrderedDepth(), boat->m_fSnorkelDepth, 1.0f, 0.5f))
                    boat->SetOrderedDepth(boat->m_fSnorkelDepth);
            break;
        case KEY_S:
            if constexpr (HasSetOrderedDepth<B>::value)
                if (!boat->IsSurfaced())
                    boat->SetOrderedDepth(0.0f);
            break;
        case KEY_C:
            if constexpr (HasCrashDive<B>::value)
                boat->CrashDive();
            break;
        case KEY_B:
            if constexpr (HasEmergencySurface<B>::value)
                boat->EmergencySurface();
            break;
        case KEY_F:
            if constexpr (HasHasSnorkel<B>::value && HasSetSnorkel<B>::value && HasSnorkelPosition<B>::value)
                if (boat->HasSnorkel())
                    boat->SetSnorkel(boat->GetSnorkelPosition() != 1.0f);
            break;
        case KEY_LEFT_BRACKET:
        case KEY_RIGHT_BRACKET:
            if constexpr (HasRudderOrder<B>::value && HasSetRudder<B>::value) {
                const float limit = key == KEY_LEFT_BRACKET ? -40.0f : 40.0f;
                const float order = boat->GetRudderOrder() / DEG;
                const float next = StepTowardLimit(order, limit, 35.0f, ctrl);
                if (next != std::floor(order + 0.5f))
                    boat->SetRudder(next * DEG);
            }
            break;
        case KEY_APOSTROPHE:
            if constexpr (HasSetRudder<B>::value)
                boat->SetRudder(0.0f);
            break;
        case KEY_UP:
        case KEY_DOWN:
            if constexpr (HasPlanesOrder<B>::value && HasSetPlanes<B>::value) {
                const float limit = key == KEY_UP ? -30.0f : 30.0f;
                const float order = boat->GetPlanesOrder() / DEG;
                const float next = StepTowardLimit(order, limit, 25.0f, ctrl);
                if (next != std::floor(order + 0.5f))
                    boat->SetPlanes(next * DEG);
            }
            break;
        case KEY_PAD_5:
            if constexpr (HasSetPlanes<B>::value)
                boat->SetPlanes(0.0f);
            break;
        case KEY_J:
            if constexpr (HasReissueCourse<B>::value)
                boat->ReissueCourse();
            break;
        case KEY_PAGE_UP:
            if constexpr (HasRaisePeriscope<B>::value)
                boat->RaisePeriscope();
            break;
        case KEY_PAGE_DOWN:
            if constexpr (HasLowerPeriscope<B>::value)
                boat->LowerPeriscope(true);
            break;
        default:
            handled = false;
            break;
        }
    });
    return handled;
}

// ---- the game world

void CStation::WorldWaypointReached(intptr_t source, float longitude, float latitude)
{
#if STATION_HAS_GAME_WORLD
    // The waypoint notices come from the unit and group commanders.
    auto* commander = source != 0 ? dynamic_cast<AICommander*>(reinterpret_cast<AIObject*>(source)) : nullptr;
    if (CKV2World* world = CKV2World::Get())
        world->OnWaypointReached(commander != nullptr ? commander->GetGroup() : nullptr, longitude, latitude);
#else
    (void)source;
    (void)longitude;
    (void)latitude;
#endif
}

void CStation::WorldPatrolArea(intptr_t notice)
{
#if STATION_HAS_GAME_WORLD
    const auto* values = reinterpret_cast<const float*>(notice);
    if (CKV2World* world = CKV2World::Get(); world != nullptr && values != nullptr)
        world->OnPatrolArea(values[0], values[1], values[2], values[3]);
#else
    (void)notice;
#endif
}

void CStation::WorldGroupSighted(SUnitGroup* group, float longitude, float latitude)
{
#if STATION_HAS_GAME_WORLD
    if (CKV2World* world = CKV2World::Get())
        world->OnGroupSighted(group, longitude, latitude);
#else
    (void)group;
    (void)longitude;
    (void)latitude;
#endif
}

void CStation::WorldResupply(SUnit* unit)
{
#if STATION_HAS_GAME_WORLD
    if (CKV2World* world = CKV2World::Get())
        world->SetResupplyUnit(unit);
#else
    (void)unit;
#endif
}

void CStation::WorldKeyCommand(uint32_t key)
{
#if STATION_HAS_GAME_WORLD
    if (CKV2World* world = CKV2World::Get())
        world->OnKeyCommand(static_cast<int32_t>(key));
#else
    (void)key;
#endif
}

void CStation::WorldUnitDestroyed(SUnit* unit)
{
#if STATION_HAS_GAME_WORLD
    if (CKV2World* world = CKV2World::Get())
        world->OnUnitDestroyed(unit);
#else
    (void)unit;
#endif
}

bool CStation::IsOrdnanceOf(SUnit* unit, SUnit* launcher)
{
    if (unit == nullptr || (unit->GetCategory() & UNIT_CAT_MASK) != UNIT_CAT_ORDNANCE)
        return false;
    const SLaunchData* launch = unit->GetLaunchData();
    return launch != nullptr && launch->m_pWeapon != nullptr && launch->m_pWeapon->GetUnit() == launcher;
}

int32_t CStation::GetUnitCompressionRequest(SUnit*)
{
    // Units carry no compression request of their own until the
    // multiplayer session hands them out.
    return -1;
}

bool CStation::DropReachedWaypoint()
{
    SUnit* player = GetPlayerUnit();
    auto* commander = player != nullptr ? dynamic_cast<AICommander*>(player->GetCommander()) : nullptr;
    if (commander == nullptr)
        return true;
    int count = 0;
    int loopStart = -1;
    float* points = commander->GetWaypointArray(&count, &loopStart);
    const bool last = count <= 1;
    if (count >= 1 && loopStart < 0) {
        if (count > 1) {
            commander->SetWaypointOrders(count - 1, false, points + 3);
        } else {
            commander->GetOrders().m_main.Clear(true);
            commander->GetOrders().m_interrupt.Clear(true);
        }
    }
    delete[] points;
    return last;
}
