/*
 * Converts zero-terminated texts between 8-bit and 16-bit characters, one for one, cutting them to
 * the destination's size.
 */
#include "net/NetText.h"

#include <cstring>

namespace {

int WideLength(const char16_t* text)
{
    int n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

} // namespace

void AnsiToWide(char16_t* destination, const char* source, int count)
{
    if (destination == nullptr || source == nullptr || count == 0)
        return;
    if (count < 0)
        count = static_cast<int>(std::strlen(source)) + 1;
    int i = 0;
    // Through unsigned char, byte 0xE9 becomes 0x00E9; a signed char would give 0xFFE9.
    for (; i < count - 1 && source[i] != '\0'; ++i)
        destination[i] = static_cast<char16_t>(static_cast<unsigned char>(source[i]));
    // With "ab" and count 5, slots 2 and 4 become zero and slot 3 is left alone.
    destination[i] = 0;
    destination[count - 1] = 0;
}

void WideToAnsi(char* destination, const char16_t* source, int count)
{
    if (destination == nullptr || source == nullptr || count == 0)
        return;
    if (count < 0)
        count = WideLength(source) + 1;
    int i = 0;
    for (; i < count - 1 && source[i] != 0; ++i)
        destination[i] = source[i] < 0x100 ? static_cast<char>(source[i]) : '?';
    destination[i] = '\0';
    destination[count - 1] = '\0';
}
