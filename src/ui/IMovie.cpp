/*
 * Plays a movie through the render engine, which has one movie open at a time, over a black
 * backdrop that fills the screen or forms a window. The constructor builds the backdrop and calls
 * Start, and DoUpdate then asks the engine for the next frame. The movie's end, a key press and a
 * click on the backdrop meet in End, which marks the end, closes the movie and actuates the
 * control. m_bPlaying records that the engine's open movie belongs to this control; without it
 * Stop closes nothing.
 */
#include "ui/IMovie.h"

#include <cstring>

#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UNumberedProfile.h"
#include "render/BEngine.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IImgOvly.h"
#include "ui/ILayoutValues.h"
#include "ui/IRect.h"

namespace {

// Makes the movies folder the current one for as long as it lives.
class InMoviesFolder
{
public:
    InMoviesFolder()
        : m_saved(g_pathCurrent)
    {
        if (g_pathMovies.IsValid() && g_pathMovies.GetText()[0] != '\0')
            g_pathCurrent = g_pathMovies;
    }
    // Restoring here covers early returns too, such as Start's when the open fails. Guards nest:
    // the one in Start, when called from the constructor, puts back the movies folder, and the
    // constructor's own then puts back the folder before it.
    ~InMoviesFolder() { g_pathCurrent = m_saved; }
    InMoviesFolder(const InMoviesFolder&) = delete;
    InMoviesFolder& operator=(const InMoviesFolder&) = delete;

private:
    PPath m_saved;
};

} // namespace

IMovie::IMovie(int32_t id, const UPoint& location, const char* movie, int32_t mode, BImage* background,
    bool loop, bool show)
    : IControl(id)
    , m_nMode(mode)
    , m_bLoop(loop)
{
    InMoviesFolder folder;
    if (mode == MOVIE_FULL_SCREEN) {
        const int32_t width = g_pEngine != nullptr ? g_pEngine->m_nWidth : 0;
        const int32_t height = g_pEngine != nullptr ? g_pEngine->m_nHeight : 0;
        m_pBackdrop
            = new IImageElement(URect { 0, 0, width, height }, UColor(0, 0, 0, 255), background, -127);
        ICmpsitr::ShowCursor(false);
    } else if (mode == MOVIE_WINDOWED) {
        // A location of (100, 50) gives the window 100, 50, 420, 290 until Start resizes it to the
        // opened movie.
        const URect window
            = { location.x, location.y, location.x + MOVIE_WINDOW_WIDTH, location.y + MOVIE_WINDOW_HEIGHT };
        m_pBackdrop = new IRect(window, UColor(0, 0, 0, 255), 127, false, this);
    }
    if (m_pBackdrop != nullptr) {
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->AddOverlay(m_pBackdrop);
        if (show)
            m_pBackdrop->Show(true);
        AddOverlay(m_pBackdrop);
    }
    // The result can be ignored: a failed open leaves m_bPlaying false, and the first DoUpdate
    // while shown then ends the control.
    Start(movie);
    if (show)
        Show(true);
}

IMovie::~IMovie()
{
    Stop();
    DeleteOverlays();
    m_pBackdrop = nullptr;
}

bool IMovie::Start(const char* movie)
{
    if (g_pEngine == nullptr || movie == nullptr)
        return false;
    // A movie is a file of the movies folder, never a path out of it.
    if (movie[0] == '/' || movie[0] == '\\' || std::strstr(movie, "..") != nullptr
        || std::strchr(movie, ':') != nullptr) {
        LogPrintf("Movie %s refused: not a name in the movies folder\n", movie);
        return false;
    }
    // The control's own movie must be closed first, or the check below would find it and refuse
    // the new one.
    if (m_bPlaying)
        Stop();
    // The engine plays one movie at a time; another control's keeps on.
    if (g_pEngine->IsMoviePlaying()) {
        LogPrintf("Movie %s: another movie is playing\n", movie);
        return false;
    }
    InMoviesFolder folder;
    if (!g_pEngine->OpenMovie(movie))
        return false;
    m_bPlaying = true;
    m_bEnded = false;
    if (m_nMode == MOVIE_WINDOWED && m_pBackdrop != nullptr) {
        // The movie's size is asked for once it is open. Resizing keeps the top left corner, which
        // becomes the movie's origin.
        m_pBackdrop->SetSize(g_pEngine->GetMovieWidth(), g_pEngine->GetMovieHeight());
        g_pEngine->SetMovieOrigin(UPoint { m_pBackdrop->m_rBounds.left, m_pBackdrop->m_rBounds.top });
    } else if (m_nMode == MOVIE_FULL_SCREEN) {
        ICmpsitr::ShowCursor(false);
    }
    return true;
}

void IMovie::Stop()
{
    // The cursor comes back even when no movie opened, because the constructor hid it before
    // trying.
    if (m_nMode == MOVIE_FULL_SCREEN)
        ICmpsitr::ShowCursor(true);
    // Only this control's own movie is closed.
    if (m_bPlaying && g_pEngine != nullptr)
        g_pEngine->CloseMovie();
    m_bPlaying = false;
}

void IMovie::End()
{
    m_bEnded = true;
    // The movie is closed before Actuate, so an action that opens another movie finds the engine
    // free.
    Stop();
    Actuate();
}

void IMovie::DoUpdate()
{
    if (!IsShown() || m_bEnded)
        return;
    // A movie that did not open ends at once.
    if (!m_bPlaying || g_pEngine == nullptr || g_pEngine->MovieNextFrame(m_bLoop))
        End();
}

bool IMovie::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    (void)key, (void)shift, (void)ctrl;
    End();
    return true;
}

void IMovie::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)pt, (void)shift, (void)ctrl;
    if (overlay != nullptr && overlay == m_pBackdrop)
        End();
}

IControl* IMovie::Create(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    char movie[PROFILE_VALUE_LENGTH];
    // The dialog's name goes before the section's own; with neither, no control is made.
    if (!dialog->GetMovieName(movie) && !profile.GetString(section, "Movie", movie, "", sizeof(movie)))
        return nullptr;
    int id = 0;
    GetLayoutInt(profile, section, "ID", &id, 0);
    UPoint location = { 0, 0 };
    GetLayoutPoint(profile, section, "Location", &location);
    bool fullScreen = false, show = true, loop = false;
    profile.GetBool(section, "FullScreen", &fullScreen, false);
    profile.GetBool(section, "Show", &show, true);
    profile.GetBool(section, "Loop", &loop, false);
    BImage* background = nullptr;
    char name[PROFILE_VALUE_LENGTH];
    // Only the full-screen backdrop shows a picture.
    if (fullScreen && profile.GetString(section, "ImageBG", name, "", sizeof(name)) && g_pEngine != nullptr)
        background = g_pEngine->LoadImage(nullptr, name, IMAGE_USE_OFFSCREEN, 0, 0, 0);
    IMovie* control = new IMovie(
        id, location, movie, fullScreen ? MOVIE_FULL_SCREEN : MOVIE_WINDOWED, background, loop, show);
    // Setting the action after construction is early enough: a movie that failed to open is
    // reported by DoUpdate, not by the constructor.
    char action[PROFILE_VALUE_LENGTH];
    if (profile.GetString(section, "Action", action, "", sizeof(action)))
        control->SetAction(action);
    dialog->AddControl(control);
    return control;
}
