#pragma once

#include <cstdint>

#include "ui/IDialog.h"

// The intro movie, the first screen of a start without switches: it moves on
// to the publisher's splash when the movie ends, on any key or on a click.
class CIntroMovie : public IDialog
{
public:
    static constexpr int32_t MOVIE_CONTROL = 20;
    static constexpr int32_t CONTINUE_OVERLAY = 10;

    CIntroMovie();

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoControlActuate(int32_t controlId) override;

    // Stops the movie, shows its last frame and moves on.
    void Next();

    int32_t m_nMovieCnt = 0;

private:
    void StopMovie();
};
