#pragma once

#include <cstdint>

class AIObject;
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
    // A group commander remade for a loaded group.
    virtual AIObject* CreateGroupCommander(int32_t category, uint32_t typeCode)
    {
        (void)category;
        (void)typeCode;
        return nullptr;
    }
};
