#pragma once

#include <cstdint>

#include "sim/results/CResultsView.h"

class CResults;
class IDialog;
class IEdCntr;
class IListBox;
class ITxtOvly;

// The longest chat line the list takes.
constexpr int32_t CHAT_LINE_LENGTH = 255;

// The end of a multiplayer mission: the same logbook page as a single
// mission's over the live view, and the players' chat. There is no saving;
// the host starts the next mission of the session and every player can
// leave (the host through a warning that leaving ends it for all).
class CMultiResults : public CResultsView
{
public:
    CMultiResults(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CMultiResults() override;

    bool DoCreateInterface() override; // 3
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override; // 14
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override; // 16
    void DoControlActuate(int32_t controlId) override; // 37
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override; // 41

    // The rows, as the results table builds them.
    using CResultsView::AddResultCell;
    using CResultsView::AddRow;
    using CResultsView::AddSeparator;
    using CResultsView::GetAircraftKilled;

    // What the application hands the screen: chat lines from the session,
    // and the host's leaving.
    void AddChatText(const char* text) override;
    void ShowHostExit(const char* text) override;

    // One line into the chat list (cut to 255 characters); the list follows
    // the newest line when it showed the last one before.
    void AddChatLine(const char* text);

private:
    IEdCntr* ChatEdit() const;
    bool ChatHasFocus() const;
    void SendChatLine();
};
