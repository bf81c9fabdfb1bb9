// ctest-labels: display
// ctest-resource-lock: game-data
// The station keys the convoy patrol's boat refuses while she lies at
// periscope depth, pressed as a player presses them at 1024 x 768 and
// 800 x 600: the message log strip says why, and the station stays.
#include <gtest/gtest.h>

#include <string>

#include "engine/UStringList.h"
#include "sim/boat/CSubControl.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/msglog/MsgLogTexts.h"
#include "support/SimByHand.h"
#include "ui/ITxtOvly.h"

namespace {

class RefusedStations : public kvtest::SimByHandAtSize
{
protected:
    // The lines of the log from a line on that end with a canned text.
    int LinesEndingWith(int32_t from, int32_t text) const
    {
        const UStringList& lines = g_pMsgLog->GetLines();
        int n = 0;
        for (int32_t i = from; i < lines.GetCount(); ++i)
            n += EndsWith(lines.GetString(i), CannedText(text));
        return n;
    }
    static bool EndsWith(const std::string& line, const char* end)
    {
        const std::string tail = end;
        return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    }
};

TEST_P(RefusedStations, TheLogSaysWhyAKeyOfTheBoatsStateOpensNothing)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_NE(g_pSubControl, nullptr);
    ASSERT_NE(g_pMsgLog, nullptr);
    LiftPauseAndPage();
    ASSERT_FALSE(g_pSubControl->IsSurfaced());
    const int32_t station = Sim().GetModID();

    struct Case
    {
        const char* key;
        int32_t text;
    };
    const Case cases[] = {
        { "F9", 233 }, // bridge
        { "F8", 233 }, // UZO
        { "F6", g_pSubControl->m_bHasDeckGun ? 234 : 236 },
        { "F7", g_pSubControl->m_nMGCnt > 0 ? 234 : 236 },
        { "Pause", g_pSubControl->HasRadar() ? 235 : 236 },
    };
    for (const Case& c : cases) {
        const int32_t before = g_pMsgLog->GetLines().GetCount();
        Key(c.key);
        Frames(2);
        EXPECT_EQ(Sim().GetModID(), station) << c.key;
        // The crew's reports go on meanwhile; the key adds its one line.
        EXPECT_EQ(LinesEndingWith(before, c.text), 1) << c.key;
    }
    // The strip brings its lines up one by one: the bridge's comes up in
    // its turn.
    bool shown = false;
    for (int i = 0; i < 1500 && !shown; ++i) {
        Hold(20);
        shown = EndsWith(g_pMsgLog->GetLineOverlay(0)->GetText(), CannedText(233));
    }
    EXPECT_TRUE(shown) << "the strip shows the line whole: " << g_pMsgLog->GetLineOverlay(0)->GetText();
    // It has slid up into its place.
    Hold(300);
    Picture(Shot("RefusedBridge"));

    // A station the boat allows opens and leaves no such line.
    const int32_t before = g_pMsgLog->GetLines().GetCount();
    Key("F4");
    Frames(2);
    EXPECT_EQ(Sim().GetModID(), MODULE_NAVIGATION);
    for (int32_t text = 233; text <= 237; ++text)
        EXPECT_EQ(LinesEndingWith(before, text), 0) << text;
}

INSTANTIATE_TEST_SUITE_P(BothSizes, RefusedStations, testing::Values(1024, 800));

} // namespace
