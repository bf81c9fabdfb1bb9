#pragma once

#include <cstdint>

class AIObject;
class SUnit;
class UProfile;

// Makes the AI objects of a world: commanders for sides and groups. The world
// owns its factory and deletes it with itself.
class AIFactory
{
public:
    virtual ~AIFactory() = default;
    // The commander of a side, with its doctrine and bases read from the
    // side's section; null when they cannot be read. Without a profile it is
    // an empty one for a saved game to fill.
    virtual AIObject* CreateSideCommander(UProfile* profile, const char* section, int32_t alignment);
    // The AI of a unit, by its type; null when the factory makes none.
    virtual AIObject* CreateAIForUnit(SUnit* unit, uint32_t flags)
    {
        (void)unit;
        (void)flags;
        return nullptr;
    }
    // A group commander remade for a loaded group.
    virtual AIObject* CreateGroupCommander(int32_t category, uint32_t typeCode)
    {
        (void)category;
        (void)typeCode;
        return nullptr;
    }
};
