#pragma once

// The gun director of a war-layer unit. Directors 1 (main armament) and 2
// (secondary) track one target, lay every mount on their solution and fire
// the mounts in salvoes; director 3 (anti-aircraft guns and machine guns)
// keeps a list of targets and shares them out among its mounts, which then
// engage on their own.

#include "systems/SDirectorTurret.h"

class WWIISDirectorTurret : public SDirectorTurret
{
public:
    // The director that shares targets instead of tracking one.
    static constexpr int32_t SHARING_DIRECTOR = 3;
    // The least time between two salvoes, seconds.
    static constexpr float SALVO_GAP = 0.3f;

    WWIISDirectorTurret() = default;
    WWIISDirectorTurret(uint32_t type, SUnit* unit, int32_t number)
        : SDirectorTurret(type, unit, number)
    {
    }
    WWIISDirectorTurret(const WWIISDirectorTurret& source, SUnit* unit)
        : SDirectorTurret(source, unit)
    {
    }

    void Update(float dt) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    void TrackTarget(float dt) override;
    // Director 3 takes the contact into its list and answers false.
    bool SetTarget(SContact* contact) override;
    // Director 3: none stands for the first contact of its list; true when
    // the contact was on it.
    bool DropTarget(SContact* contact) override;
    void AssignTargets() override;

private:
    bool IsWorkingDirector() const
    {
        return (m_uFlags & (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON))
            == (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON);
    }
};
