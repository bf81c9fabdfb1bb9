#pragma once

#include <cstdint>

#include "engine/UPoint.h"
#include "ui/IControl.h"

class BImage;
class IDialog;
class IOverlay;
class UNumberedProfile;

// How a movie control shows its movie.
constexpr int32_t MOVIE_FULL_SCREEN = 0;
constexpr int32_t MOVIE_WINDOWED = 1;
// The size of a window before its movie is open.
constexpr int32_t MOVIE_WINDOW_WIDTH = 320;
constexpr int32_t MOVIE_WINDOW_HEIGHT = 240;

// Plays one movie file from the movies folder, over the whole screen on a
// black backdrop (which may carry a picture) or in a window at its place.
// The render engine decodes and draws the movie; the control opens it,
// advances it once a frame and is actuated when it ends or the player
// clicks it or presses a key, so that its screen moves on by its action.
class IMovie : public IControl
{
public:
    IMovie(int32_t id, const UPoint& location, const char* movie, int32_t mode, BImage* background, bool loop,
        bool show);
    ~IMovie() override;
    // The dialog's creator of MOVIE sections.
    static IControl* Create(IDialog* dialog, UNumberedProfile& profile, const char* section);

    void DoUpdate() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;

    // Opens the movie from the movies folder; false when it cannot be.
    bool Start(const char* movie);
    void Stop();

    IOverlay* GetBackdrop() const { return m_pBackdrop; }
    bool IsPlaying() const { return m_bPlaying; }
    bool HasEnded() const { return m_bEnded; }

    IOverlay* m_pBackdrop = nullptr;
    int32_t m_nMode = MOVIE_WINDOWED;
    bool m_bLoop = false;

private:
    // Stops the movie and actuates the control.
    void End();
    // This control's movie is the engine's open one.
    bool m_bPlaying = false;
    // The end was reported: the control is actuated once, not at every
    // further frame its screen is still up.
    bool m_bEnded = false;
};
