// The environment's frame: the sky, lights and fog by the hour and the
// weather over the camera, rain, the sea following the focus, the water clip
// plane and the sea's reflection texture.
#include "scene/REnviroMgr.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/PLog.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "scene/RCamera.h"
#include "scene/RCloudLayer.h"
#include "scene/RCylinderLayer.h"
#include "scene/RGeometry.h"
#include "scene/RLandTerrain.h"
#include "scene/RLightObject.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RParticleEmitter.h"
#include "scene/RScene.h"
#include "scene/RSeaTerrain.h"
#include "scene/RSkyDome.h"
#include "scene/RTransform.h"
#include "scene/RViewport.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SUnit.h"

namespace {

// Turns the simulation's sun and moon altitudes from radians into the degrees that UpdateSky's
// thresholds are written in.
constexpr float DEGREES = 57.29577f;
// Measured on the time-of-day clock that m_fTimeOfDay carries, not in frames.
constexpr float REFLECTION_PERIOD = 60.0f;
constexpr float SECONDS_PER_DAY = 86400.0f;

// The fraction is not clamped here, so f should lie within 0 to 1. Channels round to the nearest
// integer, so 100 and 200 at 0.25 give 125, and the result is opaque whatever alpha the two ends
// carry.
UColor Blend(const UColor& low, const UColor& high, float f)
{
    auto channel
        = [f](int a, int b) { return static_cast<int>(std::lround(static_cast<float>(a) + (b - a) * f)); };
    return UColor(channel(low.GetRed(), high.GetRed()), channel(low.GetGreen(), high.GetGreen()),
        channel(low.GetBlue(), high.GetBlue()), 0xFF);
}

RVector3 Blend(const RVector3& low, const RVector3& high, float f)
{
    return low + (high - low) * f;
}

// One row of the fog table.
struct FogRow
{
    float density, start, end;
};

// A visibility outside the table takes the nearest row, so a negative value reads row 0 and a too
// large one reads the last.
FogRow FogOf(int32_t visibility)
{
    const int32_t v = std::clamp(visibility, 0, ENVIRO_FOG_ROWS - 1);
    return { g_afFogDensity[v], g_afFogStart[v], g_afFogEnd[v] };
}

// May be called every frame: a light already in the scene is not added twice. Switching on also
// clears the light's own off flag, while switching off takes it out of the scene and leaves that
// flag alone. A null scene makes the call do nothing.
void SetLightInScene(RScene* scene, RLightObject* light, bool on)
{
    if (!scene)
        return;
    if (on) {
        light->m_uFlags &= ~RLIGHT_FLAG_OFF;
        if (!scene->HasLight(light))
            scene->AddLight(light);
    } else {
        scene->RemoveLight(light);
    }
}

// The faces of a cube-map reflection: where the camera looks and its up.
struct CubeFace
{
    RVector3 forward, up;
};
// RenderReflection uses the index of a row as the image level, so the order +X, -X, +Y, -Y, +Z, -Z
// must stay. The two vertical faces need an up along Z, because an up parallel to the view would
// make the cross product zero.
const CubeFace kCubeFaces[6] = {
    { RVector3(1, 0, 0), RVector3(0, 1, 0) },
    { RVector3(-1, 0, 0), RVector3(0, 1, 0) },
    { RVector3(0, 1, 0), RVector3(0, 0, -1) },
    { RVector3(0, -1, 0), RVector3(0, 0, 1) },
    { RVector3(0, 0, 1), RVector3(0, 1, 0) },
    { RVector3(0, 0, -1), RVector3(0, 1, 0) },
};

// Operand order sets the handedness: up (0,1,0) crossed with forward (0,0,1) gives right (1,0,0).
RVector3 Cross(const RVector3& a, const RVector3& b)
{
    return RVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

} // namespace

// ---------------------------------------------------------------------------
// The frame

void REnviroMgr::Update(RCamera* camera)
{
    if (!camera)
        return;
    m_pViewCamera = camera;
    // The far plane follows the fog end. UpdateSky writes that value at the end of this call, so
    // the range set here rests on the value stored before it.
    camera->SetRange(camera->m_fNear, m_LightSet1.fogEnd);
    if (m_pScene)
        m_pScene->SetAmbient(RVector3(0, 0, 0));
    // The transform is refreshed before the eye is read, so that the water test and the placing of
    // the sky bodies use the camera's current position.
    camera->UpdateTransform(false);
    const RVector3 eye = camera->GetWorldPosition();
    // The water surface is the wave height at the eye's own x and z; without a simulated
    // environment it is the flat level 0.
    m_bCameraUnderWater
        = g_pEnviroMgr ? g_pEnviroMgr->GetWaveHeightAt(eye.x, eye.z, nullptr, false) > eye.y : eye.y < 0.0f;

    // Sun, moon and stars round the camera. Without a simulated sky the sun
    // stands overhead and the moon below the horizon.
    RVector3 towardsSun(0, 1, 0), towardsMoon(0, -1, 0);
    if (g_pEnviroMgr) {
        towardsSun = g_pEnviroMgr->m_vSunDirection;
        towardsMoon = g_pEnviroMgr->m_vMoonDirection;
    }
    // The light set stores the way the light travels, the reverse of the direction towards the
    // body. UpdateSky multiplies by -1 again to get that direction back.
    m_LightSet1.sunDirection = towardsSun * -1.0f;
    m_LightSet1.moonDirection = towardsMoon * -1.0f;
    // Distances are taken from the eye, so the bodies keep their place in the sky however far the
    // camera moves. The moon stands 100 units nearer than the sun.
    m_pSunObject->SetPosition(eye + towardsSun * 5100.0f);
    m_pMoonObject->SetPosition(eye + towardsMoon * 5000.0f);
    m_pStarObject->SetPosition(eye);

    // The under-water flicker steps at its own pace.
    if (m_pUnderWaterImage && m_fNextAnimation < SimTime()) {
        m_fNextAnimation += m_fAnimationPeriod;
        if (BImage* image = m_pUnderWaterMaterial->GetTexture(1))
            image->NextFrame();
        // At most one picture is stepped per call. With a period of 0.1 and a step due at 5.0, a
        // call at 5.05 schedules 5.1; a call at 7.0 finds 5.1 already past and schedules 7.1, so a
        // long pause is not followed by a burst of catching up.
        if (m_fNextAnimation < SimTime())
            m_fNextAnimation = SimTime() + m_fAnimationPeriod;
    }

    // The sea follows the focus unit.
    if (m_pFocusUnit)
        if (SObject* body = m_pFocusUnit->GetPhysicsObject()) {
            body->GetWorldPosition();
            m_vFocusPosition = body->GetLocalPosition();
            m_dFocusLongitude = body->GetLongitude(true);
            m_dFocusLatitude = body->GetLatitude(true);
        }
    if (g_pEnviroMgr)
        g_pEnviroMgr->UpdateWaves();
    // Without a focus unit or its physics object the stored focus position is left as it was, and
    // the sea is handed the same point again.
    if (m_pSea)
        m_pSea->Update(m_vFocusPosition);

    // Comes last because it reads the sun and moon directions and the under-water flag set above.
    UpdateSky(camera);
}

// Works in stages that feed each other: the fronts give the cloud cover and local fog, rain
// shortens that fog, the sun's elevation picks light and colours, then the fog and dome take the
// result. The overcast step comes after these because it overrides draw flags they set.
void REnviroMgr::UpdateSky(RCamera* camera)
{
    const RVector3 eye = camera->GetWorldPosition();
    const RVector3 towardsSun = m_LightSet1.sunDirection * -1.0f;
    const RVector3 towardsMoon = m_LightSet1.moonDirection * -1.0f;
    // Without a simulated environment the sun is at the zenith and the moon at the nadir, which
    // leads to the full day branch below.
    const float sunElevation = g_pEnviroMgr ? g_pEnviroMgr->m_fSunAltitude * DEGREES : 90.0f;
    const float moonElevation = g_pEnviroMgr ? g_pEnviroMgr->m_fMoonAltitude * DEGREES : -90.0f;
    const float moonPhase = g_pEnviroMgr ? g_pEnviroMgr->m_fMoonPhase : 0.0f;

    // The weather over the camera: how much cloud hides the sun and the moon
    // and which front the camera stands in.
    float sunCover = 1.0f, moonCover = 1.0f, localCover = 1.0f;
    // The global row is what the fog returns to as the local front thins; the local row is
    // replaced when a front covers the camera.
    const FogRow global = FogOf(m_nVisibility);
    FogRow local = global;
    int32_t coverType = CLOUD_CLEAR, localCloud = CLOUD_CLEAR, localPrecipitation = PRECIP_NONE;
    bool localSecond = false;
    const int32_t fronts = g_pEnviroMgr ? std::clamp(g_pEnviroMgr->m_nFrontCount, 0, ENVIRO_FRONT_MAX) : 0;
    for (int32_t i = 0; i < fronts; ++i) {
        const SWeatherFront& front = g_pEnviroMgr->m_aFronts[i];
        const RCloudField* bank = dynamic_cast<RCloudField*>(front.pCloudLayer);
        // A front whose layer is null or not a cloud field has no transparency to ask for and
        // takes no part in the weather.
        if (!bank)
            continue;
        // The cover values are transparencies: 1 is open sky and smaller means thicker cloud. This
        // one is taken along the line to the sun, and the lowest over the fronts is kept.
        float t = bank->TransparencyAt(eye, &towardsSun);
        if (t < sunCover) {
            sunCover = t;
            coverType = front.nCloudType;
        }
        if (sunElevation < 10.0f) {
            t = bank->TransparencyAt(eye, &towardsMoon);
            if (t < moonCover) {
                moonCover = t;
                coverType = front.nCloudType;
            }
        }
        t = bank->TransparencyAt(eye, nullptr);
        // The thickest front over the camera normally wins, but a broken front replaces a
        // continuous one wherever it has some cloud, even if thinner. A continuous front at 0.4
        // followed by a broken one at 0.7 leaves localCover at 0.7 with the broken front's fog and
        // rain.
        if (t < localCover || (t < 1.0f && localSecond && !front.bContinuous)) {
            localCover = t;
            localSecond = front.bContinuous;
            local = FogOf(front.nVisibility);
            localPrecipitation = front.nPrecipitation;
            localCloud = front.nCloudType;
        }
    }
    // Softens the cover so that cloud never takes all the sunlight. A transparency of 0.2 becomes
    // 0.8 under partial cloud and 0.6 under other types; the lower limits for an opaque cloud are
    // 0.75 and 0.5.
    if (sunCover < 1.0f)
        sunCover = coverType == CLOUD_PARTIAL ? 0.75f + 0.25f * sunCover : (sunCover + 1.0f) / 2.0f;

    // Rain under the local front, heavier the thicker its cloud.
    if (m_pRain) {
        if (localPrecipitation != PRECIP_NONE && localCover < 1.0f) {
            m_pRain->m_uFlags |= ROBJ_FLAG_DRAW_GEOMETRY;
            // The rain materials are addressed by offset from this index, so the heavier ones must
            // follow Rain1 directly in the library.
            const int32_t rain1 = m_spMatLib->FindIndex("Rain1");
            int32_t rain;
            // The cast truncates, so the offset drops in steps as the cloud thins. For medium rain
            // a cover of 0 gives Rain1 + 2, 0.5 gives Rain1 + 1 and 0.9 gives Rain1. Heavy rain
            // starts at + 3 and other rain at + 1.
            if (localPrecipitation == PRECIP_MEDIUM) {
                rain = rain1 + 2 - static_cast<int32_t>(3.0f * localCover);
                // Rain pulls the local fog start closer, and the fog blend further down still
                // mixes it with the global start by localCover. With heavy rain at 10, a global
                // start of 210 and a cover of 0.5, the fog begins at 110.
                local.start = 30.0f;
            } else if (localPrecipitation == PRECIP_HEAVY) {
                rain = rain1 + 3 - static_cast<int32_t>(4.0f * localCover);
                local.start = 10.0f;
            } else {
                rain = rain1 + 1 - static_cast<int32_t>(2.0f * localCover);
                local.start = 50.0f;
            }
            m_pRain->m_nMaterial = std::max(rain, rain1);
        } else {
            m_pRain->m_uFlags &= ~ROBJ_FLAG_DRAW_GEOMETRY;
        }
    }

    // Normal-mapped surfaces take their light from the sun, else the moon,
    // else the faint blue bump light.
    if (m_nBumpLightFlag && m_pScene) {
        const RVector3* body = sunElevation > 0.0f ? &towardsSun
            : moonElevation > 0.0f                 ? &towardsMoon
                                                   : nullptr;
        if (body) {
            m_pScene->m_pBumpLight = sunElevation > 0.0f ? m_pSunLight : m_pMoonLight;
            // Points away from the body and almost level, since the vertical part is fixed
            // whatever the elevation. The branch for neither body sets no direction, so the bump
            // light then shines along the last one stored here.
            m_pBumpLight->SetDirection(RVector3(-0.1f * body->x, -0.002f, -0.1f * body->z));
        } else {
            m_pBumpLight->Apply();
            m_pScene->m_pBumpLight = m_pBumpLight;
        }
    }

    // Full day unless a lower sun changes it below. RenderReflectionPass later turns it into the
    // strength of the sky tint.
    m_fDayFactor = 1.0f;
    const bool overcast = localCloud == CLOUD_OVERCAST || localCloud == CLOUD_STORM;
    UColor zenith = g_cDayZenith, horizon = g_cDayHorizon;
    if (sunElevation >= 30.0f) {
        // Day. The sun may come back from a night the view skipped.
        m_pStarObject->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
        // Cloud scales all three sun terms alike, so a softened cover of 0.6 leaves 60 percent of
        // the day light.
        const float s = sunCover < 1.0f ? sunCover : 1.0f;
        const RVector3 ambient = g_vSunAmbient[0] * s, diffuse = g_vSunDiffuse[0] * s;
        m_pSunLight->SetAmbient(ambient);
        m_pSunLight->SetDiffuse(diffuse);
        m_pSunLight->SetSpecular(g_vSunSpecular[0] * s);
        SetLightInScene(m_pScene, m_pSunLight, true);
        SetLightInScene(m_pScene, m_pDefaultLight, false);
        m_LightSet1.sunAmbient = ambient;
        SetLightLevel(ambient, diffuse);
        if (m_pCloudLayer)
            m_pCloudLayer->SetColor(g_cDayCloud.GetValue());
        if (m_pWakeMaterial)
            m_pWakeMaterial->m_cEmissive = UColor(m_vDayWake.x, m_vDayWake.y, m_vDayWake.z, 1.0f);
    } else {
        // The moon's phase cell changes only while it cannot be seen.
        if (moonElevation < -10.0f)
            SetMoonPhase(moonPhase);
        // Gathers what the scene is lit by for SetLightLevel. The moon assigns its share first and
        // the sun adds to it later, so this order has to be kept.
        RVector3 ambientSum, diffuseSum;
        if (moonElevation > 0.0f) {
            // Brightness peaks at phase 0.5 and falls to nothing at 0 and 1: a phase of 0.25 or
            // 0.75 gives half the moon's light.
            const float fm = 1.0f - 2.0f * std::fabs(moonPhase - 0.5f);
            m_LightSet1.moonAmbient = g_vMoonAmbient * fm;
            m_pMoonLight->SetDiffuse(g_vMoonDiffuse * fm);
            m_pMoonLight->SetSpecular(g_vMoonSpecular * fm);
            SetLightInScene(m_pScene, m_pMoonLight, true);
            SetLightInScene(m_pScene, m_pDefaultLight, false);
            ambientSum = g_vMoonAmbient * fm;
            diffuseSum = g_vMoonDiffuse * fm;
        } else {
            SetLightInScene(m_pScene, m_pMoonLight, false);
        }
        // Stays 0 through the night branch, which leaves the stars at full alpha.
        float f = 0.0f;
        if (sunElevation < -15.0f) {
            zenith = g_cNightZenith;
            horizon = g_cNightHorizon;
            if (m_pCloudLayer)
                m_pCloudLayer->SetColor(g_cNightCloud.GetValue());
            m_pSunLight->SetAmbient(RVector3(0, 0, 0));
            m_pSunLight->SetDiffuse(RVector3(0, 0, 0));
            m_pSunLight->SetSpecular(RVector3(0, 0, 0));
            SetLightInScene(m_pScene, m_pSunLight, false);
            // The default light stands in when neither sun nor moon lights the scene, so that
            // night is not black. The test reads the scene after the moon was added or removed
            // above. With no scene the sums still take the default light's values.
            if (!m_pScene || !m_pScene->HasLight(m_pMoonLight)) {
                SetLightInScene(m_pScene, m_pDefaultLight, true);
                ambientSum = m_pDefaultLight->m_vAmbient;
                diffuseSum = m_pDefaultLight->m_vDiffuse;
            }
            if (m_pWakeMaterial)
                m_pWakeMaterial->m_cEmissive = UColor(0, 0, 0, 0xFF);
            m_fDayFactor = 0.0f;
        } else {
            SetLightInScene(m_pScene, m_pSunLight, true);
            SetLightInScene(m_pScene, m_pDefaultLight, false);
            // Runs from 0 at -15 degrees to 1 at 30, so it joins the night and day branches
            // without a jump. A sun on the horizon gives 15 / 45, a third.
            m_fDayFactor = (sunElevation + 15.0f) / 45.0f;
            // The colours run from a low to a high end of the table.
            UColor zLow, zHigh, hLow, hHigh, cLow, cHigh;
            RVector3 aLow, aHigh, dLow, dHigh, sLow, sHigh;
            if (overcast) {
                // Under overcast one ramp covers the whole span from -15 to 30 degrees and goes
                // straight from night to day colours, skipping twilight and sunrise. At 7.5
                // degrees f is 0.5.
                f = (sunElevation + 15.0f) / 45.0f;
                zLow = g_cNightZenith, zHigh = g_cDayZenith;
                hLow = g_cNightHorizon, hHigh = g_cDayHorizon;
                cLow = g_cNightCloud, cHigh = g_cDayCloud;
                aHigh = g_vSunAmbient[0], dHigh = g_vSunDiffuse[0], sHigh = g_vSunSpecular[0];
            } else if (sunElevation < 0.0f) {
                // First clear-sky ramp, night to sunrise: -7.5 degrees gives 0.5. In the sun
                // tables index 2 is the night end, 1 the horizon and 0 full day.
                f = (sunElevation + 15.0f) / 15.0f;
                zLow = g_cNightZenith, zHigh = g_cTwilightZenith;
                hLow = g_cNightHorizon, hHigh = g_cSunriseHorizon;
                cLow = g_cNightCloud, cHigh = g_cSunriseCloud;
                aLow = g_vSunAmbient[2], aHigh = g_vSunAmbient[1];
                dLow = g_vSunDiffuse[2], dHigh = g_vSunDiffuse[1];
                sLow = g_vSunSpecular[2], sHigh = g_vSunSpecular[1];
            } else {
                // Second clear-sky ramp, sunrise to day: 15 degrees gives 0.5. Its low ends are
                // the high ends of the ramp before, so sky and light colours meet at the horizon.
                f = sunElevation / 30.0f;
                zLow = g_cTwilightZenith, zHigh = g_cDayZenith;
                hLow = g_cSunriseHorizon, hHigh = g_cDayHorizon;
                cLow = g_cSunriseCloud, cHigh = g_cDayCloud;
                aLow = g_vSunAmbient[1], aHigh = g_vSunAmbient[0];
                dLow = g_vSunDiffuse[1], dHigh = g_vSunDiffuse[0];
                sLow = g_vSunSpecular[1], sHigh = g_vSunSpecular[0];
            }
            f = std::max(f, 0.0f);
            zenith = Blend(zLow, zHigh, f);
            horizon = Blend(hLow, hHigh, f);
            if (m_pCloudLayer)
                m_pCloudLayer->SetColor(Blend(cLow, cHigh, f).GetValue());
            if (m_pWakeMaterial) {
                const RVector3 wake = m_vDayWake * f;
                m_pWakeMaterial->m_cEmissive = UColor(wake.x, wake.y, wake.z, 1.0f);
            }
            // The cover is applied after the sky, cloud and wake colours are blended, so cloud
            // weakens the sunlight without shifting those colours. With f at 0.5 and a cover of
            // 0.6 the light is blended at 0.3.
            f *= sunCover;
            const RVector3 ambient = Blend(aLow, aHigh, f), diffuse = Blend(dLow, dHigh, f);
            m_pSunLight->SetAmbient(ambient);
            m_pSunLight->SetDiffuse(diffuse);
            m_pSunLight->SetSpecular(Blend(sLow, sHigh, f));
            m_LightSet1.sunAmbient = ambient;
            ambientSum += ambient;
            diffuseSum += diffuse;
        }
        // The stars fade in as the light fades.
        m_pStarMaterial->m_cDiffuse = UColor(1.0f, 1.0f, 1.0f, 1.0f - f);
        m_pStarObject->m_uFlags |= ROBJ_FLAG_VISIBLE;
        SetLightLevel(ambientSum, diffuseSum);
    }

    if (!m_bCameraUnderWater && !m_bForcedUnderWater) {
        m_pSunObject->m_uFlags |= ROBJ_FLAG_DRAW_GEOMETRY;
        m_pMoonObject->m_uFlags |= ROBJ_FLAG_DRAW_GEOMETRY;
        // A cover of 1 gives the global fog and 0 the front's own row, so fog closes in smoothly
        // as the camera moves under a front.
        m_LightSet1.fogDensity = local.density + (global.density - local.density) * localCover;
        m_LightSet1.fogStart = local.start + (global.start - local.start) * localCover;
        m_LightSet1.fogEnd = local.end + (global.end - local.end) * localCover;
        m_LightSet1.fogColor = horizon;
        m_pSkyDome->SetColor(&zenith, false);
        m_pSkyDome->SetRingColor(&horizon, false);
        // Close above the water the calls with true are left out, and the dome keeps what was last
        // set that way. The under-water branch mirrors this by holding back the calls with false
        // until the eye is below -15.
        if (eye.y > 10.0f) {
            m_pSkyDome->SetColor(&zenith, true);
            m_pSkyDome->SetRingColor(&horizon, true);
        }
        if (m_pCloudLayer)
            m_pCloudLayer->m_uFlags |= ROBJ_FLAG_DRAW_GEOMETRY;
    } else {
        m_pSunObject->m_uFlags &= ~ROBJ_FLAG_DRAW_GEOMETRY;
        m_pMoonObject->m_uFlags &= ~ROBJ_FLAG_DRAW_GEOMETRY;
        m_pStarObject->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
        const UColor water = Blend(g_cDeepWater, g_cSeaDome, m_fLightLevelShaped);
        // The second light set is filled here while the fog of the first keeps its last values
        // from above the water.
        m_LightSet2.fogColor = water;
        m_pSkyDome->SetColor(&water, true);
        m_pSkyDome->SetRingColor(&water, true);
        if (eye.y < -15.0f) {
            m_pSkyDome->SetColor(&water, false);
            m_pSkyDome->SetRingColor(&water, false);
        }
        if (m_pCloudLayer) {
            // The clouds stay drawn just under the surface and are dropped from 5 units down.
            if (eye.y > -5.0f)
                m_pCloudLayer->m_uFlags |= ROBJ_FLAG_DRAW_GEOMETRY;
            else
                m_pCloudLayer->m_uFlags &= ~ROBJ_FLAG_DRAW_GEOMETRY;
        }
        m_LightSet2.fogDensity = 10.0f;
        m_LightSet2.fogStart = 1.0f;
        // Brighter light lets the view reach further: a shaped level of 0 ends the fog at 100, 0.5
        // at 125 and 1 at 150.
        m_LightSet2.fogEnd = 100.0f + 50.0f * m_fLightLevelShaped;
        m_LightSet2.sunDirection = m_LightSet2.moonDirection = RVector3(0, -1, 0);
        m_LightSet2.sunAmbient = m_LightSet2.moonAmbient = g_vUnderWaterLight;
    }

    // Has to follow the water branches, since above water they have just switched the sun and moon
    // on. It goes by the front over the camera, not by the cover towards the sun.
    if (overcast) {
        m_pSunObject->m_uFlags &= ~ROBJ_FLAG_DRAW_GEOMETRY;
        m_pMoonObject->m_uFlags &= ~ROBJ_FLAG_DRAW_GEOMETRY;
        m_pStarObject->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
        m_cSkyTint = g_cSkyTintOvercast;
    } else {
        m_cSkyTint = g_cSkyTintClear;
    }

    m_nLightSet = 0;
    SelectLightSet(0);
    // Keeps each flare's light and quad on its owner. Owner, light and object are used untested,
    // so an entry must have all three.
    for (RFlare& f : m_aFlares) {
        const RVector3& at = f.owner->GetLocalPosition();
        f.light->SetPosition(at);
        f.object->SetPosition(at);
    }
}

// ---------------------------------------------------------------------------
// The water clip plane

void REnviroMgr::UpdateWaterPlane(RCamera* camera)
{
    if (!camera)
        return;
    if (!camera->m_pTransform)
        FatalError(-1, "m_pTransform == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // The rotation and position read below come from this transform, so it is updated first.
    camera->m_pTransform->Update(false);
    RVector3 p = camera->GetWorldPosition();
    // Heights are then measured from the sea's centre; without a sea the world origin serves.
    if (m_pSea)
        p = p - m_pSea->m_vCentre;
    // The world's up axis seen from the camera: the second row of the
    // transposed rotation.
    const RMatrix3& w = camera->m_pTransform->m_mWorldRotation;
    const RVector3 normal(w.m[0][1], w.m[1][1], w.m[2][1]);
    m_afWaterPlane[0] = normal.x;
    m_afWaterPlane[1] = normal.y;
    m_afWaterPlane[2] = normal.z;
    // An unrotated camera 20 units above the sea's centre gives the plane (0, 1, 0, 20).
    m_afWaterPlane[3] = normal.x * p.x + normal.y * p.y + normal.z * p.z;
}

// Returns the height under which objects are hidden by the sea. When the sea cannot hide them the
// answer is -FLT_MAX, so a comparison against it drops nothing; a camera other than the scene's
// own gets that answer too.
float REnviroMgr::HiddenBelow(const RCamera* camera)
{
    // The view's camera above the drawn sea: its surface writes depth
    // round the focus and the water clip cuts objects at the level beyond,
    // so nothing deeper than the lowest trough shows through it.
    if (m_bCameraUnderWater || m_bForcedUnderWater || !m_pSea || !m_pScene || !camera
        || camera != m_pScene->m_pCamera || !(m_pSea->m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY)
        || !m_pSea->IsOpaque())
        return -FLT_MAX;
    // One unit of margin is kept under the trough: a wave height of 2 gives -3.
    return -m_pSea->m_fWaveHeight - 1.0f;
}

// Once past the null checks, each path sets clip plane 0 on or off, so the state left by the
// object drawn before does not carry over.
void REnviroMgr::SetWaterClip(RObject* object)
{
    BEngine* engine = g_pEngine;
    if (!engine || !object)
        return;
    if (m_bCameraUnderWater) {
        engine->EnableClipPlane(0, false);
        return;
    }
    const RVector3& at = object->GetWorldPosition();
    if (m_pSea && m_pSea->NeedsClip(at.x, at.y, at.z, object->m_fRadius)) {
        static const float world[4] = { 0.0f, 1.0f, 0.0f, 0.0f };
        const bool quad = object->m_pGeometry && object->m_pGeometry->m_nType == GEOM_QUAD;
        // Quads are cut by the camera-relative plane and other geometry by the world plane y = 0.
        // UpdateWaterPlane must therefore have run for the current camera before quads are drawn.
        engine->SetClipPlane(0, quad ? m_afWaterPlane : world);
        engine->EnableClipPlane(0, true);
    } else {
        engine->EnableClipPlane(0, false);
    }
}

void REnviroMgr::SetWaterClip(RParticleEmitter* emitter)
{
    BEngine* engine = g_pEngine;
    if (!engine || !emitter)
        return;
    const RVector3& at = emitter->GetWorldPosition();
    // An emitter is tested by its lowest point, not its own height, because particles may sink
    // below a source that stands above the water. The sea is then asked about a small sphere at
    // level 0 under it.
    if (!m_bCameraUnderWater && emitter->m_fLowestPoint < 0.0f && m_pSea
        && m_pSea->NeedsClip(at.x, 0.0f, at.z, 1.0f)) {
        engine->SetClipPlane(0, m_afWaterPlane);
        engine->EnableClipPlane(0, true);
    } else {
        engine->EnableClipPlane(0, false);
    }
}

// The object plays no part in the choice: each caller gets set 0.
void REnviroMgr::SelectLights(RObject*)
{
    SelectLightSet(0);
}

void REnviroMgr::AddLandBase(RObject* object)
{
    // Null and already listed objects are ignored, so an object enters the list and the scene
    // once.
    if (!object || std::find(m_aLandBases.begin(), m_aLandBases.end(), object) != m_aLandBases.end())
        return;
    m_aLandBases.push_back(object);
    if (m_pScene)
        m_pScene->AddObject(object);
}

void REnviroMgr::RemoveLandBase(RObject* object)
{
    // An object that was not listed here is left alone, even if the scene holds it.
    const auto found = std::find(m_aLandBases.begin(), m_aLandBases.end(), object);
    if (found == m_aLandBases.end())
        return;
    m_aLandBases.erase(found);
    if (m_pScene)
        m_pScene->RemoveObject(object);
}

void REnviroMgr::UpdateOrigin()
{
    // The reflection camera is used untested and must exist by now, while scene, sea and land may
    // each be null.
    m_pReflectionCamera->SyncPosition();
    if (m_pScene)
        m_pScene->UpdateCamera();
    if (m_pSea)
        m_pSea->UpdateOrigin();
    if (m_pLand)
        m_pLand->UpdateOrigin();
}

// ---------------------------------------------------------------------------
// The reflection texture

void REnviroMgr::RenderReflection(RCamera* camera)
{
    BImage* image = m_spReflectionImage.Get();
    if (!image || !camera || !g_pEngine || !m_pReflectionViewport)
        return;
    const float now = g_pEnviroMgr ? g_pEnviroMgr->m_fTimeOfDay : 0.0f;
    const float dt = m_fNextReflection - now;
    // Skips while the next render lies up to 60 seconds ahead, unless Restore returns true. A
    // larger gap means the clock was set back: after a render at 50000 the next is due at 50060,
    // and at 20000 the gap of 30060 renders at once instead of waiting.
    if (dt > 0.0f && dt <= REFLECTION_PERIOD && !image->Restore())
        return;
    m_fNextReflection = now + REFLECTION_PERIOD;
    if (m_fNextReflection > SECONDS_PER_DAY)
        m_fNextReflection -= SECONDS_PER_DAY;

    const RVector3& eye = camera->GetWorldPosition();
    // Only x and z follow the viewer; the height stays at 5 whatever the camera's own.
    m_pReflectionCamera->SetPosition(RVector3(eye.x, 5.0f, eye.z));
    if (image->m_eUse == CUBIC_MAP) {
        for (int32_t face = 0; face < 6; ++face) {
            // Selects the cube face and must be set before the pass begins its frame on the image.
            // It goes back to 0 after the loop.
            image->m_nLevel = static_cast<uint16_t>(face);
            const CubeFace& c = kCubeFaces[face];
            RMatrix3 m;
            const RVector3 right = Cross(c.up, c.forward);
            // The rows of the rotation are the camera's right, up and forward axes in world space.
            const RVector3 rows[3] = { right, c.up, c.forward };
            for (int r = 0; r < 3; ++r) {
                m.m[r][0] = rows[r].x;
                m.m[r][1] = rows[r].y;
                m.m[r][2] = rows[r].z;
            }
            m_pReflectionCamera->m_pTransform->SetMatrix(m);
            m_pReflectionCamera->Update();
            RenderReflectionPass(camera, true);
        }
        image->m_nLevel = 0;
    } else {
        // The flat texture keeps the orientation the reflection camera already has; only its
        // position was changed.
        m_pReflectionCamera->Update();
        RenderReflectionPass(camera, false);
    }
}

// Draws one complete frame into the image: far scene, flat tint, then sun and moon. Engine, image
// and viewport are used untested, so it relies on the checks in RenderReflection.
void REnviroMgr::RenderReflectionPass(RCamera*, bool cube)
{
    BEngine* engine = g_pEngine;
    BImage* image = m_spReflectionImage.Get();
    engine->BeginFrame(image);
    // The sky and the far objects, without the sea itself.
    if (m_pSea)
        m_pSea->m_uFlags &= ~ROBJ_FLAG_DRAW_GEOMETRY;
    if (m_pScene)
        m_pScene->Render(m_pReflectionViewport, m_pReflectionCamera, SCENE_PASS_FAR);
    // HiddenBelow also reads this flag and reports nothing hidden while it is off.
    if (m_pSea)
        m_pSea->m_uFlags |= ROBJ_FLAG_DRAW_GEOMETRY;

    engine->Begin2D();
    engine->SetAlphaBlendEnable(true);
    if (cube) {
        // The water's own colour tints each face by its alpha.
        engine->SetBlendMode(BEngine::SRC_ALPHA, BEngine::INVERSE_SRC_ALPHA);
        const UColor tint = m_pReflectionMaterial ? m_pReflectionMaterial->m_cDiffuse : UColor(0xFFFFFFFFu);
        const URect& r = m_pReflectionViewport->m_rRect;
        engine->DrawTexturedRect(&r, &tint, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, false);
    } else {
        // A glint of the sun over the flat texture, then the sky's tint,
        // stronger by day.
        UColor tint = m_cSkyTint;
        // Half strength by full day, about 0.17 with the sun on the horizon and 0 at night, when
        // the tint adds nothing. Both values come from the last UpdateSky.
        tint.SetAlpha(m_fDayFactor * 0.5f);
        // The glint's coordinates run from -0.15 to 1.15, which shrinks the picture to about 197
        // of the 256 pixels. Clamping stretches its edge over the border, where wrapping would
        // show repeated pieces.
        engine->SetClampU(true, 0);
        engine->SetClampV(true, 0);
        const URect r { 0, 0, 256, 256 };
        const UColor white(0xFFFFFFFFu);
        engine->DrawTexturedRect(&r, &white, m_spSpotImg.Get(), -0.15f, -0.15f, 1.15f, 1.15f, false);
        engine->SetBlendMode(BEngine::SRC_ALPHA, BEngine::INVERSE_SRC_ALPHA);
        engine->DrawTexturedRect(&r, &tint, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, false);
    }
    engine->End2D();
    engine->Begin3D(m_pReflectionViewport);
    engine->SetCamera(m_pReflectionCamera);
    // Drawn after the tint so that it does not veil them.
    m_pSunObject->Draw(m_pReflectionCamera, nullptr);
    m_pMoonObject->Draw(m_pReflectionCamera, nullptr);
    engine->End3D();
    engine->EndFrame();
}
