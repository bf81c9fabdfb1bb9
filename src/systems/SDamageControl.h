#pragma once

#include "systems/SSystem.h"

#include <vector>

// The unit's repair organisation (system category 9, type 53): the systems
// it looks after, the repair crew it divides among the damaged ones, and the
// periodic repair and fire fighting of every listed system.
class SDamageControl : public SSystem
{
public:
    SDamageControl();
    explicit SDamageControl(SUnit* unit);
    // The copy for a cloned unit starts with an empty list: the clone files
    // its systems again.
    SDamageControl(const SDamageControl& source, SUnit* unit);

    bool Reset() override;
    void Update(float dt) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    // Lists a system once.
    virtual void AddSystem(SSystem* system);
    // Runs once every system of the unit is filed: equal shares for all.
    virtual void InitializeRepairs() { ShareEffort(); }
    void ShareEffort();
    // The crew this system gets: its share of the damaged share of the
    // unit's repair crew, at most what it needs.
    float GetRepairCrew(const SSystem* system) const;
    // The unit's crew divided by 5.
    int GetUnitRepairCrew() const;
    int GetListCount() const { return (int)m_aSystems.size(); }
    float GetDamagedShare() const { return m_fDamagedShare; }

    std::vector<SSystem*> m_aSystems;
    float m_fDamagedShare = 0.0f;
};
