#pragma once

#include <cstdint>

#include "engine/RVector3.h"
#include "engine/UColor.h"

class BTextureStage;
class RLightObject;
class RMaterial;

// What the device engine reads of the scene's light objects and materials.
// The scene defines the two Describe functions beside its classes (the light
// object and the material); until it does, the engine's own definitions say
// "nothing known" and the device draws without those lights and materials.

// One light as the device sends it: world position, the third row of its
// world rotation as direction, the colours, range and attenuation.
struct BLightDesc
{
    uint32_t flags = 0; // 0x100: switched off
    int32_t kind = 0; // 0 directional, 1 point, 2 spot
    float ambient[3] = { 0, 0, 0 };
    float diffuse[3] = { 1, 1, 1 };
    float specular[3] = { 0, 0, 0 };
    float range = 0.0f;
    float attenuation[3] = { 0, 0, 0 };
    RVector3 position;
    RVector3 direction = RVector3(0.0f, 0.0f, 1.0f);
};
constexpr uint32_t LIGHT_FLAG_OFF = 0x100;

// False when the light cannot be described (it has no transform). The light
// brings its transform up to date first.
bool DescribeLight(RLightObject* light, BLightDesc* desc);

// A material as ApplyMaterial needs it: its flags (the changed bit 0x80000000
// among them, which the engine clears), colours, z-bias, blend factors and
// the leading stages that carry an image or an operation.
struct BMaterialDesc
{
    uint32_t* flags = nullptr;
    UColor diffuse = UColor(0xFFA0A0A0u);
    UColor ambient = UColor(0xFFA0A0A0u);
    UColor specular = UColor(0xFF000000u);
    UColor emissive = UColor(0xFF000000u);
    float power = 0.0f;
    int32_t zBias = 0;
    int32_t srcBlend = 1;
    int32_t dstBlend = 0;
    int32_t stageCount = 0; // the smaller of the set stages and the material's count
    const BTextureStage* stages = nullptr;
};

// Material flags the engine reads.
constexpr uint32_t MATERIAL_GOURAUD = 0x1;
constexpr uint32_t MATERIAL_LIGHTING = 0x2;
constexpr uint32_t MATERIAL_FOG = 0x4;
constexpr uint32_t MATERIAL_CULL = 0x8;
constexpr uint32_t MATERIAL_ALPHA_TEST = 0x20;
constexpr uint32_t MATERIAL_ZTEST = 0x200;
constexpr uint32_t MATERIAL_NO_ZWRITE = 0x400;
constexpr uint32_t MATERIAL_SPECULAR = 0x800;
constexpr uint32_t MATERIAL_ALPHA_BLEND = 0x1000;
constexpr uint32_t MATERIAL_VERTEX_DIFFUSE = 0x2000;
constexpr uint32_t MATERIAL_RANGE_FOG = 0x4000;
constexpr uint32_t MATERIAL_EDGE_ANTIALIAS = 0x8000;
constexpr uint32_t MATERIAL_CHANGED = 0x80000000u;

// False when nothing is known of the material.
bool DescribeMaterial(RMaterial* material, BMaterialDesc* desc);
