#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PGame.h"
#include "support/ControlDialog.h"
#include "ui/IImgOvly.h"
#include "ui/IMovie.h"

namespace {

using Reports = std::vector<std::string>;
using kvtest::ReportingDialog;

// The null engine with a movie player that plays a set number of frames:
// it writes down what it is asked and where the current folder is.
class MovieEngine : public kvtest::RecordingEngine
{
public:
    MovieEngine()
        : RecordingEngine(800, 600)
    {
    }
    // Notes the current folder during the call itself, because the control puts the old folder
    // back once the open returns. Success follows m_bOpens, and the frame count starts again at 0.
    bool OpenMovie(const char* name) override
    {
        m_aCalls.push_back(std::string("open ") + name);
        m_sFolder = g_pathCurrent.GetText();
        m_bOpen = m_bOpens;
        m_nFrame = 0;
        return m_bOpen;
    }
    bool IsMoviePlaying() override { return m_bOpen; }
    int32_t GetMovieWidth() override { return m_bOpen ? 64 : 0; }
    int32_t GetMovieHeight() override { return m_bOpen ? 48 : 0; }
    void SetMovieOrigin(const UPoint& origin) override
    {
        m_aCalls.push_back("origin " + std::to_string(origin.x) + "," + std::to_string(origin.y));
    }
    // True means the movie is over, which a closed movie is at once. The count rises before the
    // comparison: with m_nFrames at 3 the first two calls return false and the third returns true,
    // or with rewind sets the count to 0 and plays on.
    bool MovieNextFrame(bool rewind) override
    {
        if (!m_bOpen)
            return true;
        if (++m_nFrame < m_nFrames)
            return false;
        if (rewind) {
            m_nFrame = 0;
            return false;
        }
        return true;
    }
    void CloseMovie() override
    {
        // Closing twice logs a single "close".
        if (m_bOpen)
            m_aCalls.push_back("close");
        m_bOpen = false;
    }

    // The test's choice of whether the next OpenMovie succeeds; m_bOpen is the resulting state.
    bool m_bOpens = true;
    bool m_bOpen = false;
    int32_t m_nFrame = 0;
    int32_t m_nFrames = 3;
    std::string m_sFolder;
    std::vector<std::string> m_aCalls;
};

class Movies : public kvtest::ControlDialogTest
{
protected:
    Movies()
    {
        m_savedMovies = g_pathMovies;
        std::filesystem::create_directories(m_home.File("Movies"));
        g_pathMovies = m_home.Path();
        g_pathMovies.ToSubFolder("Movies");
        // The base fixture's engine is kept here so that the destructor can hand it back.
        m_pUiEngine = g_pEngine;
        g_pEngine = &m_engine;
    }
    ~Movies() override
    {
        // m_engine is a member of this class and is destroyed before the base class, which holds
        // the dialog. The dialog therefore has to close here, while g_pEngine still points at a
        // living engine, with pending messages delivered before the object goes.
        if (m_pDialog != nullptr) {
            m_pDialog->Close();
            IHandler::DispatchMessages();
            m_pDialog.reset();
        }
        g_pEngine = m_pUiEngine;
        g_pathMovies = m_savedMovies;
    }
    IMovie* Movie() { return Control<IMovie>(12); }

    MovieEngine m_engine;
    BEngine* m_pUiEngine = nullptr;
    PPath m_savedMovies { PPath::EmptyTag {} };
};

// The ID matches the one Movie() looks up. There is no size in the section, and more takes further
// key lines for the same control.
std::string MovieSection(const std::string& more)
{
    return "[CONTROL]\nType=MOVIE\nID=12\nMovie=Intro\nLocation=100,50\nAction=Next\n" + more;
}

TEST_F(Movies, AWindowTakesTheMoviesSizeOnceItOpens)
{
    struct Case
    {
        bool opens;
        const char* bounds;
    };
    // From 100,50 a 64 x 48 movie ends at 164,98. When the open fails the window keeps 320 x 240
    // and ends at 420,290.
    const Case cases[] = { { true, "100,50,164,98" }, { false, "100,50,420,290" } };
    for (const Case& c : cases) {
        m_engine.m_bOpens = c.opens;
        m_engine.m_aCalls.clear();
        const std::string before = g_pathCurrent.GetText();
        Open(MovieSection(""));
        IMovie* movie = Movie();
        ASSERT_NE(movie, nullptr);
        const URect& b = movie->GetBackdrop()->Bounds();
        EXPECT_EQ(std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.right) + ","
                + std::to_string(b.bottom),
            c.bounds);
        EXPECT_EQ(movie->IsPlaying(), c.opens);
        // The movie is looked for in the movies folder, which is current
        // only while it opens.
        EXPECT_EQ(m_engine.m_sFolder, g_pathMovies.GetText());
        EXPECT_EQ(std::string(g_pathCurrent.GetText()), before);
        if (c.opens) {
            EXPECT_EQ(m_engine.m_aCalls, (std::vector<std::string> { "open Intro", "origin 100,50" }));
        }
    }
}

TEST_F(Movies, TheEndActuatesTheControlOnce)
{
    struct Case
    {
        bool opens;
        int frames;
    };
    // A movie that cannot be opened ends at its first frame.
    const Case cases[] = { { true, 3 }, { false, 1 } };
    for (const Case& c : cases) {
        m_engine.m_bOpens = c.opens;
        ReportingDialog& dialog = Open(MovieSection(""));
        IMovie* movie = Movie();
        // Runs one frame fewer than the movie has, so the Frame() after the loop is the one that
        // ends it. With frames at 1 the loop is skipped.
        for (int f = 1; f < c.frames; ++f) {
            Frame();
            EXPECT_FALSE(movie->HasEnded()) << f;
        }
        Frame();
        EXPECT_TRUE(movie->HasEnded());
        EXPECT_FALSE(m_engine.IsMoviePlaying());
        // Further frames must not report the end a second time.
        for (int f = 0; f < 3; ++f)
            Frame();
        const Reports reports = dialog.Take();
        EXPECT_EQ(std::count(reports.begin(), reports.end(), "actuate 12"), 1) << c.opens;
        EXPECT_EQ(std::count(reports.begin(), reports.end(), "action Next"), 1) << c.opens;
    }
}

TEST_F(Movies, ALoopingMovieEndsOnlyByTheUser)
{
    ReportingDialog& dialog = Open(MovieSection("Loop=TRUE\nKeyCmd=OKAY\n"));
    IMovie* movie = Movie();
    // Ten frames take the three-frame movie past its end at frames 3, 6 and 9.
    for (int f = 0; f < 10; ++f)
        Frame();
    EXPECT_TRUE(movie->IsPlaying());
    EXPECT_TRUE(dialog.Take().empty());
    movie->SetFocus(true);
    // Drops whatever the focus change reported, since the list is compared whole below.
    dialog.Take();
    // The key ends the movie and goes no further.
    IHandler::RouteKeyDown(KEY_ENTER, false, false);
    Frame();
    EXPECT_FALSE(movie->IsPlaying());
    EXPECT_EQ(dialog.Take(), (Reports { "actuate 12", "action Next" }));
}

TEST_F(Movies, AClickOnTheWindowEndsTheMovie)
{
    ReportingDialog& dialog = Open(MovieSection("Loop=TRUE\n"));
    // The point lies inside the window at 100,50 to 164,98.
    Click(120, 60);
    Frame();
    EXPECT_FALSE(Movie()->IsPlaying());
    const Reports reports = dialog.Take();
    EXPECT_NE(std::find(reports.begin(), reports.end(), "action Next"), reports.end());
}

TEST_F(Movies, AFullScreenMovieHidesTheCursorWhilePlaying)
{
    // A cursor has to exist and be showing first, or finding it hidden would prove nothing.
    ICmpsitr::CreateCursor(kvtest::MakeImage(16, 16, PIXFMT_A8R8G8B8), 1, 1, nullptr);
    ICmpsitr::ShowCursor(true);
    Open(MovieSection("FullScreen=TRUE\n"));
    IMovie* movie = Movie();
    EXPECT_EQ(movie->GetBackdrop()->Bounds().right, 800);
    EXPECT_EQ(movie->GetBackdrop()->GetPriority(), -127);
    EXPECT_FALSE(ICmpsitr::GetCursorOverlay()->IsVisible());
    for (int f = 0; f < 3; ++f)
        Frame();
    EXPECT_TRUE(movie->HasEnded());
    EXPECT_TRUE(ICmpsitr::GetCursorOverlay()->IsVisible());
}

TEST_F(Movies, ANameLeavingTheMoviesFolderIsRefused)
{
    ReportingDialog& dialog = Open("[CONTROL]\nType=MOVIE\nID=12\nMovie=..\\..\\Secret\nAction=Next\n");
    // The engine is never asked to open the name, yet the action still goes out once, so the
    // dialog can move on.
    EXPECT_TRUE(m_engine.m_aCalls.empty());
    Frame();
    Frame();
    const Reports reports = dialog.Take();
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "action Next"), 1);
}

TEST_F(Movies, WithoutANameNoMovieIsMade)
{
    ReportingDialog& dialog = Open("[CONTROL]\nType=MOVIE\nID=12\n");
    EXPECT_EQ(dialog.FindControl(12), nullptr);
    EXPECT_TRUE(m_engine.m_aCalls.empty());
}

} // namespace
