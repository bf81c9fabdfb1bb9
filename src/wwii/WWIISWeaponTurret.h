#pragma once

// A gun mount of a war-layer unit (system type 31): deck guns, secondary
// guns, anti-aircraft guns and machine guns. The mount's class comes from the
// name of its model node. It lays its guns on its director's solution or on
// a contact of its own, aims star shells beyond and above the target, and an
// anti-aircraft or machine-gun mount under a director fights aircraft by a
// hit model instead of flying every round.

#include "systems/SWeapon2.h"

class SContact;
class SObject;
class WWIISShell;

// Mount classes (the weapon class word).
enum : int32_t {
    GUN_CLASS_NONE = 0,
    GUN_CLASS_MAIN = 1,
    GUN_CLASS_SECONDARY = 2,
    GUN_CLASS_ANTIAIRCRAFT = 3,
};

class WWIISWeaponTurret : public SWeaponTurret
{
public:
    // How far beyond the target a star shell is laid, metres.
    static constexpr float STAR_SHELL_BEYOND = 300.0f;

    WWIISWeaponTurret();
    explicit WWIISWeaponTurret(SUnit* unit);
    // For a clone of the unit: the target contact found again in the new
    // unit's plot.
    WWIISWeaponTurret(const WWIISWeaponTurret& source, SUnit* unit);

    // The class a mount's node name gives: Main 1, Sec 2, Aa or Mg 3, else 0.
    static int32_t ClassOfNode(const char* name);

    bool LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile) override;
    void Update(float dt) override;
    void Repair(float dt) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    // Lays the guns, then the gun weapon's own laying step.
    void UpdateLaying(float dt) override;
    // A salvo is fired at once: a delay is an internal error.
    void FireSalvo(int count, float delay) override;
    bool DropTarget(SContact* contact) override;
    // The director's solution.
    void AimAt(float bearing, float range, float height, float course, float speed) override;

    // Engages a contact of the mount's own (none: no target). False when the
    // mount is not working.
    bool SetTarget(SContact* contact);
    // Whether the target contact is still on the plot; a lost one, or for
    // an anti-aircraft mount a destroyed one, is dropped.
    bool CheckTarget();
    // One step of the hit model against the target; true when it scored.
    bool FireBurst();
    // The muzzle flashes and the shot of the rounds fired since the last.
    void ShowFire();
    // The chance over ten seconds that a burst at a target that far from
    // the mount hits it.
    float HitProbability(SObject* target, SUnit* targetUnit, float range) const;

    SContact* GetTargetContact() const { return m_pTargetContact; }
    SObject* GetTargetBody() const { return m_pTargetBody; }
    // The shell loaded in the selected gun, none when it holds no shell.
    WWIISShell* GetSelectedShell() const;

    SContact* m_pTargetContact = nullptr;
    // A body engaged without a contact (from a saved state).
    SObject* m_pTargetBody = nullptr;
    int32_t m_nLastShellType = 0;
    float m_fBurstAccumulator = 0.0f;
    // When the firing of the player's mount may next be shown.
    double m_dShowFireTime = 0.0;
    // The last-fire time on the world's own clock, so that the rounds of
    // steps of equal length add up to the rate exactly.
    double m_dLastBurstTime = 0.0;

private:
    void InitErrors();
    // The offsets of a star shell loaded in the selected gun (0 without);
    // a change to or from star shells marks the solution changed.
    void StarShellOffsets(float* range, float* height);
    // Lays the guns on a solution; false when the target is out of reach.
    bool LayOn(float bearing, float range, float height, float course, float speed);
    // Spends n rounds from the guns, refilling them from the store.
    void SpendRounds(int n, const WWIISShell* shell);
};
