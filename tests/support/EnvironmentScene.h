#pragma once

// A 3D view over the open sea for tests and benchmarks: the folder of images,
// material files and the ocean grid the environment reads, the simulated sky
// (sun, moon, clock) and a scene with its camera and the environment manager.
// Further objects (ships, wakes, effects) go into Scene() before the frames.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/PPath.h"
#include "render/BEngine.h"
#include "render/BImageWriters.h"
#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RIndexMesh.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RModelFile.h"
#include "scene/RNode.h"
#include "scene/RScene.h"
#include "scene/RViewport.h"
#include "support/RenderTestSupport.h"
#include "world/SEnviroMgr.h"

namespace kvtest {

// The positions of the ocean grid's lines along one axis: 16 m apart over the
// near square, then wider and wider out to about 20 km.
inline std::vector<float> OceanGridLines()
{
    std::vector<float> out;
    for (float x = -400.0f; x <= 400.0f; x += 16.0f)
        out.push_back(x);
    float step = 16.0f, edge = 400.0f;
    std::vector<float> outer;
    while (edge < 20000.0f) {
        step *= 1.25f;
        edge += step;
        outer.push_back(edge);
    }
    for (float e : outer) {
        out.push_back(e);
        out.push_back(-e);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The ocean grid model "OCEANGRID_TRI": a root with the grid in node "g1".
inline bool WriteOceanGrid(const PPath& folder)
{
    const std::vector<float> lines = OceanGridLines();
    const int32_t n = static_cast<int32_t>(lines.size());
    const int32_t savedSets = RVertexMesh::c_nTexSetCount;
    RVertexMesh::c_nTexSetCount = 2;
    RIndexMesh* mesh = new RIndexMesh(INDEX_TRIANGLES);
    mesh->SetName("OceanGrid");
    mesh->m_uVertexFormat = VERTEX_NORMAL | VERTEX_COLOR;
    mesh->CreateVertexList(n * n);
    RVertexMesh::c_nTexSetCount = savedSets;
    mesh->m_pVertexList->Lock();
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i)
            mesh->m_pVertexList->AddVertex(RVector3(lines[i], 0.0f, lines[j]), RVector3(0, 1, 0), 0xFF204060u,
                lines[i] / 64.0f, lines[j] / 64.0f);
    mesh->m_pVertexList->Unlock();
    std::vector<uint16_t> indices;
    for (int32_t j = 0; j + 1 < n; ++j)
        for (int32_t i = 0; i + 1 < n; ++i) {
            const int32_t a = j * n + i, b = a + n;
            for (int32_t x : { a, b, a + 1, b, b + 1, a + 1 })
                indices.push_back(static_cast<uint16_t>(x));
        }
    mesh->SetIndices(indices.data(), static_cast<int32_t>(indices.size()));
    mesh->ComputeBounds();
    RNode* root = new RNode(NODE_TRANSFORM);
    root->SetName("OCEANGRID_TRI");
    RNode* grid = new RNode(NODE_GEOMETRY);
    grid->SetName("g1");
    grid->SetGeometry(mesh);
    root->AddChild(grid);
    TPtr<RMaterialLibrary> lib;
    lib = new RMaterialLibrary(1);
    const UColor sea(0x20, 0x40, 0x60, 0xFF);
    lib->AddMaterial("Sea", nullptr, 0, &sea, 0);
    const bool ok = WriteModelFile(folder, "OCEANGRID_TRI", root, lib.Get());
    delete root;
    lib.Release();
    return ok;
}

// Writes the environment's texture folder: the sky bodies and their glare,
// the sea, land and rain images, the "Water", "Underwater" and "WakeTrail"
// material files (the water with a 256 x 256 reflection stage unless
// reflection is off, a 128 x 128 cube map with cube) and the ocean grid.
inline void WriteEnvironmentFolder(const std::string& folder, bool reflection = true, bool cube = false)
{
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    };
    auto tga = [&](const std::string& name, int w, int h, int bits, auto pixel) {
        const std::vector<uint8_t> t = Targa(w, h, bits, true, pixel);
        write(name + ".tga", std::string(t.begin(), t.end()));
    };
    // A bright disc on a clear ground.
    auto disc = [](int size, int r, int g, int b) {
        return [=](int x, int y, int byte) {
            const float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
            const bool in = dx * dx + dy * dy < size * size / 4.0f;
            const int bgra[4] = { b, g, r, 255 };
            return in ? bgra[byte] : 0;
        };
    };
    tga("Sun", 32, 32, 32, disc(32, 255, 250, 220));
    tga("Flare", 16, 16, 32, disc(16, 255, 255, 230));
    // The sun's glint on a flat reflection: white, fading out from the middle.
    tga("Spot", 32, 32, 32, [](int x, int y, int byte) {
        const float dx = x - 15.5f, dy = y - 15.5f;
        const int alpha = std::max(0, 255 - static_cast<int>(16.0f * std::sqrt(dx * dx + dy * dy)));
        return byte == 3 ? alpha : 255;
    });
    // Eight 66 x 66 phase cells in rows of three, each lit across a share
    // of its disc growing to the full moon in cell 4.
    tga("Moon", 256, 256, 32, [](int x, int y, int byte) {
        const int column = x / 66, row = y / 66, cell = row * 3 + column;
        if (column > 2 || cell > 7)
            return 0;
        const float dx = x - column * 66 - 32.5f, dy = y - row * 66 - 32.5f;
        if (dx * dx + dy * dy >= 30.0f * 30.0f)
            return 0;
        const float lit = 1.0f - std::fabs(cell - 4) / 4.0f; // share of the disc, 0 new, 1 full
        const bool on = dx / 30.0f >= 1.0f - 2.0f * lit;
        return byte == 3 ? 255 : (on ? 235 : 25);
    });
    tga("Sea", 32, 32, 24, [](int x, int y, int byte) {
        const int v = 20 * ((x ^ y) & 3);
        const int bgr[3] = { 120 + v, 70 + v / 2, 20 };
        return bgr[byte];
    });
    for (const char* name : { "Land", "Land2", "Land3", "Land4", "SeaFloor" })
        tga(name, 8, 8, 24, [](int, int, int byte) { return byte == 1 ? 120 : 90; });
    for (const char* name : { "Rain1", "Rain2", "Rain3", "Rain4" })
        tga(name, 8, 8, 32, [](int x, int, int byte) { return byte == 3 ? (x == 3 ? 160 : 0) : 200; });
    // Cloud: soft white blobs, thick in the middle of the texture.
    tga("Clouds", 64, 64, 32, [](int x, int y, int byte) {
        const float dx = x - 31.5f, dy = y - 31.5f;
        const float d = std::sqrt(dx * dx + dy * dy) / 32.0f;
        const int alpha
            = std::max(0, static_cast<int>(255.0f * (1.0f - d))) * (((x / 8 + y / 8) & 1) ? 1 : 3) / 3;
        return byte == 3 ? alpha : 245;
    });
    std::string water = "[LEVEL1]\r\nDiffuse=60,110,140,255\r\nSpecular=255,255,255\r\n"
                        "[STAGE10]\r\nTexture=Sea\r\n";
    if (reflection && cube)
        water += "[STAGE11]\r\nTexture=Reflection\r\nSize=128,128\r\nUse=CUBIC_MAP\r\n"
                 "CubePosX=TRUE\r\nCubeNegX=TRUE\r\nCubePosY=TRUE\r\nCubeNegY=TRUE\r\n"
                 "CubePosZ=TRUE\r\nCubeNegZ=TRUE\r\n";
    else if (reflection)
        water += "[STAGE11]\r\nTexture=Reflection\r\nSize=256,256\r\nUse=ENVIRO_MAP\r\n";
    write("Water.mdf", water);
    write("Underwater.mdf", "[LEVEL1]\r\nDiffuse=0,60,90,255\r\n");
    write("WakeTrail.mdf", "[LEVEL1]\r\nDiffuse=255,255,255,200\r\nEmissive=40,48,56\r\n");
    PPath path;
    path.Set(folder.c_str(), nullptr);
    WriteOceanGrid(path);
}

// The simulated sky of a test: the sun and moon at elevations and bearings
// (degrees, bearings clockwise from north), the moon's phase (0 new, 0.5
// full) and the time of day.
struct SkyState
{
    float sunElevation = 60.0f, sunBearing = 180.0f;
    float moonElevation = -30.0f, moonBearing = 0.0f;
    float moonPhase = 0.5f;
    float timeOfDay = 43200.0f;
};

inline RVector3 SkyDirection(float elevation, float bearing)
{
    const float e = elevation / 57.29577f, b = bearing / 57.29577f;
    return RVector3(std::cos(e) * std::sin(b), std::sin(e), std::cos(e) * std::cos(b));
}

// A view over the sea from a few metres up: the simulated environment in
// g_pEnviroMgr, the scene, the camera and (after Build) the render
// environment of the view.
class EnvironmentScene
{
public:
    EnvironmentScene(int32_t width, int32_t height, bool reflection = true, bool cube = false)
        : m_viewport(URect { 0, 0, width, height })
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-environment-XXXXXX").string();
        if (mkdtemp(&pattern[0])) {
            m_folder = pattern;
            WriteEnvironmentFolder(m_folder, reflection, cube);
        }
        m_textures.Set(m_folder.c_str(), nullptr);
        m_pSaved = g_pEnviroMgr;
        g_pEnviroMgr = &m_sim;
        m_camera.SetFieldOfView(1.0f, &m_viewport);
        m_camera.SetRange(1.0f, 50000.0f);
        m_camera.SetPosition(RVector3(30.0f, 12.0f, -40.0f));
        m_camera.LookAt(RVector3(30.0f, 12.0f + 1000.0f * std::tan(0.12f), 960.0f));
    }
    ~EnvironmentScene()
    {
        m_env.reset();
        g_pEnviroMgr = m_pSaved;
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    EnvironmentScene(const EnvironmentScene&) = delete;
    EnvironmentScene& operator=(const EnvironmentScene&) = delete;

    // Radians that come back to at least the degrees in the environment's
    // sums, so that a height on a boundary (30, -15) lands on its upper side.
    static float Radians(float degrees)
    {
        float r = degrees / 57.29577f;
        while (r * 57.29577f < degrees)
            r = std::nextafter(r, 10.0f);
        return r;
    }
    void SetSky(const SkyState& sky)
    {
        m_sim.m_fSunAltitude = Radians(sky.sunElevation);
        m_sim.m_vSunDirection = SkyDirection(sky.sunElevation, sky.sunBearing);
        m_sim.m_fMoonAltitude = Radians(sky.moonElevation);
        m_sim.m_vMoonDirection = SkyDirection(sky.moonElevation, sky.moonBearing);
        m_sim.m_fMoonPhase = sky.moonPhase;
        m_sim.m_fTimeOfDay = sky.timeOfDay;
    }
    // A front of cloud over the local point (x, z), size in units of 2000 m,
    // with its texture "Clouds"; added before Build.
    SWeatherFront& AddFront(float x, float z, int32_t size, int32_t cloudType,
        int32_t precipitation = PRECIP_NONE, int32_t visibility = 1)
    {
        SWeatherFront& f = m_sim.m_aFronts[m_sim.m_nFrontCount++];
        f = SWeatherFront();
        f.nCloudType = cloudType;
        f.nPrecipitation = precipitation;
        f.nVisibility = visibility;
        f.nSizeX = f.nSizeY = size;
        f.location.SetLocal(x, 0.0f, z);
        std::snprintf(f.szCloudId, sizeof f.szCloudId, "%s", "Clouds");
        return f;
    }
    // The camera looks along the bearing (degrees) and a little up.
    void Look(float bearing, float upAngle)
    {
        const RVector3& at = m_camera.GetPosition();
        const float b = bearing / 57.29577f;
        m_camera.LookAt(at + RVector3(std::sin(b), std::tan(upAngle), std::cos(b)) * 1000.0f);
    }
    // Makes the render environment (after the sky is set); the scenario is
    // optional; the open sea has no land unless asked for.
    REnviroMgr& Build(UProfile* scenario = nullptr, bool land = false)
    {
        m_env.reset(new REnviroMgr(&m_scene, &m_camera, m_textures, scenario, !land));
        return *m_env;
    }
    // The render environment goes (the view closes).
    void Close() { m_env.reset(); }
    // One frame as the sim draws it: the environment's update, the
    // reflection, then the scene. The picture is taken before it is shown
    // when bgra is given (width x height x 4 bytes).
    void Frame(std::vector<uint8_t>* bgra = nullptr);

    RScene& Scene() { return m_scene; }
    RCamera& Camera() { return m_camera; }
    RViewport& Viewport() { return m_viewport; }
    REnviroMgr& Env() { return *m_env; }
    SEnviroMgr& Sim() { return m_sim; }
    const PPath& Textures() const { return m_textures; }
    // The texture folder on disk, for a test that writes its own files there before Build.
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    PPath m_textures;
    SEnviroMgr m_sim;
    SEnviroMgr* m_pSaved;
    RScene m_scene;
    RViewport m_viewport;
    RCamera m_camera;
    std::unique_ptr<REnviroMgr> m_env;
};

inline void EnvironmentScene::Frame(std::vector<uint8_t>* bgra)
{
    BEngine* engine = g_pEngine;
    m_scene.Update(1.0f / 30.0f);
    m_env->Update(&m_camera);
    m_env->RenderReflection(&m_camera);
    engine->BeginFrame(nullptr);
    m_scene.Render(
        &m_viewport, &m_camera, SCENE_PASS_FAR | SCENE_PASS_OBJECTS | SCENE_PASS_LATE | SCENE_PASS_SORTED);
    if (bgra) {
        const int32_t w = m_viewport.m_rRect.Width(), h = m_viewport.m_rRect.Height();
        bgra->assign(static_cast<size_t>(w) * h * 4, 0);
        BImage* shot = engine->CreateImage(w, h, IMAGE_USE_TEXTURE_MAP, PIXFMT_X8R8G8B8, 0, 0, 1);
        if (shot) {
            engine->GetFrameBuffer(shot, nullptr, nullptr);
            ReadImageBGRA(shot, bgra->data(), w * 4);
            delete shot;
        }
    }
    engine->EndFrame();
}

} // namespace kvtest
