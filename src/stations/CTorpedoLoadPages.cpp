// The torpedo room's two pages: switching between them and rebuilding the
// one shown, every frame and after each order.
#include "stations/CTorpedoLoad.h"

#include <cstdio>

#include "sim/boat/CSubControl.h"
#include "ui/IControl.h"
#include "ui/IListBox.h"
#include "ui/IOverlay.h"

namespace {

// The overlays of the stern rows and decorations that page 2 moves down to
// make room for the store lists.
constexpr int32_t c_aMovedOnPage2[] = { 64, 74, 84, 65, 75, 85, 50, 52, 53, 54 };

// Writes at most size bytes including the terminating zero, so a number too long for the buffer is
// cut short rather than written past its end.
void Format(char* out, size_t size, const char* format, float value)
{
    std::snprintf(out, size, format, value);
}

} // namespace

// The shift is relative to where the overlays stand now, so each move down needs exactly one move
// back up by the same amount. SwitchPage keeps that balance by returning early when the page asked
// for is already set. Ids the layout doesn't have are skipped.
void CTorpedoLoad::MoveRows(int32_t dy, bool)
{
    const UPoint offset = { 0, dy };
    for (int32_t id : c_aMovedOnPage2)
        if (IOverlay* overlay = FindOverlay(id))
            overlay->Offset(offset);
}

// Sets which controls and overlays belong to the page, moves the stern rows and then has
// RebuildPage fill in the contents. Nothing happens for the page already set or without a boat
// control, so m_nPage and the position of the moved rows stay in step.
void CTorpedoLoad::SwitchPage(int32_t page)
{
    if (page == m_nPage || g_pSubControl == nullptr)
        return;
    CSubControl& boat = *g_pSubControl;
    const bool aft = boat.GetFirstAftTube() != -1;
    if (page == 2) {
        // These are the type overlays of both rooms, 90 to 93 forward and 94 to 95 aft. The counts
        // at 120 to 125 are divided the same way, four and two.
        for (int32_t id = 90; id <= 95; ++id)
            ShowOverlay(id, false);
        for (int32_t id = 120; id <= 125; ++id)
            ShowOverlay(id, false);
        for (int32_t id = ID_FWD_CHOICE; id < ID_AFT_CHOICE + 2; ++id)
            ShowControl(id, false);
        for (int32_t i = 0; i < 6; ++i)
            ShowControl(ID_TUBE_BUTTON + i, false);
        MoveRows(m_nExternalOffset, true);
        const bool external = boat.GetExternalStore() != nullptr;
        ShowOverlay(ID_EXTERNAL_PANEL, external);
        // This shows all four container rows or none of them. RebuildStores, run at the end
        // through RebuildPage, then hides the rows for which there is no torpedo type.
        for (int32_t k = 0; k < EXTERNAL_SLOTS; ++k) {
            ShowOverlay(ID_EXT_TYPE + k, external);
            ShowOverlay(ID_EXT_COUNT + k, external);
            ShowControl(ID_TO_FWD + k, external);
            ShowControl(ID_TO_AFT + k, external);
        }
        ShowOverlay(51, false);
        ShowOverlay(55, false);
        ShowControl(ID_CANCEL, true);
        ShowControl(ID_LOAD, false);
        ShowControl(ID_UNLOAD, false);
    } else {
        // The aft entries come back only on a boat with an aft tube. RebuildStores afterwards
        // hides those whose slot has no stock entry.
        for (int32_t id = 90; id <= 95; ++id)
            ShowOverlay(id, id < 94 || aft);
        for (int32_t id = 120; id <= 125; ++id)
            ShowOverlay(id, id < 124 || aft);
        for (int32_t id = ID_FWD_CHOICE; id < ID_AFT_CHOICE + 2; ++id)
            ShowControl(id, id < ID_AFT_CHOICE || aft);
        for (int32_t i = 0; i < 6; ++i)
            ShowControl(ID_TUBE_BUTTON + i, i < boat.GetTubeCount());
        // Takes back the shift made on entering page 2. It relies on m_nExternalOffset being the
        // same value as then.
        MoveRows(-m_nExternalOffset, true);
        for (int32_t k = 0; k < EXTERNAL_SLOTS; ++k) {
            ShowOverlay(ID_EXT_TYPE + k, false);
            ShowOverlay(ID_EXT_COUNT + k, false);
            ShowControl(ID_TO_FWD + k, false);
            ShowControl(ID_TO_AFT + k, false);
        }
        ShowOverlay(ID_EXTERNAL_PANEL, false);
        ShowOverlay(51, aft);
        ShowOverlay(55, true);
        ShowControl(ID_CANCEL, false);
        ShowControl(ID_LOAD, true);
        ShowControl(ID_UNLOAD, true);
    }
    // The page has to be set before the rebuild, because RebuildPage and RebuildStores choose
    // their branch by it. c_nPageDrawn still holds the page drawn before, which is how the rebuild
    // notices the switch.
    m_nPage = page;
    RebuildPage();
}

// Uses the boat control and the lists without checking them; RebuildPage has done so before the
// call.
void CTorpedoLoad::RebuildTubeRows()
{
    CSubControl& boat = *g_pSubControl;
    // Visibility is changed only on the first rebuild after a switch, as RebuildPage sets
    // c_nPageDrawn once the page is done. Later rebuilds only renew the texts.
    if (c_nPageDrawn != 1) {
        m_pLbIntStoresFwd->Show(false);
        m_pLbIntStoresAft->Show(false);
        for (int32_t i = 0; i < boat.GetTubeCount() && i < 6; ++i) {
            ShowOverlay(ID_TUBE_STATE + i, true);
            ShowOverlay(ID_TUBE_TYPE + i, true);
            ShowOverlay(ID_TUBE_MINUTES + i, true);
        }
    }
    char text[16];
    for (int32_t i = 0; i < 6; ++i) {
        // The layout has six rows whatever the boat; rows beyond its tubes are blanked.
        if (i >= boat.GetTubeCount()) {
            SetOverlayText(ID_TUBE_STATE + i, "");
            SetOverlayText(ID_TUBE_TYPE + i, "");
            SetOverlayText(ID_TUBE_MINUTES + i, "");
            continue;
        }
        const int32_t state = boat.GetTubeState(i);
        SetOverlayText(ID_TUBE_STATE + i, Text(STR_STATE + state));
        // The torpedo kind is added to the first type entry, so kind 3 reads string 9.
        SetOverlayText(ID_TUBE_TYPE + i, Text(STR_TYPE + boat.GetTubeTorpedoKind(i)));
        // Only the remaining states have a running time. A tube that is loaded, empty or has
        // nothing to load shows 0 and its time is not asked for.
        const bool timed = state != CSubControl::TUBE_LOADED && state != CSubControl::TUBE_EMPTY
            && state != CSubControl::TUBE_NOTHING_TO_LOAD;
        // Seconds become whole minutes, rounded and padded to three places: 600 seconds give "
        // 10".
        Format(text, sizeof(text), "%3.0f", timed ? boat.GetTubeLoadTimeLeft(i) / 60.0f : 0.0f);
        SetOverlayText(ID_TUBE_MINUTES + i, text);
    }
}

// Fills the list from the top: stored torpedoes, those on their way to the room, those being
// unloaded from its tubes, then free places. Every row is written on each call, so nothing remains
// from the rebuild before. cumulativeMinutes must hold one entry for each transfer, in the order
// GetTransfers gives them.
void CTorpedoLoad::FillList(IListBox* list, int32_t room, const float* cumulativeMinutes)
{
    CSubControl& boat = *g_pSubControl;
    const bool forward = room == CSubControl::ROOM_FORWARD;
    int32_t row = 0;
    const int32_t rows = list->GetRowCount();
    // Entries past the last row are dropped. The row advances even when the list has fewer than
    // three columns, which the filling loop at the end needs in order to finish.
    auto put = [&](const char* a, const char* b, const char* c) {
        if (row >= rows)
            return;
        // A layout's list of fewer columns shows what fits.
        const char* texts[3] = { a, b, c };
        for (int32_t column = 0; column < 3 && column < list->m_nListColumnCnt; ++column)
            list->SetItemText(texts[column], row, column, -1);
        ++row;
    };
    const CSubControl::SStockList& stock = boat.GetStockList(room);
    // Each torpedo takes a row of its own: entries with counts 2 and 1 fill three rows.
    for (int32_t e = 0; e < stock.nCnt; ++e)
        for (int32_t n = 0; n < stock.aEntries[e].nCount; ++n)
            put(Text(STR_STORED), Text(STR_TYPE + stock.aEntries[e].nKind), "  0");
    CSubControl::STransfer transfers[CSubControl::SUB_MAX_TRANSFERS];
    const int32_t count = boat.GetTransfers(transfers);
    char minutes[16];
    // The index runs over the transfers of both rooms, because the minutes were summed over the
    // whole queue. Counting only this room's transfers would pick the wrong times.
    for (int32_t i = 0; i < count; ++i) {
        if (transfers[i].nRoom != room)
            continue;
        Format(minutes, sizeof(minutes), "%3.0f", cumulativeMinutes[i]);
        put(Text(STR_TRANSFER), Text(STR_TYPE + transfers[i].nKind), minutes);
    }
    for (int32_t t = 0; t < boat.GetTubeCount(); ++t)
        if (IsForwardTube(t) == forward && boat.GetTubeState(t) == CSubControl::TUBE_UNLOADING)
            put(Text(STR_UNLOADING), Text(STR_TYPE + boat.GetTubeTorpedoKind(t)), " ");
    while (row < rows)
        put(Text(STR_FREE), " ", forward ? " " : "  0");
}

void CTorpedoLoad::RebuildLists()
{
    CSubControl& boat = *g_pSubControl;
    // Done once on entering the page. The lists' state is set to -1 here and not on later
    // rebuilds, which would otherwise undo a choice made in between.
    if (c_nPageDrawn != 2) {
        for (int32_t i = 0; i < 6; ++i) {
            ShowOverlay(ID_TUBE_STATE + i, false);
            ShowOverlay(ID_TUBE_TYPE + i, false);
            ShowOverlay(ID_TUBE_MINUTES + i, false);
        }
        m_pLbIntStoresFwd->Show(true);
        m_pLbIntStoresAft->Show(true);
        m_pLbIntStoresFwd->SetStateQuietly(-1);
        m_pLbIntStoresAft->SetStateQuietly(-1);
    }
    // The crew carries one torpedo at a time: each transfer waits for those
    // queued before it, whichever room they go to.
    CSubControl::STransfer transfers[CSubControl::SUB_MAX_TRANSFERS];
    const int32_t count = boat.GetTransfers(transfers);
    float cumulative[CSubControl::SUB_MAX_TRANSFERS];
    float seconds = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        // Transfers with 600, 300 and 900 seconds left show 10, 15 and 30 minutes, even if the
        // second goes to the other room.
        seconds += transfers[i].fTimeLeft;
        cumulative[i] = seconds / 60.0f;
    }
    FillList(m_pLbIntStoresFwd, CSubControl::ROOM_FORWARD, cumulative);
    FillList(m_pLbIntStoresAft, CSubControl::ROOM_AFT, cumulative);
}

// Fills the container rows on page 2 and the racks of both rooms on page 1. Texts are set only for
// rows that are shown; a hidden row may keep its old text.
void CTorpedoLoad::RebuildStores()
{
    CSubControl& boat = *g_pSubControl;
    char text[16];
    if (m_nPage == 2) {
        // Indexed by torpedo type, 1 to 8; entry 0 stays zero.
        int32_t counts[9] = {};
        for (int32_t type = 1; type <= 8; ++type)
            counts[type] = boat.GetExternalCount(type);
        // Keeps which type stands in which row, since the rows list only the types present and a
        // row number is not a type.
        m_nExternalTypes = CollectExternalTypes(counts, m_anExternalTypes);
        const bool external = boat.GetExternalStore() != nullptr;
        const bool surfaced = boat.IsSurfaced();
        const bool forwardFree = boat.GetRoomSpace(CSubControl::ROOM_FORWARD) > 0;
        const bool aftFree = boat.GetRoomSpace(CSubControl::ROOM_AFT) > 0;
        for (int32_t k = 0; k < EXTERNAL_SLOTS; ++k) {
            const bool shown = external && k < m_nExternalTypes;
            if (shown) {
                SetOverlayText(ID_EXT_TYPE + k, Text(STR_TYPE + m_anExternalTypes[k]));
                std::snprintf(text, sizeof(text), "%d", counts[m_anExternalTypes[k]]);
                SetOverlayText(ID_EXT_COUNT + k, text);
            }
            ShowOverlay(ID_EXT_TYPE + k, shown);
            ShowOverlay(ID_EXT_COUNT + k, shown);
            ShowControl(ID_TO_FWD + k, shown);
            ShowControl(ID_TO_AFT + k, shown);
            // A transfer can be ordered only while the boat is surfaced and the room it goes to
            // has space. The two directions are checked separately, so one may be open while the
            // other is closed.
            EnableControl(ID_TO_FWD + k, surfaced && forwardFree);
            EnableControl(ID_TO_AFT + k, surfaced && aftFree);
        }
        // The rest would show the rack overlays and choice buttons again that SwitchPage has
        // hidden for page 2.
        return;
    }
    const bool aft = boat.GetFirstAftTube() != -1;
    for (int32_t room : { CSubControl::ROOM_FORWARD, CSubControl::ROOM_AFT }) {
        const bool forward = room == CSubControl::ROOM_FORWARD;
        const CSubControl::SStockList& stock = boat.GetStockList(room);
        // The layout has four slots forward and two aft; stock entries beyond them are not shown.
        const int32_t slots = forward ? 4 : 2;
        const bool roomShown = forward || aft;
        for (int32_t k = 0; k < slots; ++k) {
            const bool shown = roomShown && k < stock.nCnt;
            const int32_t typeId = (forward ? ID_FWD_TYPE : ID_AFT_TYPE) + k;
            const int32_t countId = (forward ? ID_FWD_COUNT : ID_AFT_COUNT) + k;
            if (shown) {
                SetOverlayText(typeId, Text(STR_TYPE + stock.aEntries[k].nKind));
                std::snprintf(text, sizeof(text), "%d", stock.aEntries[k].nCount);
                SetOverlayText(countId, text);
            }
            ShowOverlay(typeId, shown);
            ShowOverlay(countId, shown);
            ShowControl((forward ? ID_FWD_CHOICE : ID_AFT_CHOICE) + k, shown);
        }
    }
}

// Does nothing until the forward list has been found and while there is no boat control. The
// functions it calls depend on this check.
void CTorpedoLoad::RebuildPage()
{
    if (g_pSubControl == nullptr || m_pLbIntStoresFwd == nullptr)
        return;
    if (m_nPage == 1)
        RebuildTubeRows();
    else
        RebuildLists();
    RebuildStores();
    // Set last, so that the functions above can still compare the page with the one drawn before.
    c_nPageDrawn = m_nPage;
}
