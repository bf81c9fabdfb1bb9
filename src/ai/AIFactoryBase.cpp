/*
 * A do-nothing factory: unit and group profile requests answer false, commander requests answer
 * null, and the arguments are ignored, so nothing is allocated.
 */
#include "ai/AIFactoryBase.h"

bool AIFactoryBase::CreateUnitAI(UProfile*, const char*, SUnit*, uint32_t, bool)
{
    return false;
}

AIObject* AIFactoryBase::CreateGroupCommander(int32_t, uint32_t, SUnitGroup*)
{
    return nullptr;
}

bool AIFactoryBase::CreateGroupCommanderFromProfile(UProfile*, const char*, SUnitGroup*, AICommander*)
{
    return false;
}

AIObject* AIFactoryBase::CreateSideCommander(UProfile*, const char*, int32_t)
{
    return nullptr;
}
