#pragma once

#include "ai/AIOrder.h"

#include <cstdint>

class AIAttackPlan;
class PFile;
class UProfile;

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

// Order kinds (names for those without a mission keyword are the kind's
// number).
enum : uint32_t {
    AI_ORDER_WAYPT = 1,
    AI_ORDER_WAYPT2 = 2,
    AI_ORDER_LOOP_PATROL = 3,
    AI_ORDER_FORMATION = 4,
    AI_ORDER_FORM_POS = 5,
    AI_ORDER_SPEED = 6,
    AI_ORDER_COURSE = 7,
    AI_ORDER_COMM = 8,
    AI_ORDER_SENSOR = 9,
    AI_ORDER_ALTITUDE = 10,
    AI_ORDER_DEPTH = 11,
    AI_ORDER_PATROL = 12,
    AI_ORDER_PROFILE = 13,
    AI_ORDER_FORM2_POS = 14,
    AI_ORDER_DETACH = 15,
    AI_ORDER_ATTACH = 16,
    AI_ORDER_WAIT_DETACH = 17,
    AI_ORDER_DOCTRINE_ACTION = 202,
    AI_ORDER_LAND = 215,
    AI_ORDER_RETURN_TO = 223,
    AI_ORDER_KAMIKAZE = 224,
    AI_ORDER_ROUTE_LEG = 229,
    AI_ORDER_STRIKE = 236,
    AI_ORDER_BOMB_HIGH = 239,
    AI_ORDER_BOMB_LOW = 240,
    AI_ORDER_BOMB_DC = 241,
    AI_ORDER_ATTACK = 1003,
    AI_ORDER_1005 = 1005,
    AI_ORDER_1006 = 1006,
    AI_ORDER_1007 = 1007,
    AI_ORDER_1008 = 1008,
    AI_ORDER_ROE = 1500,
    AI_ORDER_UNIT_INFO = 1501,
    AI_ORDER_PICKET_LINE = 1502,
    AI_ORDER_LOITER = 1503,

    ORDER_KIND_FORMATION = AI_ORDER_FORMATION,
    ORDER_KIND_COURSE = AI_ORDER_COURSE,
    ORDER_KIND_DOCTRINE_ACTION = AI_ORDER_DOCTRINE_ACTION,
    ORDER_KIND_ROUTE_LEG = AI_ORDER_ROUTE_LEG,
    ORDER_KIND_STRIKE = AI_ORDER_STRIKE,
    ORDER_KIND_ATTACK = AI_ORDER_ATTACK,
    ORDER_KIND_1007 = AI_ORDER_1007,
};

// Order flags the builders set: 0x200 marks the steering, speed, report and
// intercept orders that doctrine actions make.
enum : uint32_t {
    ORDER_FLAG_DOCTRINE = 0x200,
    ORDER_FLAG_DATABASE = 0x1000000,
};

// Builders of the orders the stream and the commanders make. Running out of
// memory is fatal.
AIOrder* NewWaypointOrder(float longitude, float latitude, float radius);
AIOrder* NewWaypoint2Order(float longitude, float latitude, float radius);
AIOrder* NewFormationOrder(int32_t formation, float spacing, int32_t guide);
AIOrder* NewCourseOrder(float heading);
AIOrder* NewAttackOrder(int32_t targetId, int32_t battery, bool database);
AIOrder* NewSensorOrder(int32_t sensorKind, int32_t mode);
AIOrder* NewTelegraphOrder(int32_t telegraph);
AIOrder* NewAltitudeOrder(float altitude);
AIOrder* NewDepthOrder(float depth);
AIOrder* NewOrder1005(float a, float b);
AIOrder* NewForm2PosOrder(float a, float b);
// The six words go to the extra words 3, 4, 1, 2, 5, 6.
AIOrderUnitInfo* NewUnitInfoOrder(int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5, int32_t w6);
// Carries a plan of one attacker, one target and one assignment, which the
// order owns until a commander takes it over; null for a null plan.
AIOrder* NewStrikeOrder(AIAttackPlan* plan);
AIOrderPicketLine* NewPicketLineOrder();
// Times out c seconds from now while b is above 0.
AIOrder* NewOrder1006(int32_t a, float c, int32_t b);
AIOrder* NewOrder1008(bool flag, float value);

// One mission order from the key "Order<i>.<j>" of a scenario section; null
// when the key is missing, its keyword unknown or a required item absent.
AIOrder* ParseOrder(UProfile* profile, const char* section, int i, int j);

// Turns a kind-202 holder into the order its doctrine action stands for,
// for a group of the given composition; the holder is then done and holds
// nothing. newTree is set when the action asks for a new order tree. Null
// (and the holder as it was) when the action makes no order.
AIOrder* ResolveDoctrineAction(AIOrder* holder, uint32_t composition, bool* newTree);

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
