#pragma once

#include "engine/PLog.h"

// Internal misuse of the world's tables ends the program with the condition
// that failed.
#define WORLD_FATAL_IF(cond)                                                                                 \
    do {                                                                                                     \
        if (cond)                                                                                            \
            FatalError(-1, #cond, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);                                  \
    } while (0)
