#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The null render device: a display without pixels on screen. It reports the
// capabilities of a plain fixed-function device, keeps pixel and vertex memory
// on the CPU, and records every device call so that tests and headless runs
// can see what the engine asked for. Only engine-owned types pass through it.
namespace port {

struct NullRenderCaps
{
    int32_t maxTextureWidth = 2048;
    int32_t maxTextureHeight = 2048;
    int32_t stageCount = 2; // texture stages per pass
    int32_t simultaneousTextures = 2;
    uint32_t textureFormats = 0; // bit (1 << code) per pixel-format code offered as a texture
    int32_t displayFormat = 4; // pixel-format code of the display
    int32_t displayDepth = 32;
    bool zBuffer = true;
    bool zBufferlessHSR = false;
    bool wBuffer = false;
    bool fogVertex = true;
    bool fogTable = true;
    bool fogRange = false;
    bool fogW = false;
    bool edgeAntialias = false;
    bool renderToTexture = true;
    bool cubeMaps = true;
    bool mipFilterLinear = true;
    bool bumpEnvMap = false;
    bool dotProduct3 = false;
    // Vertex buffers that can be lost keep a saved copy (hardware transform
    // and lighting on the real devices).
    bool transformAndLight = false;
};

// What a fixed-function device with 8-bit luminance, 16- and 32-bit colour
// textures offers: formats 1 to 9, no bump formats.
NullRenderCaps NullRenderDefaultCaps();

// One recorded device call: its name and up to four integer and four float
// arguments (unused ones 0).
struct NullRenderCall
{
    std::string op;
    int64_t i[4] = { 0, 0, 0, 0 };
    float f[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
};

class NullRender
{
public:
    explicit NullRender(const NullRenderCaps& caps);

    NullRender(const NullRender&) = delete;
    NullRender& operator=(const NullRender&) = delete;

    const NullRenderCaps& Caps() const { return m_caps; }

    // Scene brackets; false when the call does not fit (a scene inside a
    // scene, an end without a begin), as a device refuses it.
    bool BeginScene();
    bool EndScene();
    bool InScene() const { return m_bInScene; }
    void Present() { ++m_nPresented; }
    int32_t GetPresentCount() const { return m_nPresented; }

    // Device state by number (render states, stage states), as a fixed-function
    // device keeps it.
    void SetState(uint32_t state, uint64_t value);
    uint64_t GetState(uint32_t state) const;

    // Live surfaces and vertex buffers (their memory is the engine's, on the
    // CPU); the counts show what the engine leaks.
    void AddSurface(int32_t delta) { m_nSurfaces += delta; }
    void AddBuffer(int32_t delta) { m_nBuffers += delta; }
    int32_t GetSurfaceCount() const { return m_nSurfaces; }
    int32_t GetBufferCount() const { return m_nBuffers; }

    void Record(const char* op, int64_t a = 0, int64_t b = 0, int64_t c = 0, int64_t d = 0);
    void RecordF(const char* op, float a, float b = 0.0f, float c = 0.0f, float d = 0.0f, int64_t i = 0);
    const std::vector<NullRenderCall>& GetCalls() const { return m_aCalls; }
    int32_t CountCalls(const char* op) const;
    // The last call of that name, or null.
    const NullRenderCall* FindLast(const char* op) const;
    void ClearCalls() { m_aCalls.clear(); }
    // Recording can be switched off for long headless runs.
    void SetRecording(bool on) { m_bRecording = on; }

private:
    NullRenderCaps m_caps;
    bool m_bInScene = false;
    bool m_bRecording = true;
    int32_t m_nPresented = 0;
    int32_t m_nSurfaces = 0;
    int32_t m_nBuffers = 0;
    std::vector<std::pair<uint32_t, uint64_t>> m_aStates;
    std::vector<NullRenderCall> m_aCalls;
};

} // namespace port
