/*
 * Holds the tables that tie a module id to its display name, its failure text and the function
 * that creates it, along with the do-nothing base behaviour of a module. Builders register a
 * creator under an id, and the application later looks it up by the same id, so neither side needs
 * the other's header. A separate small table collects hooks to run when the sim ends. These tables
 * are static and shared by the whole process.
 */
#include "sim/app/CSimModule.h"

#include "scene/RViewport.h"

// The blank row sits at index 20, so MODULE_MULTI_RESULTS has no name here. Its id of 0 equals
// MODULE_HELP, so a search must stop at the empty name, not at the id.
const CModuleRow c_aModuleTable[MODULE_CNT] = {
    { "Help", MODULE_HELP },
    { "Periscope", MODULE_PERISCOPE },
    { "Charts", MODULE_CHARTS },
    { "Navigation", MODULE_NAVIGATION },
    { "Torpedo Director", MODULE_TORPEDO },
    { "Deck Gun", MODULE_DECK_GUN },
    { "Machine Guns", MODULE_MACHINE_GUNS },
    { "UZO", MODULE_UZO },
    { "Bridge", MODULE_BRIDGE },
    { "Damage Control", MODULE_DAMAGE },
    { "Torpedo Load", MODULE_TORPEDO_LOAD },
    { "External View", MODULE_EXTERNAL },
    { "Radio Room", MODULE_RADIO },
    { "Sonar", MODULE_SONAR },
    { "Radar", MODULE_RADAR },
    { "Captain's Quarters", MODULE_CAPTAIN },
    { "Ship's Log", MODULE_SHIPS_LOG },
    { "Vessel ID", MODULE_VESSEL_ID },
    { "Multiplayer", MODULE_MULTIPLAYER },
    { "Results", MODULE_RESULTS },
    { "", 0 },
};

namespace {

// Indexed directly by module id, so the order must follow the MODULE_ constants.
const char* const c_aFailureTexts[MODULE_CNT] = {
    "Bad Help initialization",
    "Bad Periscope initialization",
    "Bad Charts initialization",
    "Bad Navigation initialization",
    "Bad Torpedo Director initialization",
    "Bad Deck Gun initialization",
    "Bad Machine Gun initialization",
    "Bad UZO initialization",
    "Bad Bridge initialization",
    "Bad Damage Control initialization",
    "Bad Torpedo Load initialization",
    "Bad External View initialization",
    "Bad Radio Room initialization",
    "Bad Sonar initialization",
    "Bad Radar initialization",
    "Bad Captain's Quarters initialization",
    "Bad ship's log initialization",
    "Bad vessel ID book initialization",
    "Bad Multiplayer initialization",
    "Bad results screen initialization",
    "Bad Multiplayer Results Screen initialization",
};

CSimModuleCreator s_aCreators[MODULE_CNT] = {};

} // namespace

const char* GetModuleFailureText(int32_t id)
{
    return id >= 0 && id < MODULE_CNT ? c_aFailureTexts[id] : "";
}

CSimModule::CSimModule(const char* layout)
    : IDialog(layout)
{
}

CSimModule::~CSimModule() = default;

void CSimModule::ApplyViewport()
{
    if (m_pViewport != nullptr)
        m_pViewport->SetRect(m_rViewport);
}

// The defaults do nothing, so the application can make these calls on whichever module is shown.
void CSimModule::SetSaveName(const char*) { }
void CSimModule::SetSaveFolder(const char*) { }
void CSimModule::MarkDone(bool) { }
void CSimModule::SetCareer(bool) { }
void CSimModule::IdlePass() { }
void CSimModule::AddChatText(const char*) { }
void CSimModule::ShowHostExit(const char*) { }

void RegisterSimModule(int32_t id, CSimModuleCreator creator)
{
    if (id >= 0 && id < MODULE_CNT)
        s_aCreators[id] = creator;
}

CSimModuleCreator FindSimModuleCreator(int32_t id)
{
    // An id outside 0..20 and an id without a registration both give null.
    return id >= 0 && id < MODULE_CNT ? s_aCreators[id] : nullptr;
}

void ResetSimModules()
{
    for (CSimModuleCreator& creator : s_aCreators)
        creator = nullptr;
}

namespace {
constexpr int SIM_END_HOOK_MAX = 8;
CSimEndHook s_aEndHooks[SIM_END_HOOK_MAX] = {};
} // namespace

void RegisterSimEndHook(CSimEndHook hook)
{
    // Slots fill from the front, so reaching an empty one proves the hook is new. A hook already
    // held is not added twice, and a ninth different one is not stored.
    for (CSimEndHook& slot : s_aEndHooks) {
        if (slot == hook)
            return;
        if (slot == nullptr) {
            slot = hook;
            return;
        }
    }
}

void RunSimEndHooks()
{
    for (CSimEndHook hook : s_aEndHooks)
        if (hook != nullptr)
            hook();
}
