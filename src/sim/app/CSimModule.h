#pragma once

#include <cstdint>

#include "engine/URect.h"
#include "ui/IDialog.h"

class RCamera;
class RScene;
class RViewport;

// The modules of the sim: the stations, the lobby and the two results
// screens. Ids 0..20; 0..19 have a name in the module table.
constexpr int32_t MODULE_HELP = 0;
constexpr int32_t MODULE_PERISCOPE = 1;
constexpr int32_t MODULE_CHARTS = 2;
constexpr int32_t MODULE_NAVIGATION = 3;
constexpr int32_t MODULE_TORPEDO = 4;
constexpr int32_t MODULE_DECK_GUN = 5;
constexpr int32_t MODULE_MACHINE_GUNS = 6;
constexpr int32_t MODULE_UZO = 7;
constexpr int32_t MODULE_BRIDGE = 8;
constexpr int32_t MODULE_DAMAGE = 9;
constexpr int32_t MODULE_TORPEDO_LOAD = 10;
constexpr int32_t MODULE_EXTERNAL = 11;
constexpr int32_t MODULE_RADIO = 12;
constexpr int32_t MODULE_SONAR = 13;
constexpr int32_t MODULE_RADAR = 14;
constexpr int32_t MODULE_CAPTAIN = 15;
constexpr int32_t MODULE_SHIPS_LOG = 16;
constexpr int32_t MODULE_VESSEL_ID = 17;
constexpr int32_t MODULE_MULTIPLAYER = 18;
constexpr int32_t MODULE_RESULTS = 19;
constexpr int32_t MODULE_MULTI_RESULTS = 20;
constexpr int32_t MODULE_CNT = 21;

// One row of the module table: the name the dialogs select a module by and
// its id; the last row is blank.
struct CModuleRow
{
    char name[32];
    int32_t id;
};
extern const CModuleRow c_aModuleTable[MODULE_CNT];
// The text the program stops with when a module cannot be opened.
const char* GetModuleFailureText(int32_t id);

// What the application asks of the module it shows: its 3D viewport and
// whether it draws the 3D view, the viewport applied to the camera, and the
// few calls the application makes on the lobby and the results screens.
// The stations, the lobby and the results dialogs derive from it and reach
// the application only through the factory below, so the application never
// includes their headers.
class CSimModule : public IDialog
{
public:
    explicit CSimModule(const char* layout);
    ~CSimModule() override;

    // Puts the module's viewport rectangle on the application's viewport.
    virtual void ApplyViewport();

    // The results dialog: the name offered for saving (at most 32
    // characters), the folder it saves into, and done (no saving offered).
    virtual void SetSaveName(const char* name);
    virtual void SetSaveFolder(const char* folder);
    virtual void MarkDone(bool done);
    // The mission is a career's patrol: its results screen saves and asks
    // about leaving in the career's way.
    virtual void SetCareer(bool career);
    // The lobby's own work once per main-loop pass.
    virtual void IdlePass();
    // The multiplayer results screen: a line of chat, and the host's leaving.
    virtual void AddChatText(const char* text);
    virtual void ShowHostExit(const char* text);

    URect m_rViewport;
    bool m_b3DView = false;
    RViewport* m_pViewport = nullptr;
};

// Makes the module of one id over the application's camera, viewport and
// scene; host says whether the lobby is the host's. Null when it cannot be
// made.
typedef CSimModule* (*CSimModuleCreator)(
    int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);

// The factory: whoever builds a module registers its creator for the id.
void RegisterSimModule(int32_t id, CSimModuleCreator creator);
CSimModuleCreator FindSimModuleCreator(int32_t id);
// Forgets every registration (tests, a new mission in one process).
void ResetSimModules();

// What a module keeps for the whole mission (tables, images) and lets go
// when the sim ends: its registration adds a hook the end runs once.
typedef void (*CSimEndHook)();
void RegisterSimEndHook(CSimEndHook hook);
void RunSimEndHooks();
