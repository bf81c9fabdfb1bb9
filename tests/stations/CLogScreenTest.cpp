// ctest-resource-lock: game-data
// The ship's log over the bundled convoy mission's message log: pages of the
// log, the marker's limits and the notes written into the log.
#include <gtest/gtest.h>

#include <string>

#include "sim/msglog/CMsgLog.h"
#include "stations/CLogScreen.h"
#include "support/RoomStations.h"
#include "ui/IEdCntr.h"
#include "ui/ITxtOvly.h"

namespace {

class ShipsLog : public kvtest::RoomStationTest
{
protected:
    void SetUp() override
    {
        RoomStationTest::SetUp();
        g_pMsgLog = &m_log;
    }
    void TearDown() override
    {
        RoomStationTest::TearDown();
        g_pMsgLog = nullptr;
    }
    CLogScreen& Book() { return *static_cast<CLogScreen*>(m_station); }
    void Fill(int n)
    {
        for (int i = 0; i < n; ++i)
            m_log.m_lines.Add(("06:" + std::to_string(10 + i % 50) + " Line " + std::to_string(i)).c_str());
    }
    std::string PageLine(int k)
    {
        auto* text = dynamic_cast<ITxtOvly*>(m_station->FindOverlay(401 + k));
        return text != nullptr && text->GetText() != nullptr ? text->GetText() : "?";
    }
    CMsgLog m_log;
};

TEST_F(ShipsLog, ItOpensOnTheLastPageWithTheMarkerAfterTheLog)
{
    const struct
    {
        int lines;
        int first;
        int marker;
    } cases[] = { { 0, 0, 0 }, { 5, 0, 5 }, { 30, 22, 30 }, { 44, 44, 44 } };
    for (const auto& c : cases) {
        m_log.m_lines.Clear();
        Fill(c.lines);
        Open<CLogScreen>();
        EXPECT_EQ(CLogScreen::LINES_PER_PAGE, Book().m_nLinesPerPage);
        EXPECT_EQ(c.first, Book().m_nFirstLine) << c.lines;
        EXPECT_EQ(c.marker, Book().m_nCurrentLine) << c.lines;
        if (c.lines == 30) {
            EXPECT_EQ("06:32 Line 22", PageLine(0));
            EXPECT_EQ("06:39 Line 29", PageLine(7));
            EXPECT_EQ("", PageLine(8)) << "the rest of the page is empty";
        }
        if (c.lines == 44) {
            EXPECT_EQ("", PageLine(0)) << "a full last page leaves an empty one";
        }
    }
}

TEST_F(ShipsLog, TheMarkerKeepsToThePageAndThePositionAfterTheLog)
{
    Fill(30);
    Open<CLogScreen>();
    // On the last page: 8 lines and the place after them.
    m_station->DoKeyDown(208, false, false);
    EXPECT_EQ(30, Book().m_nCurrentLine) << "not past the place after the last line";
    m_station->DoKeyDown(200, false, true);
    EXPECT_EQ(22, Book().m_nCurrentLine);
    m_station->DoKeyDown(200, false, false);
    EXPECT_EQ(22, Book().m_nCurrentLine) << "not above the page";
    m_station->DoKeyDown(208, false, true);
    EXPECT_EQ(30, Book().m_nCurrentLine) << "Ctrl+Down: the log's end on this page";
    EXPECT_FALSE(Book().MoveMarker(9));
    EXPECT_TRUE(Book().MoveMarker(8));

    // The first page: Ctrl+Down goes to its last line, Down from there to
    // the next page's first line.
    m_station->DoKeyDown(201, false, false);
    EXPECT_EQ(0, Book().m_nFirstLine);
    EXPECT_EQ(0, Book().m_nCurrentLine);
    EXPECT_EQ("06:10 Line 0", PageLine(0));
    m_station->DoKeyDown(201, false, false);
    EXPECT_EQ(0, Book().m_nFirstLine);
    m_station->DoKeyDown(208, false, true);
    EXPECT_EQ(21, Book().m_nCurrentLine);
    m_station->DoKeyDown(208, false, false);
    EXPECT_EQ(22, Book().m_nFirstLine);
    EXPECT_EQ(22, Book().m_nCurrentLine);
    m_station->DoKeyDown(209, false, false);
    EXPECT_EQ(22, Book().m_nFirstLine) << "no page after the last";

    // A click on a line area moves the marker there, within the log.
    m_station->DoOverlayDown(m_station->FindOverlay(301 + 3), UPoint { 0, 0 }, 0, false, false);
    EXPECT_EQ(25, Book().m_nCurrentLine);
    m_station->DoOverlayDown(m_station->FindOverlay(301 + 12), UPoint { 0, 0 }, 0, false, false);
    EXPECT_EQ(25, Book().m_nCurrentLine);
}

TEST_F(ShipsLog, NotesGoInAtTheMarkerAndOnlyNotesCanBeDeleted)
{
    Fill(3);
    Open<CLogScreen>();
    Book().MoveMarker(1);
    IEdCntr* box = Book().m_pEditBox;
    ASSERT_NE(nullptr, box);
    box->SetText("Convoy in sight");
    m_station->DoControlActuate(7);
    ASSERT_EQ(4, m_log.m_lines.GetCount());
    EXPECT_STREQ("> Convoy in sight", m_log.m_lines.GetString(1));
    EXPECT_EQ(2, Book().m_nCurrentLine) << "the marker goes down with the note";
    EXPECT_STREQ("", box->GetText());
    EXPECT_EQ("> Convoy in sight", PageLine(1));
    // A long note keeps 252 characters after its "> ".
    Book().AddNote(std::string(300, 'n').c_str());
    ASSERT_EQ(5, m_log.m_lines.GetCount());
    EXPECT_EQ("> " + std::string(252, 'n'), std::string(m_log.m_lines.GetString(2)));
    Book().MoveMarker(2);
    m_station->DoControlActuate(8);
    ASSERT_EQ(4, m_log.m_lines.GetCount());

    // An empty note adds nothing.
    m_station->DoControlActuate(7);
    EXPECT_EQ(4, m_log.m_lines.GetCount());
    // Delete: not on a log line, only on a note.
    m_station->DoControlActuate(8);
    EXPECT_EQ(4, m_log.m_lines.GetCount());
    Book().MoveMarker(1);
    m_station->DoControlActuate(8);
    EXPECT_EQ(3, m_log.m_lines.GetCount());
    EXPECT_EQ("06:11 Line 1", PageLine(1));
    // The position after the log: nothing to delete.
    Book().MoveMarker(3);
    m_station->DoControlActuate(8);
    EXPECT_EQ(3, m_log.m_lines.GetCount());
}

} // namespace
