#pragma once

#include <cstdint>

class BEngine;
class PConfig;

// The render devices a program can start on.
enum class ERenderDevice {
    Null, // no pixels: headless runs and tests
    OpenGL, // the window's OpenGL context
};

// The device asked for: the environment variable KV_RENDER ("null" or "gl"),
// else the display device setting ("DDrawDevice" naming "null"), else OpenGL.
ERenderDevice SelectRenderDevice(const char* configuredDevice);

// Starts the render engine into g_pEngine. Width, height and depth of 0 come
// from the configuration. 0 when the engine exists afterwards (also when one
// existed already), 1 without a configuration, 2 on failure. When the OpenGL
// device cannot start, the player is told why (no display, OpenGL below 2.1,
// the display mode refused) and nothing else is started in its place.
int InitD3DEngine(bool use3D, int32_t width, int32_t height, int32_t depth, bool fullScreen);

// Copies the detail switches of the configuration into the engine.
void SetLODSwitches(BEngine* engine, const PConfig& config);
