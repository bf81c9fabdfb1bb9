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

#include "../../tools/envgen/EnvironmentFolder.h"

namespace kvtest {

// The ocean grid model "OCEANGRID_TRI" and the whole texture folder of the
// environment, as the game bundles it (the water with a 256 x 256
// reflection stage unless reflection is off, a 128 x 128 cube map with cube).
inline bool WriteOceanGrid(const PPath& folder)
{
    return envgen::WriteOceanGrid(folder);
}
inline void WriteEnvironmentFolder(const std::string& folder, bool reflection = true, bool cube = false)
{
    PPath path;
    path.Set(folder.c_str(), nullptr);
    envgen::WriteEnvironmentFolder(path, reflection, cube);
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
    // The sea's state and the wind it comes under (from the bearing in
    // degrees): the wave trains the sea surface follows.
    void SetSea(int32_t seaState, float windFrom, float windSpeed = 8.0f)
    {
        m_sim.m_nSeaState = seaState;
        m_sim.m_fWindDirection = windFrom / 57.29577f;
        m_sim.m_fWindSpeed = windSpeed;
        m_sim.UpdateWaves();
        m_sim.GetWaveHeightAt(0.0f, 0.0f, nullptr, false);
    }
    // A front of cloud over the local point (x, z), size in units of 2000 m,
    // with the broken cloud bank "Cloud001"; added before Build.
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
        std::snprintf(f.szCloudId, sizeof f.szCloudId, "%s", "Cloud001");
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
