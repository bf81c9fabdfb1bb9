#pragma once

// Registers what the stations bring with the sim: the station modules by
// module id, the sliding panels by kind, and the custom controls of the
// layouts by Class. The sim calls it once as it starts; a later call
// registers the same again.
void RegisterStations();
