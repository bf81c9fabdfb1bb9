#pragma once

#include <cstdint>

class IDialog;
class RScene;
class SUnit;

// The player's boat control as far as the application and the headless
// runner need it before the boat's own control lands: what the boat carries
// (tubes, deck gun, machine guns, sonar, radar), whether it is surfaced, the
// time compression and the pause dialog every mission starts with, the
// suspended state after leaving the boat and the selected unit. The boat's
// orders, reports, damage and tubes come with the real control, which
// replaces this one whole.
class CSubControl
{
public:
    CSubControl(SUnit* unit, RScene* scene);
    ~CSubControl();

    CSubControl(const CSubControl&) = delete;
    CSubControl& operator=(const CSubControl&) = delete;

    // The per-frame upkeep (the station calls it).
    void Update();
    // A saved game was loaded: the counts are taken again.
    void OnGameLoaded();

    bool IsSurfaced() const;
    // The negated height of the boat's body.
    float GetDepth() const;
    // Damage level 0..3 of a sub-system of the boat (17 the periscope).
    int32_t GetSystemDamage(int32_t subSystem) const;

    bool IsSuspended() const { return m_bSuspended; }
    void Suspend(bool suspended) { m_bSuspended = suspended; }

    // Sets the world's time compression; the second value is the requester.
    void SetTimeCompression(int32_t level, int32_t source);
    int32_t GetTimeCompression() const;
    // The pause dialog ("Pause.DSF"): every mission starts behind it.
    void ShowPauseDialog(bool show);
    bool IsPauseDialogShown() const { return m_pPauseDlg != nullptr; }
    // The player pressed on from the pause dialog: the dialog closes and
    // the clock runs at its normal rate.
    void ResumeFromPause();

    int32_t GetSelectedUnitId() const { return m_nSelectedUnitId; }
    void SelectUnit(int32_t id) { m_nSelectedUnitId = id; }
    void ClearSelectedUnit() { m_nSelectedUnitId = -1; }

    SUnit* m_pUnit;
    RScene* m_pScene;
    int32_t m_nTubeCnt = 0;
    bool m_bHasDeckGun = false;
    int32_t m_nMGCnt = 0;
    bool m_bHasSonar = false;
    bool m_bHasRadar = false;
    // Deeper than this the deck is under water (metres).
    float m_fAwashDepth = 4.0f;
    float m_fPeriHeight = 1.0f;
    float m_fPeriMax = 1.0f;
    // The developer switch, Sim.ini [VANTRELL] Cheat.
    bool m_bCheat = false;

private:
    void CountEquipment();

    bool m_bSuspended = false;
    int32_t m_nSelectedUnitId = -1;
    IDialog* m_pPauseDlg = nullptr;
};

extern CSubControl* g_pSubControl;
