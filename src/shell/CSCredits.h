#pragma once

#include <cstdint>

#include "shell/CKVWind.h"

class ITxtOvly;

// One line of the credits: a role and a name, or a section heading when the
// name is empty.
struct CreditEntry
{
    const char* heading;
    const char* name;
};
constexpr int32_t CREDITS_ENGLISH_CNT = 159;
constexpr int32_t CREDITS_GERMAN_CNT = 145;
extern const CreditEntry c_aCreditsEnglish[CREDITS_ENGLISH_CNT];
extern const CreditEntry c_aCreditsGerman[CREDITS_GERMAN_CNT];

// The closing credits: 21 pairs of lines roll up the screen a pixel every
// 32 ms, fading in and out at the edges, and the program ends after the
// 180th entry, on Esc or on a click.
class CSCredits : public CKVWind
{
public:
    static constexpr int32_t PAIR_CNT = 21;
    static constexpr int32_t FIRST_HEADING = 20;
    static constexpr int32_t FIRST_CREDIT = 50;
    static constexpr uint32_t SCROLL_MS = 32;
    static constexpr int32_t ENTRIES_BEFORE_QUIT = 180;
    static constexpr int32_t FADE = 24;

    explicit CSCredits(const char* dsfName);

    bool DoCreateInterface() override;
    void DoUpdate() override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;

    // One step of the roll: every pair up by a pixel, a pair that left the
    // top refilled at the bottom with the next entry.
    void Scroll();
    // The entries of a language; count 0 for a language without credits.
    static const CreditEntry* Table(const char* language, int32_t* count);

    ITxtOvly* m_aHeadings[PAIR_CNT] = {};
    ITxtOvly* m_aCredits[PAIR_CNT] = {};
    uint32_t m_nNextScroll = 0;
    int32_t m_nEntry = 0;
    int32_t m_nScreenHeight = 480;
    int32_t m_nCentre = 320;
    int32_t m_nSpacing = 24;

private:
    void Quit();
    bool m_bQuitting = false;
};
