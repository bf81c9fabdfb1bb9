/*
 * Runs two timed splash screens that give way to the next screen when their time is up, on the
 * release of Esc or on control 10. Each notes its start when its interface is made, and DoUpdate
 * measures from there. Every way out goes through MoveOn, whose flag lets only the first one post
 * the action.
 */
#include "shell/CSplash.h"

#include "engine/PClock.h"
#include "engine/UTokenTable.h"
#include "shell/EEditorDD.h"
#include "ui/ITxtOvly.h"

namespace {

constexpr uint32_t KEY_ESCAPE = 1;
constexpr int32_t CONTINUE_CONTROL = 10;

} // namespace

uint32_t ShellClockMs()
{
    // While there is no clock the time reads 0, so a splash started then does not run out by
    // itself.
    return g_pClock != nullptr ? g_pClock->GetElapsed() : 0;
}

// ---- the publisher's splash

CQSSplash::CQSSplash(const char* dsfName)
    : CKVWind(dsfName)
{
}

bool CQSSplash::DoCreateInterface()
{
    if (!CKVWind::DoCreateInterface())
        return false;
    m_nStartTime = ShellClockMs();
    m_pText1 = dynamic_cast<ITxtOvly*>(FindOverlay(11));
    m_pText2 = dynamic_cast<ITxtOvly*>(FindOverlay(12));
    // Both overlays are required, as DoUpdate sets their texts without a null test.
    return m_pText1 != nullptr && m_pText2 != nullptr;
}

void CQSSplash::MoveOn()
{
    if (m_bMovedOn)
        return;
    m_bMovedOn = true;
    PostAction("SplashScrn", this);
}

void CQSSplash::DoUpdate()
{
    CKVWind::DoUpdate();
    // Unsigned subtraction stays right if the count wraps: a start of 0xFFFFFFF0 and a time of
    // 0x10 give 32.
    const uint32_t elapsed = ShellClockMs() - m_nStartTime;
    // The end is tested first, so a stall past 8001 ms moves on without showing the texts.
    if (elapsed >= END_TIME_MS) {
        MoveOn();
    } else if (elapsed >= TEXT_TIME_MS && !m_bTextShown) {
        // A missing text leaves its line as the layout has it.
        const char* authorized = g_pShellStringTable != nullptr
            ? g_pShellStringTable->GetText("SPLASH_AUTHORIZED", false)
            : nullptr;
        const char* supported = g_pShellStringTable != nullptr
            ? g_pShellStringTable->GetText("SPLASH_NOTSUPPORTED", false)
            : nullptr;
        if (authorized != nullptr)
            m_pText1->SetText(authorized);
        if (supported != nullptr)
            m_pText2->SetText(supported);
        // Set even when a text was missing, so the lookup happens once.
        m_bTextShown = true;
    }
}

void CQSSplash::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (key == KEY_ESCAPE)
        MoveOn();
    CKVWind::DoKeyUp(key, shift, ctrl);
}

void CQSSplash::DoControlActuate(int32_t controlId)
{
    if (controlId == CONTINUE_CONTROL)
        MoveOn();
}

// ---- the developer's splash

CSplash::CSplash(const char* dsfName)
    : CKVWind(dsfName)
    , m_nStartTime(ShellClockMs())
{
}

bool CSplash::DoCreateInterface()
{
    if (!CKVWind::DoCreateInterface())
        return false;
    // Counts afresh from here, leaving out the time since the constructor.
    m_nStartTime = ShellClockMs();
    return true;
}

void CSplash::MoveOn()
{
    if (m_bMovedOn)
        return;
    m_bMovedOn = true;
    PostAction("KV2", this);
}

void CSplash::DoUpdate()
{
    CKVWind::DoUpdate();
    if (ShellClockMs() - m_nStartTime > END_TIME_MS)
        MoveOn();
}

void CSplash::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (key == KEY_ESCAPE) {
        MoveOn();
        return;
    }
    CKVWind::DoKeyUp(key, shift, ctrl);
}

void CSplash::DoControlActuate(int32_t controlId)
{
    if (controlId == CONTINUE_CONTROL)
        MoveOn();
}
