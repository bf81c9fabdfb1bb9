/*
 * Rolls a fixed ring of heading and name overlays up the screen, reusing a pair for a later table
 * entry once it has left the top. DoCreateInterface finds the overlays, takes the screen size and
 * pair spacing and starts the clock; DoUpdate then runs Scroll when a step is due. It has to
 * succeed before Scroll runs, which uses the overlay pointers unchecked. The entry limit, Esc and
 * a click on the quit overlay all end in Quit.
 */
#include "shell/CSCredits.h"

#include "engine/PLog.h"
#include "render/BEngine.h"
#include "shell/CSplash.h"
#include "shell/EEditorDD.h"
#include "ui/ICmpsitr.h"
#include "ui/ITxtOvly.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr uint32_t KEY_ESCAPE = 1;
constexpr int32_t QUIT_OVERLAY = 10;
// The gap between a role, right-aligned, and its name, left-aligned, both
// about the screen's centre.
constexpr int32_t ROLE_GAP = 20;

} // namespace

CSCredits::CSCredits(const char* dsfName)
    : CKVWind(dsfName)
{
}

// The count is written on every path and a null table comes only with count 0, so Scroll's test of
// m_nEntry against the count also keeps it from reading a null table.
const CreditEntry* CSCredits::Table(const char* language, int32_t* count)
{
    if (language != nullptr && strcasecmp(language, "English") == 0) {
        *count = CREDITS_ENGLISH_CNT;
        return c_aCreditsEnglish;
    }
    if (language != nullptr && strcasecmp(language, "German") == 0) {
        *count = CREDITS_GERMAN_CNT;
        return c_aCreditsGerman;
    }
    *count = 0;
    return nullptr;
}

bool CSCredits::DoCreateInterface()
{
    if (!CKVWind::DoCreateInterface())
        return false;
    const int32_t font = LoadLayoutFont("Helvetica12");
    for (int32_t i = 0; i < PAIR_CNT; ++i) {
        m_aHeadings[i] = dynamic_cast<ITxtOvly*>(FindOverlay(FIRST_HEADING + i));
        if (m_aHeadings[i] == nullptr)
            FatalError(-1, "m_aHeadings[i] == 0", __LINE__, "Sources/CSCredits", __TIMESTAMP__);
        m_aCredits[i] = dynamic_cast<ITxtOvly*>(FindOverlay(FIRST_CREDIT + i));
        if (m_aCredits[i] == nullptr)
            FatalError(-1, "m_aCredits[i] == 0", __LINE__, "Sources/CSCredits", __TIMESTAMP__);
        // The other languages' accented letters are in the running-text font.
        if (strcasecmp(GetShellLanguage(), "English") != 0) {
            m_aHeadings[i]->SetFont(font);
            m_aCredits[i]->SetFont(font);
        }
    }
    // The roll fills the screen in use: the pairs stand one spacing apart,
    // as the layout places them, and one that leaves the top goes below the
    // lowest.
    if (g_pEngine != nullptr) {
        m_nScreenHeight = g_pEngine->m_nHeight;
        m_nCentre = g_pEngine->m_nWidth / 2;
    }
    const int32_t spacing = m_aHeadings[1]->GetAnchor().y - m_aHeadings[0]->GetAnchor().y;
    // Headings that stand level or in reverse order give no usable distance; the default of 24
    // then stays.
    if (spacing > 0)
        m_nSpacing = spacing;
    // Starting from the current clock makes the first step due at once, without a backlog of steps
    // to catch up.
    m_nNextScroll = ShellClockMs();
    m_nEntry = 0;
    return true;
}

void CSCredits::Quit()
{
    // Scroll calls this again for each refill past the limit, and a key or click may come on top;
    // the flag lets only the first post the action.
    if (m_bQuitting)
        return;
    m_bQuitting = true;
    PostAction("Quit", this);
}

void CSCredits::Scroll()
{
    int32_t count = 0;
    const CreditEntry* table = Table(GetShellLanguage(), &count);
    int32_t lowest = 0;
    // Measured before any pair moves: a refilled pair is placed against this old position and then
    // rises a pixel like the rest, so the spacing holds whichever index is refilled.
    for (int32_t i = 0; i < PAIR_CNT; ++i)
        if (m_aHeadings[i]->GetAnchor().y > lowest)
            lowest = m_aHeadings[i]->GetAnchor().y;

    for (int32_t i = 0; i < PAIR_CNT; ++i) {
        ITxtOvly* heading = m_aHeadings[i];
        ITxtOvly* credit = m_aCredits[i];
        int32_t d = heading->GetAnchor().y - 1;
        // d is the heading's place after this step, so a pair at -22 (d = -23) is refilled.
        if (d < -22) {
            // Below the lowest pair, at least just under the screen's edge.
            int32_t y = lowest + m_nSpacing;
            if (y < m_nScreenHeight + 1)
                y = m_nScreenHeight + 1;
            // A second pair refilled in the same step then goes below this one, not on top of it.
            lowest = y;
            const char* role = " ";
            const char* name = " ";
            bool sectionHeading = false;
            // Past the table's end blanks follow while m_nEntry goes on counting. English has 159
            // entries, so the 180th refill, the 21st blank, takes the pair that held the last
            // entry, by then off the top.
            if (m_nEntry < count) {
                role = table[m_nEntry].heading;
                name = table[m_nEntry].name;
                sectionHeading = name[0] == '\0';
            }
            heading->SetText(role[0] != '\0' ? role : " ");
            credit->SetText(name[0] != '\0' ? name : " ");
            if (sectionHeading) {
                heading->SetJustify(TEXT_JUSTIFY_CENTER);
                heading->MoveTo(UPoint { m_nCentre, y });
            } else {
                heading->SetJustify(TEXT_JUSTIFY_RIGHT);
                heading->MoveTo(UPoint { m_nCentre - ROLE_GAP, y });
            }
            credit->MoveTo(UPoint { m_nCentre + ROLE_GAP, y });
            ++m_nEntry;
            if (m_nEntry >= ENTRIES_BEFORE_QUIT)
                Quit();
            d = heading->GetAnchor().y - 1;
        }

        int32_t alpha = 255;
        const int32_t bottomFade = m_nScreenHeight - 2 * FADE;
        // On a 480-line screen d = 12 gives 12 * 255 / 24 = 127, and so does d = 444 near the
        // bottom. From 456 down the result is zero or negative, hence the clamp.
        if (d < FADE)
            alpha = d > 0 ? d * 255 / FADE : 0;
        else if (d > bottomFade)
            alpha = (m_nScreenHeight - FADE - d) * 255 / FADE;
        if (alpha < 0)
            alpha = 0;
        if (alpha > 255)
            alpha = 255;
        const UColor colour(255, 255, 255, static_cast<uint8_t>(alpha));
        heading->SetColor(colour);
        credit->SetColor(colour);

        heading->MoveTo(UPoint { heading->GetAnchor().x, heading->GetAnchor().y - 1 });
        credit->MoveTo(UPoint { credit->GetAnchor().x, credit->GetAnchor().y - 1 });
    }
}

void CSCredits::DoUpdate()
{
    CKVWind::DoUpdate();
    const uint32_t now = ShellClockMs();
    // The signed difference stays right when the millisecond counter wraps past zero.
    if (static_cast<int32_t>(now - m_nNextScroll) < 0)
        return;
    // Counted from the due time, not from now, so a late update is made up by one step on each
    // following call.
    m_nNextScroll += SCROLL_MS;
    Scroll();
}

void CSCredits::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (key == KEY_ESCAPE)
        Quit();
    CKVWind::DoKeyUp(key, shift, ctrl);
}

void CSCredits::DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    if (overlay != nullptr && overlay->GetId() == QUIT_OVERLAY) {
        Quit();
        return;
    }
    CKVWind::DoOverlayDown(overlay, pt, button, shift, ctrl);
}
