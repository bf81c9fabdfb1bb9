#pragma once

#include <cstdint>
#include <vector>

// The display modes the configuration program offers: the desktop's current
// mode and the modes of the first display, as the platform reports them.
namespace port {

struct DesktopMode
{
    int32_t width;
    int32_t height;
    int32_t depth; // bits per pixel; 24-bit desktop formats count as 32
};

// False when no display can be opened; the outputs are then untouched.
// modes is sorted by width, height and depth, without duplicates.
bool QueryDesktopModes(DesktopMode& current, std::vector<DesktopMode>& modes);

// The part of the first display a window may take (the desktop less its
// panels). False when no display can be opened.
bool QueryDesktopArea(int32_t& width, int32_t& height);

} // namespace port
