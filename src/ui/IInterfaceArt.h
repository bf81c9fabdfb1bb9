#pragma once

#include <cstdint>

class BImage;
class PPath;

// Where the interface pictures of the display in use are. The art kit
// (tools/artgen) draws every picture at two sizes: <home>/Art/Interface for
// the 1024 x 768 screens and <home>/Art/Interface/800 for the 800 x 600 ones.
// The layouts name their folder themselves ([DIALOG] ImageFolder); code that
// loads a picture by name goes through here, so it gets the size that fits.

// <home>/Art/Interface/800 on an 800-pixel-wide display when that folder
// exists, else <home>/Art/Interface.
PPath GetInterfaceArtFolder();

// The picture of that name from the display's folder first and then from
// <home>/Art/Interface (render engine use and format as for BEngine::LoadImage);
// null without a render engine or when neither folder has it.
BImage* LoadInterfaceImage(const char* name, int32_t use, int32_t format);
