#pragma once

#include <cstdint>

class BImage;
class PPath;

// Writers of the image files the game reads, into a folder under a file
// name (a file of that name is replaced) (the readers are BImage::ReadTGA
// and BImage::ReadBMP). Rows of 32-bit pixels are blue, green, red, alpha in
// memory, as the readers deliver them to the pixel translation.

// A 24-bit bitmap: file header, 40-byte info header, rows bottom-up as blue,
// green, red, each padded with zeros to a multiple of 4 bytes.
bool WriteBMPPixels(
    const PPath& folder, const char* name, int32_t width, int32_t height, const uint8_t* bgra, int32_t pitch);
// An uncompressed true-colour Targa, rows bottom-up: 32 bits with 8 alpha
// bits when alpha is set, else 24 bits.
bool WriteTGAPixels(const PPath& folder, const char* name, int32_t width, int32_t height, const uint8_t* bgra,
    int32_t pitch, bool alpha);

// The pixels of an image in any format, read through GetPixel, as 32-bit
// rows (the image is locked for the call when it is not).
void ReadImageBGRA(BImage* image, uint8_t* out, int32_t pitch);
