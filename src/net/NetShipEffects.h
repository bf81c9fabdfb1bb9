#pragma once

#include "scene/RShipObject.h"

#include <cstdint>

class SObject;

// The ship model's effects that travel between the machines: the fires of
// its three sections and its smoke screen. Units without a ship model have
// neither.
RShipObject* NetShipModel(SObject* body);
void NetReadFires(const RShipObject* ship, uint8_t out[SHIP_SECTIONS]);
