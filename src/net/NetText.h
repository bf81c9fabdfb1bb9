#pragma once

// Conversions between the game's 8-bit texts and 16-bit ones. The 8-bit side
// is Latin-1; a 16-bit character beyond it becomes '?'. count is the size of
// the destination in characters (-1: the source's length plus one); at most
// count - 1 characters are converted and the last one is always the zero.
void AnsiToWide(char16_t* destination, const char* source, int count);
void WideToAnsi(char* destination, const char16_t* source, int count);
