/*
 * Leaves the intro movie once, whichever way it ends. The end of the movie, a key, a click or the
 * lack of a movie leads to the QS action, and m_nMovieCnt is the latch: the first route raises it
 * from 0 and later ones post nothing.
 */
#include "shell/CIntroMovie.h"

#include "render/BEngine.h"
#include "ui/ICmpsitr.h"
#include "ui/IMovie.h"
#include "ui/IOverlay.h"

namespace {

constexpr uint32_t KEY_ESCAPE = 1;

} // namespace

CIntroMovie::CIntroMovie()
    : IDialog("IntroMovie.DSF")
{
}

bool CIntroMovie::DoCreateInterface()
{
    if (!IDialog::DoCreateInterface())
        return false;
    // Without a movie there is nothing to wait for.
    if (g_pEngine == nullptr || !g_pEngine->IsMoviePlaying()) {
        ++m_nMovieCnt;
        PostAction("QS", this);
    }
    return true;
}

void CIntroMovie::StopMovie()
{
    if (auto* movie = dynamic_cast<IMovie*>(FindControl(MOVIE_CONTROL)))
        movie->Stop();
}

void CIntroMovie::Next()
{
    // The stop comes before the latch is tested, so it happens on repeated calls too.
    StopMovie();
    if (m_nMovieCnt > 0)
        return;
    if (g_pEngine != nullptr) {
        g_pEngine->BeginFrame(nullptr);
        if (g_pCmpsitr != nullptr) {
            g_pCmpsitr->DrawBackground();
            g_pCmpsitr->DrawForeground();
        }
        g_pEngine->EndFrame();
    }
    ++m_nMovieCnt;
    PostAction("QS", this);
}

void CIntroMovie::DoDestroyInterface()
{
    // Escape moves on without stopping the movie, so it is stopped here, before the base class
    // takes the interface down and the control can no longer be looked up.
    StopMovie();
    IDialog::DoDestroyInterface();
}

void CIntroMovie::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (key == KEY_ESCAPE) {
        if (m_nMovieCnt == 0) {
            ++m_nMovieCnt;
            PostAction("QS", this);
        }
    } else {
        Next();
    }
    IDialog::DoKeyUp(key, shift, ctrl);
}

void CIntroMovie::DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    if (overlay != nullptr && overlay->GetId() == CONTINUE_OVERLAY) {
        Next();
        return;
    }
    IDialog::DoOverlayDown(overlay, pt, button, shift, ctrl);
}

void CIntroMovie::DoControlActuate(int32_t controlId)
{
    if (controlId == MOVIE_CONTROL)
        Next();
    IDialog::DoControlActuate(controlId);
}
