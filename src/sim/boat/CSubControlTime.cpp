/*
 * Controls how fast the game clock runs, with level 0 as the pause. A request goes through
 * SetTimeCompression, which refuses levels above the current maximum and, in a network game, sends
 * an event in place of acting. ApplyTimeCompression then makes the change and keeps world, sound
 * and pause dialog in step with it. UpdateMaxTimeCompression lowers the maximum while a contact is
 * near or the machine gun is manned by hand, which also pulls down a level already running.
 */
#include "sim/boat/CSubControl.h"

#include "sim/app/CKV2Sim.h"
#include "sim/app/CSimModule.h"
#include "sim/sound/CSoundCtl.h"

#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "ui/IDialog.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

// The highest level there is, and the cap while enemies are near or a
// machine gun is in the player's hands.
constexpr int32_t c_nTimeCompressionCap = 2048;
constexpr int32_t c_nReducedCap = 32;
constexpr float c_fNearContactRange = 10000.0f;
// The session decides a level asked for in a network game.
constexpr uint32_t c_uNetTimeCompressionEvent = 1004008;

int32_t CurrentModule()
{
    auto* sim = dynamic_cast<CKV2Sim*>(g_pGame);
    return sim != nullptr ? sim->GetModID() : -1;
}

} // namespace

void CSubControl::SetTimeCompression(int32_t level, bool force)
{
    // The help station stops the clock unless it asks itself.
    if (!force && CurrentModule() == MODULE_HELP)
        level = 0;
    else if (level < 0)
        return;
    // A level above the maximum is refused, not cut down to it: doubling 32 under a maximum of 32
    // leaves 32.
    if (level > m_nMaxTimeCompression || level == m_nTimeCompression)
        return;
    if (IsNetworkStarted()) {
        g_pNetwork->HandleEvent(m_pUnit, m_pUnit, c_uNetTimeCompressionEvent, level);
        return;
    }
    ApplyTimeCompression(level);
}

void CSubControl::ApplyTimeCompression(int32_t level)
{
    if (level < 0 || level > m_nMaxTimeCompression || level == m_nTimeCompression)
        return;
    // Both flags compare with the old level, so they must be worked out before it is overwritten.
    const bool pausing = m_nTimeCompression != 0 && level == 0;
    const bool resuming = m_nTimeCompression == 0 && level != 0;
    m_nTimeCompression = level;
    if (g_pWorld != nullptr)
        g_pWorld->SetTimeCompression(level);
    if (g_pSoundCtl != nullptr) {
        if (level == 0)
            g_pSoundCtl->Pause();
        else
            g_pSoundCtl->Resume();
    }
    if (pausing)
        ShowPauseDialog(true);
    else if (resuming)
        ShowPauseDialog(false);
    Send(SUB_MSG_TIME_COMPRESSION, level);
}

void CSubControl::IncreaseTimeCompression()
{
    // Doubles the level, starting at 1 from a pause, since 0 doubled would stay 0.
    SetTimeCompression(m_nTimeCompression == 0 ? 1 : m_nTimeCompression * 2, false);
}

void CSubControl::DecreaseTimeCompression()
{
    // Whole-number halving takes 1 to 0, so the last step down pauses the game.
    SetTimeCompression(m_nTimeCompression / 2, false);
}

void CSubControl::SetMaxTimeCompression(int32_t maximum)
{
    if (maximum <= 0 || maximum > c_nTimeCompressionCap)
        return;
    // Stored before the level is lowered, as SetTimeCompression tests against it.
    m_nMaxTimeCompression = maximum;
    if (m_nTimeCompression > maximum)
        SetTimeCompression(maximum, false);
}

void CSubControl::ShowPauseDialog(bool show)
{
    if (!show) {
        if (m_pPauseDlg != nullptr) {
            m_pPauseDlg->Close();
            delete m_pPauseDlg;
            m_pPauseDlg = nullptr;
        }
        return;
    }
    if (m_pPauseDlg != nullptr)
        return;
    m_pPauseDlg = new IDialog("Pause.DSF");
    if (!m_pPauseDlg->Create(nullptr)) {
        delete m_pPauseDlg;
        m_pPauseDlg = nullptr;
        FatalError(-1, "Bad pause dialog initialization", __LINE__, "Sources/CSubControl", __TIMESTAMP__);
    }
}

void CSubControl::ResumeFromPause()
{
    // Closed here because in a network game the next call only sends an event and leaves the
    // dialog alone.
    ShowPauseDialog(false);
    SetTimeCompression(1, false);
}

void CSubControl::UpdateMaxTimeCompression()
{
    // A hand-held machine gun is reason enough, and the contacts are then not searched.
    bool near = IsMachineGunManual();
    SPlot* plot = m_pUnit != nullptr ? m_pUnit->GetPlot() : nullptr;
    SObject* body = m_pUnit != nullptr ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!near && plot != nullptr && body != nullptr) {
        const SGeoPosition& here = body->GetGeoPosition(true);
        for (SContact* c = plot->GetFirstContact(); c != nullptr && !near; c = c->GetNext()) {
            if (c->GetUnit() == m_pUnit || (c->m_uFlags & 0x1000) == 0)
                continue;
            float range = 0.0f;
            float error = 0.0f;
            c->GetSlantRange(&range, &error, here);
            near = range < c_fNearContactRange;
        }
    }
    // Going back to the full cap does not raise the level itself: a level of 256 cut to 32 stays
    // at 32 until someone asks for more.
    SetMaxTimeCompression(near ? c_nReducedCap : c_nTimeCompressionCap);
}
