/*
 * Keeps a set of extra clock hands on a dial, one for each running torpedo, and turns them to the
 * run time left. Hands and track keys lie in two parallel arrays filled from the front, and the
 * hands are owned here. A template hand must be set before one is added; Update then looks up each
 * track by its key and sets the angle.
 */
#include "stations/CTorpedoTimers.h"

#include "engine/PLog.h"
#include "engine/UColor.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "stations/CTdcShared.h"
#include "ui/ICmpsitr.h"
#include "ui/IImgOvly.h"
#include "ui/IWindow.h"

CTorpedoTimers::~CTorpedoTimers()
{
    Clear();
}

// A run of 120 seconds launched at 1000 and seen at 1030 has 90 seconds left, which are scaled to
// the angle. Past the end of the run the result turns negative; it is not clamped.
float CTorpedoTimers::HandAngle(float runTime, float launchTime, float now)
{
    return (runTime - (now - launchTime)) * CTdcShared::TIMER_PER_SECOND;
}

void CTorpedoTimers::Add(int32_t key, IWindow* owner)
{
    if (m_nTimers >= MAX_TORPEDO_TIMERS)
        FatalError(-1, "m_nTimers >= MAX_TORPEDO_TIMERS", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (m_pTimer == nullptr)
        FatalError(-1, "m_pTimer == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    auto* hand = new IRotImage(*m_pTimer);
    hand->SetPriority(m_pTimer->GetPriority() - 1);
    if (g_pCmpsitr != nullptr) {
        const int32_t layer = g_pCmpsitr->GetCurrentLayer();
        // The owner's layer is made current just for adding the hand, then the former one is put
        // back. An owner in layer 0, or none, leaves the current layer in use.
        if (owner != nullptr && owner->GetLayer() != 0)
            g_pCmpsitr->SetCurrentLayer(owner->GetLayer());
        g_pCmpsitr->AddOverlay(hand);
        g_pCmpsitr->SetCurrentLayer(layer);
    }
    hand->Show(true);
    hand->m_cColor = UColor(220, 0, 0, 255);
    m_apHands[m_nTimers] = hand;
    m_aKeys[m_nTimers] = key;
    ++m_nTimers;
}

void CTorpedoTimers::Remove(int32_t key)
{
    for (int32_t i = 0; i < m_nTimers; ++i) {
        if (m_aKeys[i] != key)
            continue;
        // The compositor has to let go of the hand before it is deleted.
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->RemoveOverlay(m_apHands[i]);
        delete m_apHands[i];
        // Closes the gap and keeps the order of the rest, so hand and key still share an index.
        for (int32_t j = i + 1; j < m_nTimers; ++j) {
            m_apHands[j - 1] = m_apHands[j];
            m_aKeys[j - 1] = m_aKeys[j];
        }
        --m_nTimers;
        m_apHands[m_nTimers] = nullptr;
        return;
    }
}

void CTorpedoTimers::Clear()
{
    for (int32_t i = 0; i < m_nTimers; ++i) {
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->RemoveOverlay(m_apHands[i]);
        delete m_apHands[i];
        m_apHands[i] = nullptr;
    }
    m_nTimers = 0;
}

void CTorpedoTimers::AddForTracks(IWindow* owner)
{
    if (g_pSubControl == nullptr)
        return;
    // The table of tracks may hold more than the dial has hands for; the
    // oldest keep theirs.
    const int32_t tracks = g_pSubControl->GetTrackCount();
    for (int32_t i = 0; i < tracks && m_nTimers < MAX_TORPEDO_TIMERS; ++i)
        Add(g_pSubControl->GetTrack(i).nSerial, owner);
}

void CTorpedoTimers::Update()
{
    if (g_pSubControl == nullptr)
        return;
    // The boat stamps its tracks with the mission clock.
    const float now = CKV2World::GetMissionTime();
    // A hand whose track is no longer found keeps its last angle until it is removed.
    for (int32_t i = 0; i < m_nTimers; ++i)
        if (const CSubControl::STorpTrack* track = g_pSubControl->FindTrackBySerial(m_aKeys[i]))
            m_apHands[i]->m_fAngle = HandAngle(track->fRunTime, track->fLaunchTime, now);
}
