#pragma once

#include "systems/SSystem.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

// Calls fn for every system a unit owns: each chain, then the single damage
// control, plot and bridge.
template <typename F> void ForEachUnitSystem(const SUnit* u, F fn)
{
    SSystem* const chains[]
        = { u->m_pPropulsion, u->m_pFuelStores, u->m_pManeuver, u->m_pRadios, u->m_pSensors, u->m_pAmmoStores,
              u->m_pWeapons, u->m_pCompartments, u->m_pDecks, u->m_pBoilers, u->m_pDirectors };
    for (SSystem* c : chains)
        for (SSystem* s = c; s; s = s->GetNext())
            fn(s);
    SSystem* const singles[] = { u->m_pDamageControl, static_cast<SSystem*>(u->m_pPlot), u->m_pBridge };
    for (SSystem* s : singles)
        if (s)
            fn(s);
}

// Calls fn for every system of one chain, cast to the chain's class.
template <typename T, typename F> void ForEachInChain(SSystem* first, F fn)
{
    for (SSystem* s = first; s; s = s->GetNext())
        fn(static_cast<T*>(s));
}

// A damage figure as whole points for a count, at most hi: nothing for what
// is not a positive number, so that a hit beyond every table (a damaged save
// can carry one) never overflows the conversion.
inline int WholeUpTo(float value, int hi)
{
    if (!(value > 0.0f))
        return 0;
    return value >= (float)hi ? hi : (int)value;
}
