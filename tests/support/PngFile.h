/*
 * Builds a whole PNG in memory, then writes it in one go. The pixels become filtered RGB rows,
 * which are wrapped in a zlib stream of stored blocks and framed as chunks. Two checksums are kept
 * apart: Adler-32 covers the unwrapped rows, CRC-32 each chunk.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kvtest {

// Writes 32-bit BGRA rows as an RGB PNG (stored, uncompressed deflate
// blocks), so that what a display test drew can be looked at afterwards.
inline bool WritePng(const std::string& path, int width, int height, const uint8_t* bgra, int pitch)
{
    auto crc = [](const uint8_t* p, size_t n, uint32_t c) {
        c = ~c;
        for (size_t i = 0; i < n; ++i) {
            c ^= p[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int s = 24; s >= 0; s -= 8)
            v.push_back(static_cast<uint8_t>(x >> s));
    };
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        // Every PNG row starts with its filter type; 0 means the bytes are unfiltered.
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            // Rows are stepped by pitch, which may exceed width * 4; alpha is dropped.
            const uint8_t* p = bgra + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4;
            raw.push_back(p[2]);
            raw.push_back(p[1]);
            raw.push_back(p[0]);
        }
    }
    std::vector<uint8_t> z = { 0x78, 0x01 };
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes, so 200 x 110 pixels (66110 bytes with filter
    // bytes) take blocks of 65535 and 575. Empty input still gets one final block, and the break
    // below ends that case.
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        z.push_back(at + n >= raw.size() ? 1 : 0);
        // Length goes low byte first, then its complement: 575 gives 3F 02 C0 FD.
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
        if (n == 0)
            break;
    }
    be32(z, (b << 16) | a);
    std::vector<uint8_t> png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(png, static_cast<uint32_t>(data.size()));
        // The CRC covers the type and data but not the length, hence the separate body.
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        be32(png, crc(body.data(), body.size(), 0));
    };
    std::vector<uint8_t> head;
    be32(head, static_cast<uint32_t>(width));
    be32(head, static_cast<uint32_t>(height));
    // Eight bits per channel, colour type 2 (RGB), then default compression and filtering, no
    // interlace.
    head.insert(head.end(), { 8, 2, 0, 0, 0 });
    chunk("IHDR", head);
    chunk("IDAT", z);
    chunk("IEND", {});
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // False when the file could not be opened, as in a folder that does not exist, or the write
    // failed.
    return static_cast<bool>(out);
}

} // namespace kvtest
