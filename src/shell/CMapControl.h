#pragma once

#include <cstdint>
#include <vector>

#include "charts/CChartView.h"

class IHandler;
class UProfile;
namespace kvshell {
class CKV2MapIcon;
}

// The front end's chart: the naval bases of the chart's date, the units a
// career has sunk, the units of a scenario and numbered markers, each as a
// map icon, with the naval grid square under the pointer.
class CMapControl : public CChartView
{
public:
    static constexpr int32_t CHAIN_CNT = 4;
    static constexpr int32_t KEY_PAGE_UP = 201;
    static constexpr int32_t KEY_PAGE_DOWN = 209;
    static constexpr int32_t KEY_TAB = 15;
    static constexpr int32_t MSG_ICON_PRESSED = 3004;

    CMapControl(UProfile& profile, const char* section, const UPoint& origin, int32_t id);
    ~CMapControl() override;

    void SetDisplayMode(int32_t mode);
    int32_t GetDisplayMode() const { return m_nDisplayMode; }
    void ZoomIn();
    void ZoomOut();

    void AddIcon(kvshell::CKV2MapIcon* icon);
    kvshell::CKV2MapIcon* FindIcon(kvshell::CKV2MapIcon* icon) const;
    kvshell::CKV2MapIcon* AddUnitIcon(
        const char* name, uint32_t typeCode, int32_t side, float lon, float lat);
    kvshell::CKV2MapIcon* AddNumberedMarker(float lon, float lat);
    // The units the career sank, from the campaign's history (numbered by
    // their patrol); nothing without a campaign.
    void AddHistoryIcons();
    void ClearBases();
    void ClearUnitIcons();
    void ClearMarkers();
    // The bases of Common/Bases.ini for the environment's date.
    void LoadBases();

    // One base of a bases file.
    struct SBaseMark
    {
        char name[128];
        float lon;
        float lat;
        int32_t side;
        bool nameLeft;
    };
    // The sections BASE1, BASE2, ... of a (preprocessed) bases file up to the
    // first without a Name.
    static void ReadBaseMarks(UProfile& profile, std::vector<SBaseMark>& out);

    kvshell::CKV2MapIcon* GetChain(int32_t kind) const;
    int32_t CountIcons(int32_t kind) const;
    int32_t GetMarkerCount() const { return m_nMarkerCnt; }
    // The text overlay the grid square under the pointer is written into.
    void SetGridLabel(int32_t overlayId) { m_nGridLabel = overlayId; }

    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoUpdate() override;
    void DoDrawPrim(int32_t pass) override;
    void Refresh() override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void OnMeasure(bool active, const UPoint& point, float range, float bearing) override;

private:
    void ClearChain(int32_t kind);
    kvshell::CKV2MapIcon*& Chain(int32_t kind);

    int32_t m_nDisplayMode = 2;
    bool m_bModeOne = false;
    int32_t m_nMarkerCnt = 0;
    kvshell::CKV2MapIcon* m_apChains[CHAIN_CNT] = {};
    int32_t m_nGridLabel = 0;
};
