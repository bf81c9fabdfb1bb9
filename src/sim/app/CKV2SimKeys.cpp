// The keys the stations leave to the application and the messages the
// stations, dialogs, world and network send it.
#include "sim/app/CKV2Sim.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UTokenTable.h"
#include "net/CNetSession.h"
#include "scene/RScene.h"
#include "sim/app/CSimModule.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/msglog/CMsgLog.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cstring>

namespace {

// DirectInput scan codes of the keys the application takes.
enum : uint32_t {
    KEY_ESCAPE = 0x01,
    KEY_MINUS = 0x0C,
    KEY_EQUALS = 0x0D,
    KEY_BACKSPACE = 0x0E,
    KEY_A = 0x1E,
    KEY_GRAVE = 0x29,
    KEY_BACKSLASH = 0x2B,
    KEY_F1 = 0x3B,
    KEY_F2 = 0x3C,
    KEY_F3 = 0x3D,
    KEY_F4 = 0x3E,
    KEY_F5 = 0x3F,
    KEY_F6 = 0x40,
    KEY_F7 = 0x41,
    KEY_F8 = 0x42,
    KEY_F9 = 0x43,
    KEY_F10 = 0x44,
    KEY_NUMLOCK = 0x45,
    KEY_SCROLL = 0x46,
    KEY_PAD_MINUS = 0x4A,
    KEY_PAD_PLUS = 0x4E,
    // F11 and F12 do not follow F10: 0x45 and 0x46 are Num Lock and Scroll Lock. Subtracting
    // KEY_F1 therefore gives a usable station index only up to F10.
    KEY_F11 = 0x57,
    KEY_F12 = 0x58,
    KEY_PRINT_SCREEN = 0xB7,
    KEY_PAUSE = 0xC5,
};

// Messages of the application.
enum : int32_t {
    MSG_SELECT_MODULE = 1003,
    MSG_PUSH_MODULE = 2001,
    MSG_MISSION_START = 2002,
    MSG_END_MISSION = 2003,
    MSG_END_AFTER = 2004,
    MSG_QUIT = 2006,
    MSG_CONTINUE = 2007,
    MSG_SAVE = 2008,
    MSG_LEAVE_BOAT = 2009,
    MSG_SAVE_OVER = 2012,
    MSG_CREW_REPORT = 3324,
    MSG_ABANDON_SHIP = 3325,
    MSG_ACTION = 60000,
    MSG_UNIT_LEFT = 1002002,
    MSG_UNIT_ENTERED = 1003021,
    MSG_UNIT_REMOVED = 1003022,
    MSG_LOAD_PROGRESS = 1004005,
    MSG_MP_RESULTS = 1004014,
    // RelaunchForNextMission sends this same number to the network as a bare literal, so the two
    // must change together.
    MSG_MP_NEXT = 1004015,
    MSG_MP_HOST_EXIT = 1004016,
    MSG_MAP_NOTE = 1004017,
    MSG_DEVICE_RESET = 1006003,
    MSG_SORTED_OBJECT = 1006004,
};

// Game states that keep a campaign's saved game: still running, and
// returned home.
constexpr int32_t GAME_STATE_RUNNING = 0;
constexpr int32_t GAME_STATE_HOME = 8;
constexpr int32_t GAME_STATE_ABANDONED = 6;

// The modules the suspended boat still lets the player open.
bool AllowedWhileSuspended(intptr_t module)
{
    // Applied only where MSG_SELECT_MODULE is handled. The cases of DoMessage that call
    // SelectModule directly do not pass through it.
    return module == MODULE_CHARTS || module == MODULE_EXTERNAL;
}

// The boat's depth is above its awash depth: the deck can be manned.
bool DeckAbove(const CSubControl* control)
{
    return control->GetReferenceDepth() < control->m_fAwashDepth;
}

// The message log's texts that tell the captain why a station key did
// nothing.
enum : int32_t {
    // These numbers are handed to AddCanned as they are, so they must match the log's own
    // numbering. None may be 0, which DoKeyDown and DeckRefusal use for "no refusal".
    TEXT_REFUSED_SUBMERGED = 233, // the bridge and the UZO need the boat surfaced
    TEXT_REFUSED_AWASH = 234, // the guns need the deck above the water
    TEXT_REFUSED_MAST = 235, // the radar needs its mast above the water
    TEXT_REFUSED_NOT_FITTED = 236, // the boat lacks what the station works
    TEXT_REFUSED_EXTERNAL = 237, // the patrol's realism forbids the view
};

// Why the boat refuses a station that needs the deck above the water: what
// it lacks first, then the water over the deck.
int32_t DeckRefusal(const CSubControl* boat, bool fitted, int32_t underWater)
{
    // The null test comes first because DeckAbove dereferences the boat. The result is 0 when the
    // station may be opened, otherwise the text to log: a boat with no deck gun gives 236 even
    // when submerged, and one with a gun but too deep gives 234.
    if (boat == nullptr || !fitted)
        return TEXT_REFUSED_NOT_FITTED;
    return DeckAbove(boat) ? 0 : underWater;
}

} // namespace

bool CKV2Sim::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    // In the multiplayer lobby every key but Escape goes straight to the base class, so station
    // keys, time compression and the screenshot do nothing there.
    if (m_nModID == MODULE_MULTIPLAYER) {
        if (key != KEY_ESCAPE)
            return IHandler::DoKeyDown(key, shift, ctrl);
        m_bLobbyEscape = true;
        RequestQuit();
    }
    // Must come before the switch, where Print Screen without Ctrl opens the radio room.
    if (key == KEY_PRINT_SCREEN && ctrl) {
        LogPrintf("Saving screen!!!\n");
        SaveScreenshot();
        return true;
    }

    // May be null while no mission is loaded, so each case that reads the boat tests it first.
    const CSubControl* boat = g_pSubControl;
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    int32_t module = -1;
    bool allowed = true;
    // The log text that says why a refused key did nothing (0: none).
    int32_t refusal = 0;
    // A station key only fills in module, allowed and refusal; the lines after the switch act on
    // them. The cases for time compression, the grave key and unknown keys return by themselves.
    switch (key) {
    case KEY_F1:
        module = MODULE_HELP;
        // No refusal text is set here, so in a network game the key is swallowed silently.
        allowed = g_pNetwork == nullptr;
        break;
    case KEY_F2:
        module = MODULE_PERISCOPE;
        break;
    case KEY_F3:
        module = MODULE_CHARTS;
        break;
    case KEY_F4:
        module = MODULE_NAVIGATION;
        break;
    case KEY_F5:
        module = MODULE_TORPEDO;
        allowed = boat != nullptr && boat->m_nTubeCnt > 0;
        // Set whether or not the boat has tubes; it is read only when allowed is false.
        refusal = TEXT_REFUSED_NOT_FITTED;
        break;
    case KEY_F6:
        module = MODULE_DECK_GUN;
        // The null test is repeated in the argument because arguments are evaluated before
        // DeckRefusal can make its own.
        refusal = DeckRefusal(boat, boat != nullptr && boat->m_bHasDeckGun, TEXT_REFUSED_AWASH);
        allowed = refusal == 0;
        break;
    case KEY_F7:
        module = MODULE_MACHINE_GUNS;
        refusal = DeckRefusal(boat, boat != nullptr && boat->m_nMGCnt > 0, TEXT_REFUSED_AWASH);
        allowed = refusal == 0;
        break;
    case KEY_F8:
        module = MODULE_UZO;
        allowed = boat != nullptr && boat->IsSurfaced();
        refusal = TEXT_REFUSED_SUBMERGED;
        break;
    case KEY_F9:
        module = MODULE_BRIDGE;
        allowed = boat != nullptr && boat->IsSurfaced();
        refusal = TEXT_REFUSED_SUBMERGED;
        break;
    case KEY_F10:
        module = MODULE_DAMAGE;
        break;
    case KEY_F11:
        module = MODULE_TORPEDO_LOAD;
        break;
    case KEY_F12:
        module = MODULE_EXTERNAL;
        allowed = g_bExternalViewAllowed;
        refusal = TEXT_REFUSED_EXTERNAL;
        break;
    case KEY_PRINT_SCREEN:
        module = MODULE_RADIO;
        break;
    case KEY_SCROLL:
        module = MODULE_SONAR;
        allowed = boat != nullptr && boat->HasSonar();
        refusal = TEXT_REFUSED_NOT_FITTED;
        break;
    case KEY_PAUSE:
        module = MODULE_RADAR;
        // The radar is held to the same depth test as the guns, reference depth against awash
        // depth; only the text logged differs.
        refusal = DeckRefusal(boat, boat != nullptr && boat->HasRadar(), TEXT_REFUSED_MAST);
        allowed = refusal == 0;
        break;
    case KEY_NUMLOCK:
        module = MODULE_CAPTAIN;
        break;
    case KEY_EQUALS:
    case KEY_PAD_PLUS:
    case KEY_MINUS:
    case KEY_PAD_MINUS:
    case KEY_BACKSPACE:
    case KEY_BACKSLASH: {
        // Without a boat, or with it suspended, the key counts as handled but the level stays as
        // it is.
        if (g_pSubControl == nullptr || g_pSubControl->IsSuspended())
            return true;
        const int32_t now = g_pSubControl->GetTimeCompression();
        int32_t level = now;
        // Level 0 is paused, and doubling it would stay at 0, so the first step up goes to 1;
        // after that 1, 2, 4, 8. No upper limit is applied here.
        if (key == KEY_EQUALS || key == KEY_PAD_PLUS)
            level = now == 0 ? 1 : now * 2;
        else if (key == KEY_MINUS || key == KEY_PAD_MINUS)
            level = now / 2;
        else if (key == KEY_BACKSPACE)
            level = 0;
        else
            level = 1;
        g_pSubControl->SetTimeCompression(level, 0);
        return true;
    }
    case KEY_GRAVE:
        // The forced outcome must be stored before ShowResults is called. Without Ctrl or the
        // developer switch the key is still consumed.
        if (ctrl && CSubControl::IsDeveloperSwitchOn()) {
            m_nForcedOutcome = shift ? 2 : 1;
            ShowResults();
        }
        return true;
    default:
        return IHandler::DoKeyDown(key, shift, ctrl);
    }
    // The station is not changed here but through MSG_SELECT_MODULE, whose handler also checks
    // whether the boat is suspended.
    if (allowed)
        PostMessage(self, MSG_SELECT_MODULE, module);
    else if (refusal != 0 && g_pMsgLog != nullptr)
        g_pMsgLog->AddCanned(refusal);
    return true;
}

void CKV2Sim::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    // The results come up when Escape is released, not when it is pressed; DoKeyDown passes the
    // press on to the base class.
    if (key == KEY_ESCAPE) {
        ShowResults();
        return;
    }
    if (key == KEY_A)
        return;
    IHandler::DoKeyUp(key, shift, ctrl);
}

bool CKV2Sim::ActionText(const char* text)
{
    if (text == nullptr)
        return false;
    if (std::strcmp(text, "Quit") == 0)
        RequestQuit();
    else if (std::strcmp(text, "PauseContinue") == 0) {
        if (g_pSubControl != nullptr)
            g_pSubControl->ResumeFromPause();
    } else if (std::strncmp(text, "EndModal", 8) == 0)
        HideMessage();
    else
        SelectModuleByName(text, 0);
    return true;
}

// What param holds depends on the id: a module or unit number, a percentage, a flag, or a pointer
// to text, a map note or a render object. A sender must pass the kind its case casts to.
void CKV2Sim::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    (void)extra;
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    switch (id) {
    case MSG_SELECT_MODULE:
        DebugPrintf(0, "New station selected: %d", static_cast<int>(param));
        if (g_pSubControl != nullptr && g_pSubControl->IsSuspended() && !AllowedWhileSuspended(param))
            return;
        SelectModule(static_cast<int32_t>(param), 0);
        return;
    case MSG_PUSH_MODULE:
        if (param == 0 && pModuleCurrent != nullptr)
            pModuleCurrent->Push(false);
        return;
    case MSG_MISSION_START:
        if (LoadScenario()) {
            m_bMissionLoaded = 1;
            m_fMissionTime = GetCurrentMissionTime();
        } else if (GetMessageDialog() == nullptr) {
            // With the message up, reading it ends the program.
            RequestQuit();
        }
        return;
    case MSG_END_MISSION:
        if (param != 0)
            ShowResults();
        else
            EndMission();
        return;
    case MSG_END_AFTER:
        PostMessage(self, MSG_SELECT_MODULE, MODULE_EXTERNAL);
        // The end is stored as a point on the clock, not as a duration: with the clock at 50000
        // and a param of 3000 it becomes 53000.
        m_nEndTick = (g_pClock != nullptr ? g_pClock->GetElapsed() : 0) + static_cast<uint32_t>(param);
        return;
    case MSG_QUIT:
        if (m_bCampaignScenario) {
            // The campaign game is saved under the player's name, overwriting the earlier one,
            // while the patrol is running or has returned home. Any other outcome deletes it, so a
            // finished patrol cannot be resumed.
            if (g_nGameState == GAME_STATE_RUNNING || g_nGameState == GAME_STATE_HOME) {
                // A patrol broken off at sea lives on only in its saved game:
                // when that cannot be written the player stays with the
                // patrol, told why, instead of losing it.
                if (SaveGame(m_sPlayerName, true) == SAVE_NOT_WRITTEN) {
                    ShowMessage("MError.DSF",
                        MessageText("SAVE_NOT_WRITTEN", "Not saved: the disk is full or cannot be written."));
                    return;
                }
            } else {
                DeleteSavedGame(m_sPlayerName);
            }
        }
        RequestQuit();
        return;
    case MSG_CONTINUE:
        m_bMissionLoaded = 1;
        if (auto* world = CKV2World::Get())
            world->FreeResults();
        // A previous module of -1 means there is no station to return to, and the periscope is
        // shown instead.
        SelectModule(m_nPrevModID >= 0 ? m_nPrevModID : MODULE_PERISCOPE, 0);
        if (g_pSubControl != nullptr)
            g_pSubControl->SetTimeCompression(1, 0);
        if (g_pMsgLog != nullptr)
            g_pMsgLog->Show(true);
        return;
    case MSG_SAVE:
    case MSG_SAVE_OVER: {
        const int32_t result = SaveGame(reinterpret_cast<const char*>(param), id == MSG_SAVE_OVER);
        // For a save, source is not a sender but the address of an int32_t that receives the SAVE_
        // result, or 0 when the caller does not want it.
        if (source != 0)
            *reinterpret_cast<int32_t*>(source) = result;
        return;
    }
    case MSG_LEAVE_BOAT:
        m_bMissionLoaded = 1;
        if (auto* world = CKV2World::Get())
            world->FreeResults();
        // Unlike MSG_CONTINUE, this always goes to the external view and leaves the time
        // compression alone.
        SelectModule(MODULE_EXTERNAL, 0);
        if (g_pMsgLog != nullptr)
            g_pMsgLog->Show(true);
        return;
    case MSG_CREW_REPORT:
        if (g_pMsgLog != nullptr)
            g_pMsgLog->LogCrewReport();
        // Going through MSG_QUIT applies the campaign's save or delete rule before the program
        // ends.
        PostMessage(self, MSG_QUIT, 0);
        return;
    case MSG_ABANDON_SHIP:
        // In multiplayer the level is left alone. Otherwise a faster level drops to 1, while a
        // paused game stays paused.
        if (!g_bMultiplayer && g_pSubControl != nullptr && g_pSubControl->GetTimeCompression() > 1)
            g_pSubControl->SetTimeCompression(1, 0);
        m_bAbandoned = true;
        PostMessage(self, MSG_END_MISSION, 0);
        g_nGameState = GAME_STATE_ABANDONED;
        return;
    case MSG_ACTION:
        ActionText(reinterpret_cast<const char*>(param));
        return;
    case MSG_UNIT_LEFT:
        if (g_pSubControl != nullptr && g_pSubControl->GetSelectedUnitId() == static_cast<int32_t>(param))
            g_pSubControl->ClearSelectedUnit();
        return;
    case MSG_UNIT_ENTERED:
        AddUnitToScene(static_cast<int32_t>(param));
        return;
    case MSG_UNIT_REMOVED:
        RemoveUnitFromScene(static_cast<int32_t>(param));
        return;
    case MSG_LOAD_PROGRESS:
        DrawLoadProgress(static_cast<int32_t>(param));
        return;
    case MSG_MP_RESULTS:
        // Only the host passes the event on to the network; every machine then shows its own
        // results.
        if (g_pNetwork != nullptr && g_pNetwork->IsHost())
            SendNetworkEvent(MSG_MP_RESULTS);
        m_nPrevModID = -1;
        SelectModule(MODULE_MULTI_RESULTS, 0);
        return;
    case MSG_MP_NEXT:
        RelaunchForNextMission();
        return;
    case MSG_MP_HOST_EXIT:
        // The notice matters only while the multiplayer results are on screen; at other times the
        // message is dropped.
        if (m_nModID == MODULE_MULTI_RESULTS && pModuleCurrent != nullptr && g_pStringTable != nullptr) {
            const char* text = g_pStringTable->GetText("MP_MSG_HOST_EXIT", false);
            pModuleCurrent->ShowHostExit(text != nullptr ? text : "");
        }
        return;
    case MSG_MAP_NOTE:
        if (param != 0 && g_pWorld != nullptr) {
            const auto* note = reinterpret_cast<const SMapNote*>(param);
            g_pWorld->AddMapNote(note->longitude, note->latitude, note->text);
        }
        return;
    case MSG_DEVICE_RESET:
        // The id must be posted before the next line clears it, or the request would carry -1 and
        // the current station would be lost.
        PostMessage(self, MSG_SELECT_MODULE, m_nModID);
        m_nModID = -1;
        return;
    case MSG_SORTED_OBJECT:
        if (m_pScene != nullptr && param != 0)
            m_pScene->AddSortedObject(reinterpret_cast<RRenderable*>(param));
        return;
    default:
        return;
    }
}
