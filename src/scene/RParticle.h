#pragma once

#include <cstdint>

#include "engine/RVector3.h"
#include "engine/TPtrMgr.h"

class BImage;
class PPath;
class RCamera;
class RMaterialLibrary;
class UNumberedProfile;

// Record names and the sprite list text, terminator included.
constexpr int PARTICLE_NAME_LENGTH = 32;
constexpr int PARTICLE_SPRITE_TEXT_LENGTH = 64;
// The sprite table always holds this many rectangles.
constexpr int PARTICLE_SPRITE_COUNT = 256;
// Blend keys an effect may name.
constexpr int PARTICLE_BLEND_MAX = 16;
// Most particles one effect may keep alive: the slots and billboards of an
// emitter are allocated once at this size, so a larger count in the file is
// refused rather than allocated.
constexpr int32_t PARTICLE_EFFECT_COUNT_MAX = 10000;
// Image use of effect sprites drawn with alpha.
constexpr int32_t IMAGE_USE_PARTICLE = 16;
// Flags of the blend materials of sea patches.
constexpr uint32_t PARTICLE_BLEND_MATERIAL_FLAGS = 0x207;

// Particle type flags.
constexpr uint32_t PTYPE_VELOCITY = 0x1;
constexpr uint32_t PTYPE_DECAY = 0x2;
constexpr uint32_t PTYPE_ACCEL = 0x4;
constexpr uint32_t PTYPE_ANIMATE = 0x8;
constexpr uint32_t PTYPE_LINEAR_WIDTH = 0x10;
constexpr uint32_t PTYPE_LINEAR_HEIGHT = 0x20;
constexpr uint32_t PTYPE_LINEAR_COLOR = 0x40;
constexpr uint32_t PTYPE_LINEAR_EMISSIVE = 0x80;
constexpr uint32_t PTYPE_RETAIN_VELOCITY = 0x100;
constexpr uint32_t PTYPE_REGISTER_BOTTOM = 0x200;
constexpr uint32_t PTYPE_REGISTER_TOP = 0x400;
constexpr uint32_t PTYPE_GRAVITY_HEIGHT = 0x800;
constexpr uint32_t PTYPE_RANDOM_SPRITE = 0x1000;
constexpr uint32_t PTYPE_LOOP = 0x2000;
constexpr uint32_t PTYPE_LOCAL = 0x4000;
constexpr uint32_t PTYPE_RAMP = 0x8000;
constexpr uint32_t PTYPE_STAGED_WIDTH = 0x10000;
constexpr uint32_t PTYPE_STAGED_HEIGHT = 0x20000;
constexpr uint32_t PTYPE_STAGED_COLOR = 0x40000;
constexpr uint32_t PTYPE_STAGED_EMISSIVE = 0x80000;
constexpr uint32_t PTYPE_SEA_BLEND = 0x100000;

// Light effect flags.
constexpr uint32_t PLIGHT_VELOCITY = 0x1;
constexpr uint32_t PLIGHT_DECAY = 0x2;
constexpr uint32_t PLIGHT_ACCEL = 0x4;
constexpr uint32_t PLIGHT_ATTACH = 0x8;
constexpr uint32_t PLIGHT_LINEAR_AMBIENT = 0x10;
constexpr uint32_t PLIGHT_LINEAR_DIFFUSE = 0x20;
constexpr uint32_t PLIGHT_LINEAR_SPECULAR = 0x40;
constexpr uint32_t PLIGHT_LINEAR_RANGE = 0x80;
constexpr uint32_t PLIGHT_FLICKER = 0x100;
constexpr uint32_t PLIGHT_RAMP = 0x200;
constexpr uint32_t PLIGHT_STAGED_AMBIENT = 0x400;
constexpr uint32_t PLIGHT_STAGED_DIFFUSE = 0x800;
constexpr uint32_t PLIGHT_STAGED_SPECULAR = 0x1000;
constexpr uint32_t PLIGHT_STAGED_RANGE = 0x2000;

// Particle effect flags.
constexpr uint32_t PEFFECT_LOOP = 0x1;
constexpr uint32_t PEFFECT_IMPULSE_RADIAL = 0x2;
constexpr uint32_t PEFFECT_IMPULSE_UP = 0x4;
constexpr uint32_t PEFFECT_IMPULSE_ACQUIRE = 0x8;
constexpr uint32_t PEFFECT_IMPULSE_PARAM = 0x10;
constexpr uint32_t PEFFECT_RANDOM_TYPE = 0x20;
constexpr uint32_t PEFFECT_LIT = 0x40;
constexpr uint32_t PEFFECT_POINTS = 0x80;
constexpr uint32_t PEFFECT_PLANAR = 0x100;
constexpr uint32_t PEFFECT_RECYCLE = 0x200;
constexpr uint32_t PEFFECT_ALPHA = 0x400;
constexpr uint32_t PEFFECT_CYCLE_TYPE = 0x800;
constexpr uint32_t PEFFECT_CONTINUOUS = 0x1000;
constexpr uint32_t PEFFECT_RANDOM_VELOCITY = 0x2000;
constexpr uint32_t PEFFECT_IMPULSE_ROTATE = 0x4000;

// The stage of a three-stage life at an age: a runs 0..1 over the ramp-up,
// b runs 0..1 over the ramp-down.
struct RParticleStage
{
    float a = 0.0f;
    float b = 0.0f;
};
RParticleStage GetParticleStage(float age, float rampUpEnd, float sustainEnd, float lifetime);

// One quantity that changes over a life: start, first and second change.
// Staged: start + d1 * a + d2 * b; linear: start + d1 * age / lifetime.
struct RParticleRamp
{
    float start = 0.0f;
    float d1 = 0.0f;
    float d2 = 0.0f;
    float Staged(const RParticleStage& s) const { return start + d1 * s.a + d2 * s.b; }
    float Linear(float t) const { return start + d1 * t; }
};
struct RParticleRamp3
{
    RVector3 start;
    RVector3 d1;
    RVector3 d2;
    RVector3 Staged(const RParticleStage& s) const { return start + d1 * s.a + d2 * s.b; }
    RVector3 Linear(float t) const { return start + d1 * t; }
};

// What one particle looks like and how it moves over its life.
struct RParticleType
{
    uint32_t m_uFlags = 0;
    char m_sName[PARTICLE_NAME_LENGTH] = {};
    float m_fRampUpEnd = 0.0f;
    float m_fSustainEnd = 0.0f;
    float m_fLifetime = 1.0f;
    RVector3 m_vLocation;
    RVector3 m_vVelocity;
    RVector3 m_vAccel;
    RVector3 m_vDecay { 1.0f, 1.0f, 1.0f };
    RVector3 m_vDecayFrame { 1.0f, 1.0f, 1.0f };
    uint16_t m_uFirstSprite = 0;
    uint16_t m_uSpriteRange = 0;
    float m_fFramePeriod = 0.0f;
    uint16_t m_uBlend = 0;
    RParticleRamp m_aColor[4]
        = { { 1.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
    RParticleRamp m_Emissive;
    RParticleRamp m_Width { 1.0f, 0.0f, 0.0f };
    RParticleRamp m_Height { 1.0f, 0.0f, 0.0f };
    RParticleType* m_pMorph = nullptr;
    RParticleType* m_pSpawn = nullptr;
    float m_fSpawnInterval = 0.0f;
    int32_t m_nSpawnCount = 0;
    int32_t m_nSortHint = 0;
    // Table indices of Morph and Spawn until the whole file is read.
    int32_t m_nMorphIndex = -1;
    int32_t m_nSpawnIndex = -1;
};

// A dynamic light that an effect carries.
struct RLightEffect
{
    uint32_t m_uFlags = 0;
    char m_sName[PARTICLE_NAME_LENGTH] = {};
    float m_fRampUpEnd = 0.0f;
    float m_fSustainEnd = 0.0f;
    float m_fLifetime = 0.0f;
    RVector3 m_vLocation;
    RVector3 m_vVelocity;
    RVector3 m_vAccel;
    RVector3 m_vDecay { 1.0f, 1.0f, 1.0f };
    RParticleRamp3 m_Ambient;
    RParticleRamp3 m_Diffuse;
    RParticleRamp3 m_Specular;
    RParticleRamp m_Range { 100.0f, 0.0f, 0.0f };
    float m_fAttenConstant = 1.0f;
    float m_fAttenLinear = 0.0f;
    float m_fAttenQuadratic = 0.0f;
    float m_fFlicker = 0.0f;
    float m_fFlickerPeriod = 0.0f;
};

// How many particles of which types one effect emits, with which image.
struct RParticleEffect
{
    RParticleEffect();
    ~RParticleEffect();
    RParticleEffect(const RParticleEffect&) = delete;
    RParticleEffect& operator=(const RParticleEffect&) = delete;

    // Raises every reachable type's Decay to the power dt (once per type).
    void UpdateDecay(float dt);

    uint32_t m_uFlags = 0;
    char m_sName[PARTICLE_NAME_LENGTH] = {};
    TPtr<BImage> m_spImage;
    float m_fDuration = 1.0f;
    float m_fEmitRadius = 0.0f;
    int32_t m_nStartCount = 1;
    int32_t m_nCount = 1;
    RVector3 m_vImpulse;
    RVector3 m_vRandomVelocity;
    float m_fEmitInterval = 0.0f;
    RParticleType** m_aParticleTypes = nullptr;
    int32_t m_nTypeCount = 0;
    RLightEffect* m_pLightEffect = nullptr;
    RMaterialLibrary* m_pBlendLibrary = nullptr;
    float m_fLODRangeSq = 0.0f;
    RParticleEffect* m_pLODNext = nullptr;
    RParticleEffect* m_pMorph = nullptr;
    RParticleEffect* m_pSpawn = nullptr;
    float m_fSpawnInterval = 0.0f;
    int32_t m_nSpawnCount = 0;
    int32_t m_nMorphIndex = -1;
    int32_t m_nSpawnIndex = -1;
};

// The particle definition file and its four process-wide tables: sprites,
// particle types, light effects and effects, looked up by name without
// regard to case. Records are validated as they are read; a record the game
// could not play (no types, an empty sprite or frame range, a stage time or
// rate that is not positive, a duplicate name) is left out with a log line.
class RParticle
{
public:
    static void LoadDefinitions(const PPath& folder, const char* name);
    static void Unload();

    static RParticleType* FindParticleType(const char* name, int* index);
    static RLightEffect* FindLightEffect(const char* name, int* index);
    static RParticleEffect* FindEffect(const char* name, int* index);
    static RParticleType* GetParticleType(int index);
    static RParticleEffect* GetEffect(int index);
    static RLightEffect* GetLightEffect(int index);
    static int GetParticleTypeCount();
    static int GetLightEffectCount();
    static int GetEffectCount();

    static bool GetSpriteUV(int sprite, const BImage* image, float uv[4]);
    static const int32_t* GetSprite(int sprite);

    // The level of an effect to play at a position: LODNext is followed while
    // the LOD camera is farther than a level's range; null past the chain.
    static RParticleEffect* SelectLevel(RParticleEffect* effect, const RVector3& position);
    static void SetLODCamera(RCamera* camera);

    // lo + (hi - lo) x r / 32767 with r from the engine generator.
    static float RandomRange(float lo, float hi);
};
