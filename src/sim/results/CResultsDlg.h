#pragma once

#include <cstdint>

#include "engine/PPath.h"
#include "sim/results/CResultsView.h"

class CResults;
class IDialog;
class IListBox;
class ITxtOvly;

// Names a save of the mission may take: the name asked for, cut at its
// first '.', then numbered 001 .. 101 while a saved game of that name
// exists; when 101 is taken too, the plain name again.
constexpr int32_t SAVE_NAME_LENGTH = 32;
constexpr int32_t SAVE_NUMBER_MAX = 101;

// The end of a single-player mission: the logbook page with the objectives
// and their results, the sunk and lost ships, the aircraft shot down and
// the tonnage, the outcome underneath, over the live view of the boat. From
// here the captain continues the patrol, saves it or goes back to the front
// end, through the quit, host warning and save dialogs it owns.
class CResultsDlg : public CResultsView
{
public:
    CResultsDlg(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CResultsDlg() override;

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

    // What the application hands the screen before it shows.
    void SetSaveName(const char* name) override;
    void SetSaveFolder(const char* folder) override;
    void MarkDone(bool done) override;
    void SetCareer(bool career) override;

    // The save name the dialog proposes for a name (or the scenario's when
    // it is empty): found in the folder as described above.
    static void ProposeSaveName(const PPath& folder, const char* name, char* out, int32_t size);

    // Fills the list and the outcome line from the world's results.
    void FillDialog();
    const char* GetSaveName() const { return m_sSaveName; }
    bool IsDone() const { return m_bDone; }

    // The name typed in the save dialog, without ".gam".
    char m_sSaveName[SAVE_NAME_LENGTH + 1] = "";
    PPath m_SaveFolder;
    bool m_bDone = false;
    // A career's patrol: it has one saved game, under the career's name, and
    // leaving it is asked about in the career's own words.
    bool m_bCareer = false;

    // Which of the career's quit question's strings a game state asks with:
    // whether the patrol goes on from a save or ends here.
    static int32_t CareerQuitText(int32_t state);

private:
    void OpenChildDialog(const char* layout, const char* failure);
    void OpenSaveDialog();
    void OpenCareerQuit();
    // Saves the career's patrol over its one saved game and shows the answer.
    void SaveCareerPatrol();
    void ProceedSave(bool overwrite);
    // The answer of the save dialog in its prompt; after a save the name is
    // fixed and OK closes the dialog.
    void ShowSaveAnswer(int32_t result);
};

// Registers the results screens for modules 19 and 20.
void RegisterResultsModules();
