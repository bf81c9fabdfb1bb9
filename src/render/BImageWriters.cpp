/*
 * Turns rows of 32-bit blue, green, red, alpha pixels into bitmap and Targa files, and reads such
 * rows out of an image. Both writers check their arguments, replace the target file, write a
 * header built in a zeroed byte array, then send the rows from last to first through one reused
 * row buffer, stopping at the first short write. ReadImageBGRA fills a buffer in the layout the
 * writers take, so its output can be handed to either of them with the same pitch.
 */
#include "render/BImageWriters.h"

#include <vector>

#include "engine/PFile.h"
#include "engine/PPath.h"
#include "engine/UByteOrder.h"
#include "engine/UColor.h"
#include "render/BImage.h"

namespace {

// Replaces the file: deleted when it exists, made anew and opened.
bool OpenForWriting(PFile& file)
{
    if (file.Exists() && !file.Delete())
        return false;
    return file.Create() && file.Open(FILE_PERM_WRITE);
}

bool Valid(int32_t width, int32_t height, const uint8_t* bgra, int32_t pitch)
{
    // 0xFFFF is the largest side the 16-bit size fields of a Targa header can hold. The pitch has
    // to cover width * 4 bytes, which also refuses a negative pitch.
    return bgra && width > 0 && height > 0 && width <= 0xFFFF && height <= 0xFFFF && pitch >= width * 4;
}

} // namespace

bool WriteBMPPixels(
    const PPath& folder, const char* name, int32_t width, int32_t height, const uint8_t* bgra, int32_t pitch)
{
    if (!name || !Valid(width, height, bgra, pitch))
        return false;
    PFile file(folder, name);
    if (!OpenForWriting(file))
        return false;
    // Rounds the three bytes per pixel up to a multiple of 4: width 5 gives 15 + 3 = 18, masked to
    // 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    uint8_t head[54] = { 0 };
    head[0] = 'B';
    head[1] = 'M';
    StoreLE32(head + 2, 54 + rowBytes * static_cast<uint32_t>(height));
    // 54 is the 14-byte file header plus the 40-byte info header; at 24 bits no palette lies
    // between them and the rows.
    StoreLE32(head + 10, 54);
    StoreLE32(head + 14, 40);
    StoreLE32(head + 18, static_cast<uint32_t>(width));
    // A positive height marks the rows as bottom-up, so the loop below must start at the last row.
    StoreLE32(head + 22, static_cast<uint32_t>(height));
    StoreLE16(head + 26, 1);
    StoreLE16(head + 28, 24);
    bool ok = file.Write(head, sizeof head) == sizeof head;
    // The loop fills width * 3 bytes and leaves the rest alone, so the padding stays zero in every
    // row.
    std::vector<uint8_t> row(rowBytes, 0);
    for (int32_t y = height - 1; y >= 0 && ok; --y) {
        const uint8_t* s = bgra + static_cast<size_t>(y) * pitch;
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                row[static_cast<size_t>(x) * 3 + c] = s[x * 4 + c];
        ok = file.Write(row.data(), rowBytes) == rowBytes;
    }
    file.Close();
    return ok;
}

bool WriteTGAPixels(const PPath& folder, const char* name, int32_t width, int32_t height, const uint8_t* bgra,
    int32_t pitch, bool alpha)
{
    if (!name || !Valid(width, height, bgra, pitch))
        return false;
    PFile file(folder, name);
    if (!OpenForWriting(file))
        return false;
    uint8_t head[18] = { 0 };
    head[2] = 2; // uncompressed true colour
    StoreLE16(head + 12, static_cast<uint16_t>(width));
    StoreLE16(head + 14, static_cast<uint16_t>(height));
    head[16] = alpha ? 32 : 24;
    head[17] = alpha ? 8 : 0; // alpha bits; rows bottom-up
    bool ok = file.Write(head, sizeof head) == sizeof head;
    const int bytes = alpha ? 4 : 3;
    std::vector<uint8_t> row(static_cast<size_t>(width) * bytes);
    // The last row goes first to match the clear 0x20 bit of the descriptor, which ReadTGA takes
    // as bottom-up.
    for (int32_t y = height - 1; y >= 0 && ok; --y) {
        const uint8_t* s = bgra + static_cast<size_t>(y) * pitch;
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < bytes; ++c)
                row[static_cast<size_t>(x) * bytes + c] = s[x * 4 + c];
        ok = file.Write(row.data(), static_cast<uint32_t>(row.size())) == row.size();
    }
    file.Close();
    return ok;
}

void ReadImageBGRA(BImage* image, uint8_t* out, int32_t pitch)
{
    // An image the caller had locked stays locked on return. When the lock fails, out is left
    // untouched.
    const bool wasLocked = image->IsLocked();
    if (!wasLocked && !image->Lock())
        return;
    for (int32_t y = 0; y < image->m_nHeight; ++y)
        for (int32_t x = 0; x < image->m_nWidth; ++x) {
            UColor c;
            image->GetPixel(x, y, &c);
            uint8_t* d = out + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4;
            d[0] = static_cast<uint8_t>(c.GetBlue());
            d[1] = static_cast<uint8_t>(c.GetGreen());
            d[2] = static_cast<uint8_t>(c.GetRed());
            d[3] = static_cast<uint8_t>(c.GetAlpha());
        }
    if (!wasLocked)
        image->Unlock();
}
