#pragma once

#include "systems/SSystem.h"

#include <vector>

// The damage-control party (system category 9): the systems it may repair.
class SDamageControl : public SSystem
{
public:
    SDamageControl() { m_uCategory = SYSTEM_CAT_DAMAGECTRL; }
    explicit SDamageControl(SUnit* unit)
        : SSystem(SYSTEM_CAT_DAMAGECTRL, 0, unit)
    {
    }
    SDamageControl(const SDamageControl& source, SUnit* unit)
        : SSystem(source, unit)
    {
    }

    virtual void AddSystem(SSystem* system) { m_aSystems.push_back(system); }
    // Runs once every system of the unit is filed.
    virtual void InitializeRepairs() { }

    std::vector<SSystem*> m_aSystems;
};
