#pragma once

#include <cstdint>

class AIObject;
class AICommander;
class SUnit;
class SUnitGroup;
class UProfile;

// The AI factory of a world without a game: it makes nothing, so that such
// a world runs without AI. The game's world holds an AIFactory instead.
class AIFactoryBase
{
public:
    virtual ~AIFactoryBase() = default;
    // The AI of a unit of a scenario; false when the unit gets none.
    virtual bool CreateUnitAI(
        UProfile* profile, const char* section, SUnit* unit, uint32_t flags, bool extra);
    // A group commander by the group's world category and the type code of
    // its units (for a loaded group, without the group); null for none.
    virtual AIObject* CreateGroupCommander(int32_t category, uint32_t typeCode, SUnitGroup* group);
    // The commander of a group of a scenario; false when it gets none.
    virtual bool CreateGroupCommanderFromProfile(
        UProfile* profile, const char* section, SUnitGroup* group, AICommander* sideCommander);
    // The commander of a side; null for none.
    virtual AIObject* CreateSideCommander(UProfile* profile, const char* section, int32_t alignment);
};
