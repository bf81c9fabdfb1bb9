#pragma once

#include "ai/AIOrder.h"

#include <cstdint>

class PFile;

// What a group commander knew of a target when an order was made: held by
// the orders that act on a contact (owned through value 1).
struct AIContactSnapshot
{
    int32_t bValid;
    int32_t nTargetId;
    intptr_t pLink; // never stored
    int32_t nKind;
    float aMotion[6];
};

// A doctrine action waiting to be turned into an order (kind 202).
struct AIDoctrineActionRecord
{
    AIContactSnapshot target;
    int32_t nActionKind;
    uint32_t uActors;
    int32_t nParam1;
    int32_t nParam2;
    int32_t nDuration;
};

enum : uint32_t {
    ORDER_KIND_FORMATION = 4,
    ORDER_KIND_COURSE = 7,
    ORDER_KIND_DOCTRINE_ACTION = 202,
    ORDER_KIND_ROUTE_LEG = 229,
    ORDER_KIND_STRIKE = 236,
    ORDER_KIND_ATTACK = 1003,
    ORDER_KIND_1007 = 1007,
    ORDER_FLAG_DATABASE = 0x1000000,
};

// Builders of the orders the stream and the commanders make.
AIOrder* NewWaypointOrder(float longitude, float latitude, float radius);
AIOrder* NewWaypoint2Order(float longitude, float latitude, float radius);
AIOrder* NewFormationOrder(int32_t formation, float spacing, int32_t guide);
AIOrder* NewCourseOrder(float heading);
AIOrder* NewAttackOrder(int32_t targetId, int32_t battery, bool database);

// One order in the object state stream: the kind word, the kind's words and
// the tail (flags, time limit, start time). Orders of a kind the stream does
// not know are written as their kind word alone and read back as no order.
int SaveOrder(PFile* file, const AIOrder* order);
// A new order read from the stream, or null (bytes gets what was read).
// A damaged block (counts past the bytes left, nesting past what any writer
// makes) is refused through the stream's reading scope.
AIOrder* LoadOrder(PFile* file, int* bytes);
// A copy without links; null for null and for strike orders, which belong to
// their commander's attack plan and are not copied.
AIOrder* CopyOrder(const AIOrder* order);
