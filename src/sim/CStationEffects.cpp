#include "sim/CStation.h"

// The boat control hears every world event first; the effects and sounds of
// shots, hits and explosions are added here with the station effects.
void CStation::OnSimEvent(const SWorldEvent* event)
{
    BoatSeesWorldEvent(event);
}
