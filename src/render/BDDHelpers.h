#pragma once

#include <cstdint>

#include "engine/URect.h"

// The clip rectangle of 2D image blits to the back buffer: left and top
// inclusive, right and bottom exclusive. The engine sets it with every
// viewport and at the start of a frame; it starts as (0, 0, 640, 480).
void SetBlitClip(int32_t left, int32_t top, int32_t right, int32_t bottom);
void SetBlitClip(const URect& rect);
void GetBlitClip(URect* out);

// Clips a blit in place: what the destination loses on a side the source
// loses too. True when the source keeps a positive width and height.
bool ClipBlit(URect& source, URect& dest);

// The text of a device result code, a constant string that lives for the
// whole run (no caller buffer to overrun); any code outside the table gives
// "UNKNOWN DIRECT DRAW ERROR".
const char* DDErrorText(uint32_t result);
