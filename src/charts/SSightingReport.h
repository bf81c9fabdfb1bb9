#pragma once

#include <cstdint>

class SUnitGroup;

// What the boat keeps of a sighting report: where, when, of which group and
// of what kind.
struct SSightingReport
{
    double longitude = 0.0;
    double latitude = 0.0;
    float time = 0.0f;
    int32_t kind = 0;
    SUnitGroup* group = nullptr;
    // The reported group's id, which the boat files the report under.
    int32_t id = 0;
};
