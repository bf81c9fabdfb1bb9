// What the station asks of the player's boat control and the game world, in
// one place. Without a boat control (a station tried on its own) a key or a
// message for the boat has no effect.
#include <cmath>

#include "ai/AICommander.h"
#include "ai/AIOrder.h"
#include "ai/AITacBase.h"
#include "engine/PClock.h"
#include "engine/PNetwork.h"
#include "engine/PSoundMgr.h"
#include "net/CNetSession.h"
#include "sim/app/CKV2Sim.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CStation.h"
#include "systems/SLaunchData.h"
#include "systems/SWeapon.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"
#include "world/SWorldEvent.h"

namespace {

// Radians in one degree. The rudder and planes orders are divided by it so that they can be
// stepped in whole degrees, and the stepped value is multiplied by it again before it goes back to
// the boat.
constexpr float DEG = 0.017453292f;

// Scan codes of the boat's order keys.
enum : uint32_t {
    // BoatKeyOrder tests the digit keys as one range and subtracts KEY_1 from the code, so the
    // codes from KEY_1 to KEY_9 have to stay consecutive.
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

// Null without a world. Callers that follow the pointer test it first, and those that compare a
// unit with it check that the unit itself is not null where that matters.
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

// An id of zero or less counts as silent without asking the sound manager, so a stored -1 can
// stand for no sound, as m_nGunSoundId does in OnShot.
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
    if (g_pSubControl != nullptr)
        g_pSubControl->SetShipNodeMode(bridge);
}

SContact* CStation::GetBoatTarget()
{
    return g_pSubControl != nullptr ? g_pSubControl->GetTdcTarget() : nullptr;
}

void CStation::SetBoatTarget(SContact* contact)
{
    if (g_pSubControl != nullptr)
        g_pSubControl->SetTdcTarget(contact);
}

bool CStation::IsBoatAutoTrack()
{
    return g_pSubControl != nullptr && g_pSubControl->IsAutoTrack();
}

void CStation::SetBoatAutoTrack(bool on)
{
    if (g_pSubControl != nullptr)
        g_pSubControl->SetAutoTrack(on);
}

bool CStation::IsBoatNight()
{
    return g_pSubControl != nullptr && g_pSubControl->IsNight();
}

bool CStation::BoatHasTubes()
{
    return g_pSubControl != nullptr && g_pSubControl->GetTubeCount() > 0;
}

int32_t CStation::GetBoatTrackCount()
{
    return g_pSubControl != nullptr ? g_pSubControl->GetTrackCount() : 0;
}

bool CStation::IsBoatNavigatorOn()
{
    return g_pSubControl != nullptr && g_pSubControl->IsNavigatorOn();
}

float CStation::GetBoatHeading()
{
    return g_pSubControl != nullptr ? g_pSubControl->GetHeading() : 0.0f;
}

void CStation::SetBoatCourse(float heading)
{
    if (g_pSubControl != nullptr)
        g_pSubControl->SetOrderedCourse(heading);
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
    // Without a boat the cap is the boat control's own top level.
    return g_pSubControl != nullptr ? g_pSubControl->GetMaxTimeCompression() : 512;
}

// Turns a compression message into a call on the boat control. The first two ids carry the wanted
// level in param; the last two step up or down and ignore it. Another id, or no boat, leaves the
// compression as it is.
void CStation::CompressionMessage(int32_t id, intptr_t param)
{
    CSubControl* boat = g_pSubControl;
    if (boat == nullptr)
        return;
    const auto level = static_cast<int32_t>(param);
    // This id goes to ApplyTimeCompression, while the next one takes the same path as
    // SetBoatTimeCompression. The two calls are kept apart, so don't merge the branches.
    if (id == 1004009)
        boat->ApplyTimeCompression(level);
    else if (id == 1004010)
        boat->SetTimeCompression(level, false);
    else if (id == 1004011)
        boat->IncreaseTimeCompression();
    else if (id == 1004012)
        boat->DecreaseTimeCompression();
}

void CStation::UpdateBoat()
{
    if (g_pSubControl != nullptr)
        g_pSubControl->Update();
}

void CStation::ReloadTube(SWeapon* weapon)
{
    if (g_pSubControl != nullptr)
        g_pSubControl->ReloadTube(weapon);
}

void CStation::BoatSeesWorldEvent(const SWorldEvent* event)
{
    if (g_pSubControl != nullptr)
        g_pSubControl->OnWorldEvent(event);
}

// Gives -1 without a boat. OnShot writes its torpedo log line just for an index of zero or more,
// so a station without a boat logs no tube.
int32_t CStation::GetBoatTubeIndex(SWeapon* weapon, int32_t gun)
{
    return g_pSubControl != nullptr ? g_pSubControl->FindTubeByWeapon(weapon, gun) : -1;
}

// The notice is the address of an AIBaseSightingReport carried as an integer. The cast checks
// nothing, so the sender has to pass that type.
void CStation::BoatAddSighting(intptr_t notice)
{
    if (g_pSubControl != nullptr)
        g_pSubControl->AddSighting(reinterpret_cast<const AIBaseSightingReport*>(notice));
}

// Returns true when the key belongs to the boat, even if the press changed nothing, as with KEY_S
// on a surfaced boat. False means there is no boat or the key is not in the list. The ctrl flag
// matters just for the rudder and planes steps.
bool CStation::BoatKeyOrder(uint32_t key, bool ctrl)
{
    CSubControl* boat = g_pSubControl;
    if (boat == nullptr)
        return false;
    if (key >= KEY_1 && key <= KEY_9) {
        // The digit keys start at order 4: KEY_1 gives 2 - 2 + 4 = 4 and KEY_9 gives 10 - 2 + 4 =
        // 12. Order 0 is on KEY_GRAVE.
        boat->OrderSpeed(static_cast<int32_t>(key - KEY_1) + 4);
        return true;
    }
    switch (key) {
    case KEY_GRAVE:
        boat->OrderSpeed(0);
        break;
    case KEY_T:
        boat->SelectNextTube(false);
        break;
    case KEY_ENTER_ORDER:
        boat->FireTorpedo();
        break;
    case KEY_P:
        // The test is made on the ordered depth and not on the depth reached so far, so a second
        // press during the change is judged against the order already given.
        if (DepthKeyOrders(boat->GetOrderedDepth(), boat->m_fPeriscopeDepth, 2.0f, 1.0f))
            boat->SetOrderedDepth(boat->m_fPeriscopeDepth);
        break;
    case KEY_D:
        if (DepthKeyOrders(boat->GetOrderedDepth(), boat->m_fSnorkelDepth, 1.0f, 0.5f))
            boat->SetOrderedDepth(boat->m_fSnorkelDepth);
        break;
    case KEY_S:
        if (!boat->IsSurfaced())
            boat->SetOrderedDepth(0.0f);
        break;
    case KEY_C:
        boat->CrashDive();
        break;
    case KEY_B:
        boat->EmergencySurface();
        break;
    case KEY_F:
        // A toggle on the exact end position. At 1.0 the order is false; at any other position, a
        // half-moved snorkel included, it is true.
        if (boat->HasSnorkel())
            boat->SetSnorkel(boat->GetSnorkelPosition() != 1.0f);
        break;
    case KEY_LEFT_BRACKET:
    case KEY_RIGHT_BRACKET: {
        // Left is negative. The key picks the end that the order is stepped toward, so both
        // bracket keys share the code below.
        const float limit = key == KEY_LEFT_BRACKET ? -40.0f : 40.0f;
        const float order = boat->GetRudderOrder() / DEG;
        const float next = StepTowardLimit(order, limit, 35.0f, ctrl);
        // The radians turned back into degrees can miss a whole number slightly, so the old order
        // is rounded before the comparison. An order read as 39.9999 rounds to 40; if the step
        // also gives 40, no new rudder order goes out.
        if (next != std::floor(order + 0.5f))
            boat->SetRudder(next * DEG);
        break;
    }
    case KEY_APOSTROPHE:
        boat->SetRudder(0.0f);
        break;
    case KEY_UP:
    case KEY_DOWN: {
        // The same stepping as for the rudder, with KEY_UP toward -30 degrees and KEY_DOWN toward
        // 30.
        const float limit = key == KEY_UP ? -30.0f : 30.0f;
        const float order = boat->GetPlanesOrder() / DEG;
        const float next = StepTowardLimit(order, limit, 25.0f, ctrl);
        if (next != std::floor(order + 0.5f))
            boat->SetPlanes(next * DEG);
        break;
    }
    case KEY_PAD_5:
        boat->SetPlanes(0.0f);
        break;
    case KEY_J:
        boat->ReissueCourse();
        break;
    case KEY_PAGE_UP:
        boat->RaisePeriscope();
        break;
    case KEY_PAGE_DOWN:
        boat->LowerPeriscope(true);
        break;
    default:
        return false;
    }
    return true;
}

// ---- the game world

void CStation::WorldWaypointReached(intptr_t source, float longitude, float latitude)
{
    // The waypoint notices come from the unit and group commanders.
    auto* commander = source != 0 ? dynamic_cast<AICommander*>(reinterpret_cast<AIObject*>(source)) : nullptr;
    // The world is told of the place even when the source is zero or is no AICommander; the group
    // is then null. A source that is not zero must be the address of an AIObject, since the
    // dynamic cast starts from that type.
    if (CKV2World* world = CKV2World::Get())
        world->OnWaypointReached(commander != nullptr ? commander->GetGroup() : nullptr, longitude, latitude);
}

// The notice is the address of at least four floats, handed on in the order they lie in memory. A
// null notice is dropped.
void CStation::WorldPatrolArea(intptr_t notice)
{
    const auto* values = reinterpret_cast<const float*>(notice);
    if (CKV2World* world = CKV2World::Get(); world != nullptr && values != nullptr)
        world->OnPatrolArea(values[0], values[1], values[2], values[3]);
}

void CStation::WorldGroupSighted(SUnitGroup* group, float longitude, float latitude)
{
    if (CKV2World* world = CKV2World::Get())
        world->OnGroupSighted(group, longitude, latitude);
}

void CStation::WorldResupply(SUnit* unit)
{
    if (CKV2World* world = CKV2World::Get())
        world->SetResupplyUnit(unit);
}

void CStation::WorldKeyCommand(uint32_t key)
{
    if (CKV2World* world = CKV2World::Get())
        world->OnKeyCommand(static_cast<int32_t>(key));
}

void CStation::WorldUnitDestroyed(SUnit* unit)
{
    if (CKV2World* world = CKV2World::Get())
        world->OnUnitDestroyed(unit);
}

// True when the unit is ordnance whose launch data names a weapon mounted on the launcher. A unit
// that lacks launch data or a weapon there gives false.
bool CStation::IsOrdnanceOf(SUnit* unit, SUnit* launcher)
{
    if (unit == nullptr || (unit->GetCategory() & UNIT_CAT_MASK) != UNIT_CAT_ORDNANCE)
        return false;
    const SLaunchData* launch = unit->GetLaunchData();
    return launch != nullptr && launch->m_pWeapon != nullptr && launch->m_pWeapon->GetUnit() == launcher;
}

int32_t CStation::GetUnitCompressionRequest(SUnit* unit)
{
    // The session keeps each player's last vote by the unit the player
    // commands; outside a network game nobody votes.
    const auto* session = dynamic_cast<const CNetSession*>(g_pNetwork);
    // The dynamic cast of a null g_pNetwork is null too, so that one test covers both no network
    // and a network object of another kind.
    return session != nullptr ? session->GetRequestedCompression(unit) : -1;
}

// Takes the first waypoint off the player's route and tells whether that was the last one. Without
// a commander there is no route, and the answer is true.
bool CStation::DropReachedWaypoint()
{
    SUnit* player = GetPlayerUnit();
    auto* commander = player != nullptr ? dynamic_cast<AICommander*>(player->GetCommander()) : nullptr;
    if (commander == nullptr)
        return true;
    int count = 0;
    int loopStart = -1;
    float* points = commander->GetWaypointArray(&count, &loopStart);
    // Taken before the orders change, so it describes the route as it was found. A route with a
    // loop start of zero or more keeps its points, but the answer still follows the count.
    const bool last = count <= 1;
    if (count >= 1 && loopStart < 0) {
        if (count > 1) {
            // A waypoint takes three floats, so points + 3 is the second one. With four waypoints,
            // three are handed back, starting there.
            commander->SetWaypointOrders(count - 1, false, points + 3);
        } else {
            // With one point left there is no shorter route to set, so the main and the interrupt
            // orders are both cleared.
            commander->GetOrders().m_main.Clear(true);
            commander->GetOrders().m_interrupt.Clear(true);
        }
    }
    // The array from GetWaypointArray is released here, after SetWaypointOrders has read from it.
    // Freeing it earlier would leave points + 3 dangling.
    delete[] points;
    return last;
}
