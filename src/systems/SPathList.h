#pragma once

#include "systems/SIntercept.h"

class SGeoPosition;
class SUnit;

// What a projectile launched from a geographic position on a heading and an
// elevation (up positive) at a speed will pass, ascending by the time from
// launch: the units whose intercept lies within the angular tolerance of the
// heading and the elevation, allowing for the size of their bodies, and on a
// ballistic path the land bases it can reach. The launching unit and the
// ordnance units are left out, and so is whatever the path reaches only
// after the time limit. A ballistic list ends with a time entry (neither
// unit nor object) at the descent to the ground or the sea; a straight path
// has none. The caller owns the list (DeleteHitList).
SHitEntry* ListUnitsOnPath(float tolerance, const SGeoPosition& launch, float heading, float elevation,
    float speed, bool ballistic, SUnit* launcher, float timeLimit);
