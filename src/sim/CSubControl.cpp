/*
 * Keeps the stations' view of the player's boat: its equipment, its depth, the pace of time and
 * the pause dialog. Equipment is found by walking the unit's weapon and sensor lists, at
 * construction and again after a game is loaded. Depth and time queries read the physics body and
 * the world on each call, with defaults when these are absent.
 */
#include "sim/CSubControl.h"

#include "sim/CSoundCtl.h"

#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "systems/SSensor.h"
#include "systems/SWeapon.h"
#include "ui/IDialog.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

CSubControl* g_pSubControl = nullptr;

namespace {

// The weapon kinds the stations care for.
constexpr uint32_t WEAPON_KIND_DECK_GUN = 1;
constexpr uint32_t WEAPON_KIND_MACHINE_GUN = 3;
constexpr uint32_t WEAPON_KIND_TORPEDO_TUBE = 6;

} // namespace

CSubControl::CSubControl(SUnit* unit, RScene* scene)
    : m_pUnit(unit)
    , m_pScene(scene)
{
    CountEquipment();
    UFileProfile ini(g_pathHome, "Sim.ini");
    if (ini.Open()) {
        ini.GetBool("VANTRELL", "Cheat", &m_bCheat, false);
        ini.Close();
    }
}

CSubControl::~CSubControl()
{
    // The dialog is owned here, so one still showing is closed and deleted with the boat control.
    ShowPauseDialog(false);
}

void CSubControl::CountEquipment()
{
    // Everything is cleared first because this runs more than once: without it, four tubes would
    // read as eight after a load. A null unit leaves zero and false throughout.
    m_nTubeCnt = 0;
    m_bHasDeckGun = false;
    m_nMGCnt = 0;
    m_bHasSonar = false;
    m_bHasRadar = false;
    if (m_pUnit == nullptr)
        return;
    for (SSystem* system = m_pUnit->m_pWeapons; system != nullptr; system = system->GetNext()) {
        auto* weapon = dynamic_cast<SWeapon*>(system);
        if (weapon == nullptr)
            continue;
        // Tubes and machine guns count one per list entry, while the deck gun only sets a flag.
        if (weapon->m_uWeaponKind == WEAPON_KIND_TORPEDO_TUBE)
            ++m_nTubeCnt;
        else if (weapon->m_uWeaponKind == WEAPON_KIND_DECK_GUN)
            m_bHasDeckGun = true;
        else if (weapon->m_uWeaponKind == WEAPON_KIND_MACHINE_GUN)
            ++m_nMGCnt;
    }
    for (SSystem* system = m_pUnit->m_pSensors; system != nullptr; system = system->GetNext()) {
        if (system->GetType() == SENSOR_TYPE_SONAR)
            m_bHasSonar = true;
        else if (system->GetType() == SENSOR_TYPE_RADAR)
            m_bHasRadar = true;
    }
}

void CSubControl::Update() { }

void CSubControl::OnGameLoaded()
{
    CountEquipment();
}

bool CSubControl::IsSurfaced() const
{
    const SObject* body = m_pUnit != nullptr ? m_pUnit->GetPhysicsObject() : nullptr;
    // A boat without a physics body counts as surfaced, which agrees with the depth of 0 that
    // GetDepth gives.
    return body == nullptr || !body->IsSubmerged();
}

float CSubControl::GetDepth() const
{
    const SObject* body = m_pUnit != nullptr ? m_pUnit->GetPhysicsObject() : nullptr;
    // Height is positive upwards, so the sign is turned: a y of -12 reads as depth 12.
    return body != nullptr ? -body->m_vLocalPos.y : 0.0f;
}

int32_t CSubControl::GetSystemDamage(int32_t subSystem) const
{
    (void)subSystem;
    return 0;
}

void CSubControl::SetTimeCompression(int32_t level, int32_t source)
{
    (void)source;
    if (g_pWorld != nullptr)
        g_pWorld->SetTimeCompression(level);
    // The sound scene stands still while the clock does.
    if (g_pSoundCtl != nullptr) {
        // Level 0 pauses the sound. Any other level resumes it, even when only going from 1 to 8.
        if (level == 0)
            g_pSoundCtl->Pause();
        else
            g_pSoundCtl->Resume();
    }
}

int32_t CSubControl::GetTimeCompression() const
{
    return g_pWorld != nullptr ? g_pWorld->GetRequestedCompression() : 0;
}

void CSubControl::ShowPauseDialog(bool show)
{
    if (!show) {
        if (m_pPauseDlg != nullptr) {
            m_pPauseDlg->Close();
            delete m_pPauseDlg;
            // Clearing the pointer lets a later call show a new dialog and makes a second hide
            // harmless.
            m_pPauseDlg = nullptr;
        }
        return;
    }
    // A repeated show keeps the dialog already up, so there is one at most.
    if (m_pPauseDlg != nullptr)
        return;
    m_pPauseDlg = new IDialog("Pause.DSF");
    // If creation fails the object is deleted at once, and a later call can try again.
    if (!m_pPauseDlg->Create(nullptr)) {
        delete m_pPauseDlg;
        m_pPauseDlg = nullptr;
    }
}

void CSubControl::ResumeFromPause()
{
    ShowPauseDialog(false);
    // Hiding the dialog does not touch the clock, so it is restarted here. Time resumes at level
    // 1, whatever level ran before the pause.
    SetTimeCompression(1, 0);
}
