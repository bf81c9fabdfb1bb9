#pragma once

#include <cstddef>
#include <cstring>

namespace port {

// Copies text into a buffer of size bytes, cutting it to fit; the result is
// always terminated. Returns out.
inline char* CopyText(char* out, size_t size, const char* text)
{
    if (!out || size == 0)
        return out;
    size_t length = text ? ::strnlen(text, size - 1) : 0;
    if (length)
        std::memmove(out, text, length);
    out[length] = '\0';
    return out;
}

} // namespace port
