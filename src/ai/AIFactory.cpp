#include "ai/AIFactory.h"

#include "ai/AISideCommander.h"

AIObject* AIFactory::CreateSideCommander(UProfile* profile, const char* section, int32_t alignment)
{
    AISideCommander* commander = new AISideCommander();
    if (!profile)
        return commander;
    if (!commander->LoadDoctrine(profile, section, alignment, false)) {
        delete commander;
        return nullptr;
    }
    return commander;
}
