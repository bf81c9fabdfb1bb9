#pragma once

// The war layer's bomb bay: a salvo releases the stations' bombs one after
// the other at the bay's firing interval until none is left, each station
// re-armed from its loading slot as soon as its bomb is gone.

#include "systems/SWeaponBomb.h"

class WWIISWeaponBomb : public SWeaponBomb
{
public:
    // The bay's aim errors start at 0; its definition may give them.
    WWIISWeaponBomb();
    explicit WWIISWeaponBomb(SUnit* unit);
    WWIISWeaponBomb(const WWIISWeaponBomb& source, SUnit* unit);

    // The weapon's block, then a size word.
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    void UpdateFiring(float dt) override;
    // The bay sits at the centre of its first train arc and of its
    // elevation arc.
    void UpdateMount() override;
    // A fire order becomes a salvo in progress.
    void FireSalvo(int count, float interval) override;
    // Every bomb the bay holds: see CountRounds.
    int CountLoadedRounds(uint32_t type) override;
    // The store is counted with the stations.
    int CountStoredRounds(uint32_t type) override;

    // Bombs on the stations, waiting in their loading slots, and in the
    // store cells they draw from (each cell once, however many stations
    // share it).
    int CountRounds() const;

private:
    // Seconds between two releases: the firing rate's interval, else the
    // salvo's.
    float ReleaseInterval() const;
    // A station whose bomb has gone takes the one waiting in its slot.
    void Rearm(int station);
};
