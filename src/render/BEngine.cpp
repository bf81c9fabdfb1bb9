#include "render/BEngine.h"

BEngine* g_pEngine = nullptr;
