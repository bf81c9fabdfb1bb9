#pragma once

#include <cstdint>

#include "render/BImage.h"
#include "sim/station/CStation.h"

class IControl;
class IListBox;
class IRotImage;

// The torpedo room: for each tube its state, the torpedo in it and the
// minutes left for loading; loading and unloading the current tube, the
// type to load next from the room's racks, the torpedo's depth, speed and
// pattern settings, and the transfer of torpedoes from the deck containers
// into the boat. Page 1 holds the tubes, page 2 the stores. Everything it
// shows and orders is the boat control's.
//
// Split by concern: CTorpedoLoad.cpp (creation, the controls, messages),
// CTorpedoLoadPages.cpp (the two pages and their rebuilding).
class CTorpedoLoad : public CStation
{
public:
    struct View
    {
        float fYaw = -1.5707964f;
        float fHeight = 15.0f;
        float fDistance = 120.0f;
    };

    CTorpedoLoad(const View& view, RScene* scene, RViewport* viewport, RCamera* camera);
    ~CTorpedoLoad() override;

    bool DoCreateInterface() override;
    void DoUpdate() override;
    void DoControlActuate(int32_t controlId) override;
    void DoControlState(int32_t controlId, int32_t state) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void DoReadScript(UNumberedProfile& profile) override;

    static const View& GetSavedView() { return c_View; }
    // The view and the page last drawn back to program start.
    static void ResetStatics();

    // The layout's [STRINGS] by index.
    enum : int32_t {
        STR_STATE = 0, // + tube state 0..5
        STR_TYPE = 6, // + torpedo type 1..8
        STR_STORED = 15,
        STR_FREE = 16,
        STR_TRANSFER = 17,
        STR_UNLOADING = 19,
    };
    enum : int32_t {
        ID_DIAL_SPEED = 1,
        ID_DEPTH = 2,
        ID_SPEED3 = 3,
        ID_SPEED2 = 4,
        ID_AUTO_SETTINGS = 8,
        ID_LOAD = 9,
        ID_UNLOAD = 10,
        ID_TUBE_BUTTON = 11, // .. 16
        ID_FWD_CHOICE = 20, // .. 23
        ID_AFT_CHOICE = 24, // .. 25
        ID_PORT_STBD = 30,
        ID_PATTERN_LEN_SELECT = 31,
        ID_RUN_RANGE = 32,
        ID_PATTERN_LEN = 33,
        ID_PATTERN_PANEL = 34,
        ID_PAGE1 = 40,
        ID_PAGE2 = 41,
        ID_TUBE_STATE = 60,
        ID_TUBE_TYPE = 70,
        ID_TUBE_MINUTES = 80,
        ID_FWD_TYPE = 90,
        ID_AFT_TYPE = 94,
        ID_FWD_COUNT = 120,
        ID_AFT_COUNT = 124,
        ID_EXTERNAL_PANEL = 129,
        ID_TO_FWD = 140,
        ID_TO_AFT = 144,
        ID_EXT_TYPE = 150,
        ID_EXT_COUNT = 154,
        ID_CANCEL = 160,
        ID_LIST_FWD = 170,
        ID_LIST_AFT = 171,
    };
    static constexpr int32_t EXTERNAL_SLOTS = 4;

    // Rules of the controls, one each.
    // The depth dial never rests between -172 and 0 degrees (exclusive).
    static int32_t HoldDepthDial(int32_t state);
    static float DepthDialToMetres(int32_t state);
    // The run-range dial's state for a range, and the range it asks for.
    static int32_t RunRangeToDial(float metres);
    static float DialToRunRange(int32_t state);
    // The external torpedo types in display order; more than the slots
    // show the first ones and leave a line in the log.
    static int32_t CollectExternalTypes(const int32_t counts[9], int32_t types[EXTERNAL_SLOTS]);

    IRotImage* m_pDialSpeed = nullptr;
    IControl* m_pDepthSelect = nullptr;
    IControl* m_pSpeed = nullptr;
    IControl* m_pPortStbd = nullptr;
    IControl* m_pPatternLenSelect = nullptr;
    IControl* m_pRunRange = nullptr;
    IRotImage* m_pPatternLen = nullptr;
    IListBox* m_pLbIntStoresFwd = nullptr;
    IListBox* m_pLbIntStoresAft = nullptr;

    int32_t m_nTubeShown = -1;
    int32_t m_nTypeShown = 0;
    int32_t m_nPage = 1;
    int32_t m_nTubeOffset = 0;
    int32_t m_nReloadOffset = 0;
    int32_t m_nExternalOffset = 0;
    int32_t m_anExternalTypes[EXTERNAL_SLOTS] = {};
    int32_t m_nExternalTypes = 0;
    int32_t m_nSelectedTransfer = -1;
    TPtr<BImage> m_spImage;

    // The text of a [STRINGS] entry; an empty text for an index beyond
    // the list.
    const char* Text(int32_t index) const;
    void ShowTube(int32_t tube, bool forced);
    void SwitchPage(int32_t page);
    void RebuildPage();

private:
    void FindMembers();
    void ApplyAutoSettings(int32_t state);
    void EnableSettings(bool enabled);
    // The settings of a tube that cannot be set (empty or unloading).
    void LockSettings();
    void ShowSpeedSelector(int32_t kind, int32_t index);
    void ShowTubeSettings(int32_t tube);
    bool IsForwardTube(int32_t tube) const;
    void OnDepth();
    void OnSpeed(int32_t controlId);
    void OnRunRange();
    void OnCancel();
    void OnListRow(int32_t list, int32_t row);
    void RebuildTubeRows();
    void RebuildLists();
    void FillList(IListBox* list, int32_t room, const float* cumulativeMinutes);
    void RebuildStores();
    void MoveRows(int32_t dy, bool withDecorations);

    static View c_View;
    static int32_t c_nPageDrawn;
};

CSimModule* CreateTorpedoLoadStation(
    int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);
