#pragma once

#include <cstdint>

#include "sim/results/CResultsTable.h"
#include "sim/station/CStation.h"

class CResults;
class IDialog;
class IListBox;
class ITxtOvly;

// What both results screens share: the logbook page with the mission's
// table and outcome over a live view of the boat, which the captain turns,
// raises and pulls back with the arrow keys while the view keeps above the
// water when the boat is surfaced and below it when it is not; and the one
// child dialog (a warning or the save dialog) either screen may have open.
class CResultsView : public CStation
{
public:
    CResultsView(const char* layout, RScene* scene, RViewport* viewport, RCamera* camera);
    ~CResultsView() override;

    void DoDestroyInterface() override; // 4
    void DoUpdate() override; // 9
    void DoReadScript(UNumberedProfile& profile) override; // 49

    void AddRow(const char* format, ...);
    void AddResultCell(int32_t column, bool achieved);
    void AddSeparator();
    static int32_t GetAircraftKilled(
        const CResults& results, int32_t side, int32_t index, int32_t* textIndex);
    void CloseChildDialog();

    // The same for either results screen: its heading (overlay 3), the
    // table into its list, the outcome line; the game state is raised when
    // every primary objective was met.
    static void FillResults(IDialog& dialog, CResultsTable& table, IListBox* list, ITxtOvly* outcome);
    // Keys the results screens keep from the station's own.
    static bool IsSwallowedKey(uint32_t key);
    // The commands of the child dialogs' buttons (quit, save, cancel ...).
    // A button's actuation passes down the handler stack, and every dialog
    // under the stations (the message log strip among them) posts the
    // button's command again: only the copy the child itself posted counts,
    // so that one press of OK saves once.
    static bool IsChildCommand(const char* command);
    bool IsFromChildDialog(intptr_t source) const
    {
        return m_pChildDialog != nullptr && source == reinterpret_cast<intptr_t>(m_pChildDialog);
    }

    IListBox* GetResultList() const { return m_pTextList; }
    ITxtOvly* GetOutcome() const { return m_pOutcome; }
    IDialog* GetChildDialog() const { return m_pChildDialog; }
    const CResultsTable& GetTable() const { return m_Table; }

    CResultsTable m_Table;
    IListBox* m_pTextList = nullptr;
    ITxtOvly* m_pOutcome = nullptr;
    IDialog* m_pChildDialog = nullptr;

protected:
    // The first half of opening a results screen: the layout, the list and
    // outcome it must have, the table filled, the camera on the boat and
    // the sound heard from outside. Returns what the station's own opening
    // returned.
    bool OpenResultsView();
    // The second half, once the screen has shown or hidden its own
    // buttons: the view kept to the boat's side of the surface, the
    // pointer, and the message strip put away.
    void ShowResultsView();
    // The arrow keys move the camera while held: true when the key was one.
    bool StartCameraMove(uint32_t key, bool shift);
    bool StopCameraMove(uint32_t key);

private:
    void FollowBoatState();
};
