#pragma once

#include <cstdint>

#include "engine/UStringList.h"
#include "sim/station/CStation.h"

class IEdCntr;

// The ship's log (module 16): the mission's log lines on a book page, page
// by page, with a line marker the player moves and notes ("> " lines) the
// player writes into the log at the marker and may delete again. Layout
// "Log.DSF".
class CLogScreen : public CStation
{
public:
    static constexpr int32_t LINES_PER_PAGE = 22;
    static constexpr int32_t LINES_PER_PAGE_800 = 27;
    // What a note keeps of the text typed after its "> ".
    static constexpr int32_t NOTE_TEXT_MAX = 252;

    CLogScreen(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CLogScreen() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoReadScript(UNumberedProfile& profile) override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoOverlayHover(IOverlay* overlay, bool entering) override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;

    static CSimModule* CreateModule(
        int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);

    // Marker to line k of the page: false when that is past the position
    // after the log's last line.
    bool MoveMarker(int32_t k);
    void MarkerDown(bool ctrl);
    void MarkerUp(bool ctrl);
    void PreviousPage();
    void NextPage();
    void DrawPage();
    void AddNote(const char* text);
    void DeleteNote();
    int32_t LineCount() const;

    UStringList* m_pLines = nullptr;
    int32_t m_nFirstLine = 0;
    int32_t m_nCurrentLine = 0;
    int32_t m_nLinesPerPage = LINES_PER_PAGE;
    IOverlay* m_pMarker = nullptr;
    UPoint m_ptMarker { 0, 0 };
    IEdCntr* m_pEditBox = nullptr;

private:
    void LogChanged();

    // The page of a layout shown without a mission log.
    UStringList m_noLines;
};
