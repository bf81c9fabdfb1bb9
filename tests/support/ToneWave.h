/*
 * Builds the samples first, because both chunk lengths written ahead of them depend on their size.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

// The bytes of a 16-bit mono PCM WAVE file holding a sine tone.
inline std::string ToneWave(uint32_t rate, uint32_t samples, double hertz, double amplitude)
{
    // Least significant byte first, as RIFF requires, whatever the host's order.
    auto u32 = [](uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i)
            s += char((v >> (8 * i)) & 0xFF);
        return s;
    };
    auto u16 = [](uint16_t v) { return std::string { char(v & 0xFF), char(v >> 8) }; };
    std::string data;
    for (uint32_t i = 0; i < samples; ++i) {
        int16_t v = int16_t(amplitude * std::sin(2.0 * 3.14159265 * hertz * i / rate));
        data += u16(uint16_t(v));
    }
    std::string body = "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) + u16(16)
        + "data" + u32(uint32_t(data.size())) + data;
    // The length leaves out these first 8 bytes: 100 samples give 200 data bytes and a body of
    // 236.
    return "RIFF" + u32(uint32_t(body.size())) + body;
}
