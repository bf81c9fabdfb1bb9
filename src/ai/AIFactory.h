#pragma once

#include "ai/AIFactoryBase.h"

#include <cstdint>

class AICommander;
class AIObject;
class SUnit;
class SUnitGroup;
class UProfile;

// Kinds of group the factory makes commanders for.
enum : int32_t {
    GROUP_KIND_WOLFPACK = 15,
    GROUP_KIND_CONVOY = 17,
    GROUP_KIND_DIVISION = 38,
    GROUP_KIND_SQUADRON = 39,
    GROUP_KIND_TASK_GROUP = 40,
    GROUP_KIND_TASK_FORCE = 41,
    GROUP_KIND_AIR_WING = 49,
    GROUP_KIND_50 = 50,
    GROUP_KIND_EMPLACEMENTS = 51,
};

// The kind of unit a unit AI is made for (its class code): 1 destroyer, 2
// cruiser, 3 battleship, 4 carrier, 5 submarine, 6 landing ship, 7
// merchant, 8 patrol craft, 42 to 48 aircraft, 51 emplacements; 0 none.
int32_t UnitKindFromName(const char* name);
int32_t UnitKindFromType(uint32_t typeCode);
int32_t GroupKindFromName(const char* name);
int32_t GroupKindFromCategory(int32_t category);
// The side code of an "Alignment" and a "Nation" (either may be null).
int32_t SideCodeFromNames(const char* alignment, const char* nation);

// The AI of a unit by its category and type, installed as the unit's AI
// and initialized, its commander given rules of engagement; null (and the
// unit left without AI) when the unit gets none or cannot be crewed.
AIObject* CreateAIForUnit(SUnit* unit, uint32_t flags);
// The same for a unit read back from a saved game: its group's commander,
// read before it, keeps the reference position it was saved with rather
// than taking this unit's.
AIObject* CreateAIForSavedUnit(SUnit* unit);

// The commander for a group of that kind made of units of that kind, set as
// the group's commander under the commander of the group's parent (when a
// group is given); null for the kinds that get none.
AICommander* MakeGroupCommander(int32_t groupKind, int32_t unitKind, SUnitGroup* group);

// Makes the AI objects of a game's world: commanders for sides and groups
// and the AI of each unit. The world owns its factory and deletes it with
// itself.
class AIFactory : public AIFactoryBase
{
public:
    // The commander of a side, with its doctrine and bases read from the
    // side's section; null when they cannot be read. Without a profile it is
    // an empty one for a saved game to fill.
    AIObject* CreateSideCommander(UProfile* profile, const char* section, int32_t alignment) override;
    // The AI of a unit, by its type (CreateAIForUnit); null when the
    // factory makes none.
    virtual AIObject* CreateAIForUnit(SUnit* unit, uint32_t flags);
    // A group commander by the group's world category and the type code of
    // its units, set up for the group when one is given.
    AIObject* CreateGroupCommander(int32_t category, uint32_t typeCode, SUnitGroup* group) override;
    // The AI of a unit of a scenario, with its orders from the unit's
    // section, its part as its group's guide ("Guide") and as the own unit of
    // a base of its side ("AirBase"). False when the unit gets no AI.
    bool CreateUnitAI(
        UProfile* profile, const char* section, SUnit* unit, uint32_t flags, bool extra) override;
    // The commander of a group of a scenario by its "Type" and "UnitType",
    // under the side's commander, with its orders. False without a group, a
    // "Type" or a commander for it.
    bool CreateGroupCommanderFromProfile(
        UProfile* profile, const char* section, SUnitGroup* group, AICommander* sideCommander) override;
};
