// The multiplayer message buffer over any payload: the first byte of every
// step picks a field to read; reads never pass the end, a read that would
// consumes nothing and marks the buffer exhausted, and texts never exceed
// the size asked for.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/FieldStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t* script = data;
    const size_t steps = data[0] % 32;
    if (size <= steps + 1)
        return 0;
    FieldStream in(data + steps + 1, size - steps - 1);
    for (size_t i = 1; i <= steps; ++i) {
        const uint32_t before = in.Position();
        bool read = false;
        uint8_t u8;
        uint16_t u16;
        uint32_t u32;
        float f32;
        double f64;
        std::string text;
        switch (script[i] % 6) {
        case 0:
            read = in.ReadU8(&u8);
            break;
        case 1:
            read = in.ReadU16(&u16);
            break;
        case 2:
            read = in.ReadU32(&u32);
            break;
        case 3:
            read = in.ReadF32(&f32);
            break;
        case 4:
            read = in.ReadF64(&f64);
            break;
        default:
            read = in.ReadText(&text, script[i] % 40);
            if (read && text.size() > script[i] % 40u)
                std::abort();
            break;
        }
        if (in.Position() > in.Size() || (!read && in.Position() != before) || (!read && !in.IsExhausted()))
            std::abort();
    }
    return 0;
}
