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
    // The commander of a side; null when the scenario gives it none.
    virtual AIObject* CreateSideCommander(UProfile* profile, const char* section, int32_t alignment)
    {
        (void)profile;
        (void)section;
        (void)alignment;
        return nullptr;
    }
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
