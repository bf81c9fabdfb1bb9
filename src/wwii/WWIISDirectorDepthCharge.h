#pragma once

#include "ai/AIDepthChargeGunner.h"
#include "systems/SDirectorDepthCharge.h"

// The director of a ship's depth-charge racks (4) or throwers (5). Its
// weapons stand in rows from the bow aft, one port and one starboard weapon
// to a row; every salvo of a pattern fires one row, at least 0.3 s and the
// salvo interval after the one before. It also serves the ship's
// depth-charge gunner.
class WWIISDirectorDepthCharge : public SDirectorDepthCharge, public AIDepthChargeDirector
{
public:
    static constexpr int ROWS = 8;
    // The least time between two rows of a pattern.
    static constexpr float ROW_GAP = 0.3f;
    static constexpr float MIN_DEPTH = 16.67f;

    WWIISDirectorDepthCharge();
    WWIISDirectorDepthCharge(uint32_t type, SUnit* unit, int32_t number);
    // The tables name the new unit's weapons of the same system numbers.
    WWIISDirectorDepthCharge(const WWIISDirectorDepthCharge& source, SUnit* unit);

    void Update(float dt) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    // Runs once the ship is set up.
    void Start() override { ArrangeWeapons(); }
    bool CanFire(int count) override;
    // A pattern of that many rows (all ready rows when out of range), the
    // given interval apart.
    void OrderSalvo(int rows, float interval) override;
    void SetAttackSettings(float depth, float throwRange) override;
    int GetReadyRounds() override;

    // The tables and the row count from the weapons' places on the ship.
    void ArrangeWeapons();
    void OrderFire(int rows, float interval) { OrderSalvo(rows, interval); }

    // The gunner's view.
    int32_t CountChargesReady() override { return GetReadyRounds(); }
    bool CanDrop(int32_t count) override { return CanFire(count); }
    void SetDepthSetting(float depth, float throwRange) override { SetAttackSettings(depth, throwRange); }
    void DropCharges(int32_t count, float interval) override { OrderFire(count, interval); }

    SWeapon* GetPort(int row) const { return row >= 0 && row < ROWS ? m_apPort[row] : nullptr; }
    SWeapon* GetStarboard(int row) const { return row >= 0 && row < ROWS ? m_apStarboard[row] : nullptr; }
    int32_t GetRowCount() const { return m_nRowCount; }
    int32_t GetRowCursor() const { return m_nRowCursor; }
    float GetDepth() const { return m_fDepth; }
    float GetThrowRange() const { return m_fThrowRange; }

private:
    static void Insert(SWeapon* table[ROWS], SWeapon* weapon);
    // Charges a weapon has ready: its loaded rounds when it can fire.
    static int ReadyRounds(SWeapon* weapon);
    // Fires one row from the cursor on; false when no row could fire.
    bool FireNextRow();

    SWeapon* m_apPort[ROWS] = {};
    SWeapon* m_apStarboard[ROWS] = {};
    int32_t m_nRowCount = 0;
    int32_t m_nRowCursor = 0;
    float m_fThrowRange = 50.0f;
    float m_fDepth = 50.0f;
};
