/*
 * Loads the particle definitions of a numbered profile into tables shared by the whole module and
 * answers lookups by name, by index and by distance. LoadDefinitions reads the sprite rectangles,
 * then particle types, light effects and effects, in that order because an effect looks up its
 * types and its light by name while it is being read. Morph and Spawn partners are first kept as
 * table indices and become pointers once the sections are read. The tables own the records, so a
 * pointer handed out is good only until Unload. A record with a bad value is logged and dropped,
 * and reading goes on with the next section.
 */
#include "scene/RParticle.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UColor.h"
#include "engine/UNumberedProfile.h"
#include "engine/UObjectRegistry.h"
#include "engine/UPoint.h"
#include "engine/URect.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "scene/RCamera.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/SObjectParticle.h"

namespace {

// Records live behind their own allocation, so growing a table never moves a
// record that another one points to.
struct Tables
{
    // Left, top, right and bottom in image pixels; row 0 is sprite 1 of the profile. A row that no
    // profile has set stays all zero.
    int32_t sprites[PARTICLE_SPRITE_COUNT][4] = {};
    std::vector<std::unique_ptr<RParticleType>> types;
    std::vector<std::unique_ptr<RLightEffect>> lights;
    std::vector<std::unique_ptr<RParticleEffect>> effects;
};
Tables g_tables;
// The camera SelectLevel measures from, not owned here. While it is null no level is chosen by
// distance.
RCamera* g_pLODCamera = nullptr;

// Linear search that ignores case; the first match wins. The index is set to -1 up front, so a
// null name or a miss gives -1 together with the null result.
template <class T> T* FindByName(std::vector<std::unique_ptr<T>>& table, const char* name, int* index)
{
    if (index)
        *index = -1;
    if (!name)
        return nullptr;
    for (size_t i = 0; i < table.size(); ++i) {
        if (strcasecmp(table[i]->m_sName, name) == 0) {
            if (index)
                *index = static_cast<int>(i);
            return table[i].get();
        }
    }
    return nullptr;
}

bool Finite(float f)
{
    return std::isfinite(f);
}
bool Finite(const RVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// One section being read: its name and the profile, with typed getters that
// say whether the key was there.
struct Section
{
    UNumberedProfile& profile;
    char name[32];

    bool Float(const char* key, float* out, float def) { return profile.GetFloat(name, key, out, def); }
    bool Int(const char* key, int* out, int def)
    {
        *out = def;
        return profile.GetInt(name, key, out, def);
    }
    bool Bool(const char* key, bool def)
    {
        bool b = def;
        profile.GetBool(name, key, &b, def);
        return b;
    }
    bool Vector(const char* key, RVector3* out) { return profile.GetVector(name, key, out, 1.0f); }
    bool String(const char* key, char* out, int size) { return profile.GetString(name, key, out, "", size); }
    // Leaves out untouched when the key is missing, so the caller's own defaults stay in force.
    bool Color(const char* key, float out[4])
    {
        UColor c;
        if (!profile.GetColor(name, key, &c))
            return false;
        c.GetFloat(&out[0], &out[1], &out[2], &out[3]);
        return true;
    }
    // Only writes the log line; ReadKind is the one that drops the record.
    void Refuse(const char* kind, const char* record, const char* why)
    {
        LogPrintf("%s: %s %s (section %s) left out: %s\n", profile.GetFileName(), kind, record, name, why);
    }
};

// The life of a record: RampUp, Sustain and RampDown in three stages, else
// one Duration. Each stage must last a while: the ramps divide by them.
bool ReadLife(Section& s, bool* ramp, float* rampUpEnd, float* sustainEnd, float* lifetime)
{
    float up = 1.0f;
    *ramp = s.Float("RampUp", &up, 1.0f);
    if (*ramp) {
        // The ends are running sums, not lengths: RampUp 1, Sustain 2 and RampDown 1 give 1, 3 and
        // 4. RampUp 100000000 with Sustain 1 is refused, because the float sum stays at 100000000
        // and the sustain stage vanishes.
        float sustain = 1.0f, down = 1.0f;
        s.Float("Sustain", &sustain, 1.0f);
        s.Float("RampDown", &down, 1.0f);
        *rampUpEnd = up;
        *sustainEnd = up + sustain;
        *lifetime = up + sustain + down;
        // Each stage must still show once summed: a stage too short for the
        // float sum would divide by zero all the same.
        return up > 0.0f && *sustainEnd > up && *lifetime > *sustainEnd && Finite(*lifetime);
    }
    float duration = 1.0f;
    s.Float("Duration", &duration, 1.0f);
    *lifetime = duration;
    // NaN fails the first comparison; infinity passes it and is caught by the second.
    return duration > 0.0f && Finite(duration);
}

// A ramped quantity from its plain, Sustain and End keys; the two flags say
// which form it took.
template <class Ramp, class Value, class Reader>
bool ReadRamp(Ramp& ramp, const Value& start, bool rampLife, Reader read, const char* sustainKey,
    const char* endKey, uint32_t* flags, uint32_t staged, uint32_t linear)
{
    // The differences are stored, not the targets: start 2, sustain 6 and end 1 give d1 = 4 and d2
    // = -5, so start + d1 + d2 is the end value. Without a sustain value the same start and end
    // give the single step d1 = -1.
    ramp.start = start;
    Value sustain = start, end = start;
    // A Sustain key counts only in a record with a three-stage life; with a plain Duration it is
    // not even read.
    const bool hasSustain = rampLife && read(sustainKey, &sustain);
    const bool hasEnd = read(endKey, &end);
    if (hasSustain) {
        ramp.d1 = sustain - start;
        // start - start is a zero of whatever type Value is, so the template serves floats and
        // vectors alike. Without an End key the quantity keeps its sustain value through the ramp
        // down.
        ramp.d2 = hasEnd ? end - sustain : start - start;
        *flags |= staged;
    } else if (hasEnd) {
        ramp.d1 = end - start;
        *flags |= linear;
    }
    // The differences are tested as well as the start, since two finite values can still overflow
    // when subtracted.
    return Finite(ramp.d1) && Finite(ramp.d2) && Finite(ramp.start);
}

// The reason in why is set ahead of each group of checks, so that a false return leaves the
// fitting text for ReadKind to log. A new check needs its own text set before it.
bool ReadParticleType(Section& s, RParticleType& t, const char** why)
{
    *why = "a stage time is not positive";
    bool ramp = false;
    if (!ReadLife(s, &ramp, &t.m_fRampUpEnd, &t.m_fSustainEnd, &t.m_fLifetime))
        return false;
    if (ramp)
        t.m_uFlags |= PTYPE_RAMP;
    auto flag = [&](bool on, uint32_t f) {
        if (on)
            t.m_uFlags |= f;
    };
    *why = "a value is not a finite number";
    s.Vector("Location", &t.m_vLocation);
    flag(s.Bool("Local", false), PTYPE_LOCAL);
    // Velocity, Accel and Decay are flagged by the presence of their key, not by the value: a zero
    // vector written in the profile still sets the flag.
    flag(s.Vector("Velocity", &t.m_vVelocity), PTYPE_VELOCITY);
    flag(s.Vector("Accel", &t.m_vAccel), PTYPE_ACCEL);
    flag(s.Vector("Decay", &t.m_vDecay), PTYPE_DECAY);
    if (!Finite(t.m_vLocation) || !Finite(t.m_vVelocity) || !Finite(t.m_vAccel) || !Finite(t.m_vDecay))
        return false;
    flag(s.Bool("RetainVelocity", false), PTYPE_RETAIN_VELOCITY);

    auto readFloat = [&](const char* key, float* out) { return s.Float(key, out, *out); };
    float width = 1.0f, height = 1.0f;
    s.Float("Width", &width, 1.0f);
    s.Float("Height", &height, 1.0f);
    if (!ReadRamp(t.m_Width, width, ramp, readFloat, "WidthSustain", "WidthEnd", &t.m_uFlags,
            PTYPE_STAGED_WIDTH, PTYPE_LINEAR_WIDTH)
        || !ReadRamp(t.m_Height, height, ramp, readFloat, "HeightSustain", "HeightEnd", &t.m_uFlags,
            PTYPE_STAGED_HEIGHT, PTYPE_LINEAR_HEIGHT))
        return false;
    flag(s.Bool("GravityHeight", false), PTYPE_GRAVITY_HEIGHT);
    flag(s.Bool("RegisterTop", false), PTYPE_REGISTER_TOP);
    // RegisterBottom wins when both keys are on; the top flag is cleared so the two never leave
    // here together.
    if (s.Bool("RegisterBottom", false)) {
        t.m_uFlags &= ~PTYPE_REGISTER_TOP;
        t.m_uFlags |= PTYPE_REGISTER_BOTTOM;
    }

    // A sea-blend type takes a material from its effect's blend library instead of a sprite, so
    // its Animate and Sprite keys are not read. Blend 0 stands for the default material in entry
    // 0.
    if (s.Bool("SeaBlend", false)) {
        t.m_uFlags |= PTYPE_SEA_BLEND;
        int blend = 1;
        s.Int("Blend", &blend, 1);
        if (blend < 0 || blend > PARTICLE_BLEND_MAX) {
            *why = "its blend number is out of range";
            return false;
        }
        t.m_uBlend = static_cast<uint16_t>(blend);
    } else {
        UPoint animate { 0, 0 };
        if (s.profile.GetPoint(s.name, "Animate", &animate)) {
            *why = "its frame range is empty or outside the sprite table";
            // The range counts from 1 and its end is exclusive, which is why y may be one past the
            // last sprite. x 1 and y 5 become first sprite 0 and range 4, that is sprites 1 to 4
            // of the profile.
            if (animate.x < 1 || animate.x >= animate.y || animate.y > PARTICLE_SPRITE_COUNT + 1)
                return false;
            t.m_uFlags |= PTYPE_ANIMATE;
            t.m_uFirstSprite = static_cast<uint16_t>(animate.x - 1);
            t.m_uSpriteRange = static_cast<uint16_t>(animate.y - animate.x);
            // Loop takes precedence: Random is looked at only when Loop is off.
            if (s.Bool("Loop", false))
                t.m_uFlags |= PTYPE_LOOP;
            else if (s.Bool("Random", false))
                t.m_uFlags |= PTYPE_RANDOM_SPRITE;
            float rate = 10.0f;
            s.Float("FrameRate", &rate, 10.0f);
            *why = "its frame rate is not positive";
            // The negated comparison also refuses NaN, which a plain rate <= 0 would let through.
            // A rate of 10 is stored as a period of 0.1.
            if (!(rate > 0.0f) || !Finite(rate))
                return false;
            t.m_fFramePeriod = 1.0f / rate;
        } else {
            char text[PARTICLE_SPRITE_TEXT_LENGTH] = {};
            s.profile.GetString(s.name, "Sprite", text, "1", sizeof(text));
            int a = 1;
            s.profile.GetListInt(text, 0, &a);
            int b = a;
            s.profile.GetListInt(text, 1, &b);
            *why = "its sprite is outside the sprite table";
            // Two different numbers, in either order, make a range with an exclusive upper end,
            // from which a sprite is picked at random: 3 and 7, or 7 and 3, give first sprite 2
            // and range 4. Equal numbers mean one sprite, so the upper limit is then one lower.
            const int lo = a < b ? a : b, hi = a < b ? b : a;
            if (lo < 1 || hi > PARTICLE_SPRITE_COUNT + (a != b ? 1 : 0))
                return false;
            t.m_uFirstSprite = static_cast<uint16_t>(lo - 1);
            t.m_uSpriteRange = static_cast<uint16_t>(a != b ? hi - lo : 1);
            if (a != b)
                t.m_uFlags |= PTYPE_RANDOM_SPRITE;
        }
    }

    *why = "a value is not a finite number";
    // Opaque white stays when the profile gives no Color.
    float color[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    s.Color("Color", color);
    // These two stay unset when their key is missing, so they may be read only under hasSustain
    // and hasEnd.
    float sustain[4], end[4];
    const bool hasSustain = ramp && s.Color("ColorSustain", sustain);
    const bool hasEnd = s.Color("ColorEnd", end);
    // The rule of ReadRamp again, written out because a colour key yields four channels at once
    // and one flag covers them all. Alpha 1 with only a ColorEnd of alpha 0 gives d1 = -1 and d2 =
    // 0 in the fourth channel.
    for (int i = 0; i < 4; ++i) {
        RParticleRamp& r = t.m_aColor[i];
        r = RParticleRamp { color[i], 0.0f, 0.0f };
        if (hasSustain) {
            r.d1 = sustain[i] - color[i];
            r.d2 = hasEnd ? end[i] - sustain[i] : 0.0f;
        } else if (hasEnd) {
            r.d1 = end[i] - color[i];
        }
    }
    if (hasSustain)
        t.m_uFlags |= PTYPE_STAGED_COLOR;
    else if (hasEnd)
        t.m_uFlags |= PTYPE_LINEAR_COLOR;

    float emissive = 0.0f;
    s.Float("Emissive", &emissive, 0.0f);
    if (!ReadRamp(t.m_Emissive, emissive, ramp, readFloat, "EmissiveSustain", "EmissiveEnd", &t.m_uFlags,
            PTYPE_STAGED_EMISSIVE, PTYPE_LINEAR_EMISSIVE))
        return false;
    int sortHint = 0;
    s.Int("SortHint", &sortHint, 0);
    t.m_nSortHint = sortHint;
    return true;
}

// Works like ReadParticleType: the life comes first because its ramp result decides whether the
// Sustain keys below are read, and why is set before the checks it explains.
bool ReadLightEffect(Section& s, RLightEffect& l, const char** why)
{
    *why = "a stage time is not positive";
    bool ramp = false;
    if (!ReadLife(s, &ramp, &l.m_fRampUpEnd, &l.m_fSustainEnd, &l.m_fLifetime))
        return false;
    if (ramp)
        l.m_uFlags |= PLIGHT_RAMP;
    auto flag = [&](bool on, uint32_t f) {
        if (on)
            l.m_uFlags |= f;
    };
    *why = "a value is not a finite number";
    s.Vector("Location", &l.m_vLocation);
    flag(s.Bool("Attach", false), PLIGHT_ATTACH);
    flag(s.Vector("Velocity", &l.m_vVelocity), PLIGHT_VELOCITY);
    flag(s.Vector("Accel", &l.m_vAccel), PLIGHT_ACCEL);
    flag(s.Vector("Decay", &l.m_vDecay), PLIGHT_DECAY);
    if (!Finite(l.m_vLocation) || !Finite(l.m_vVelocity) || !Finite(l.m_vAccel) || !Finite(l.m_vDecay))
        return false;

    auto readFloat = [&](const char* key, float* out) { return s.Float(key, out, *out); };
    auto readVector = [&](const char* key, RVector3* out) { return s.Vector(key, out); };
    float range = 100.0f;
    s.Float("Range", &range, 100.0f);
    if (!ReadRamp(l.m_Range, range, ramp, readFloat, "RangeSustain", "RangeEnd", &l.m_uFlags,
            PLIGHT_STAGED_RANGE, PLIGHT_LINEAR_RANGE))
        return false;
    s.Float("AttenConstant", &l.m_fAttenConstant, 1.0f);
    s.Float("AttenLinear", &l.m_fAttenLinear, 0.0f);
    s.Float("AttenQuadratic", &l.m_fAttenQuadratic, 0.0f);
    if (!Finite(l.m_fAttenConstant) || !Finite(l.m_fAttenLinear) || !Finite(l.m_fAttenQuadratic))
        return false;
    // Each row ties a ramp to its three keys and its two flags, so the loop below treats the three
    // colours alike. The staged and linear flags must stay in this order, as ReadRamp takes them
    // by position.
    struct Colour
    {
        RParticleRamp3* ramp;
        const char* key;
        const char* sustain;
        const char* end;
        uint32_t staged, linear;
    } colours[] = {
        { &l.m_Ambient, "Ambient", "AmbientSustain", "AmbientEnd", PLIGHT_STAGED_AMBIENT,
            PLIGHT_LINEAR_AMBIENT },
        { &l.m_Diffuse, "Diffuse", "DiffuseSustain", "DiffuseEnd", PLIGHT_STAGED_DIFFUSE,
            PLIGHT_LINEAR_DIFFUSE },
        { &l.m_Specular, "Specular", "SpecularSustain", "SpecularEnd", PLIGHT_STAGED_SPECULAR,
            PLIGHT_LINEAR_SPECULAR },
    };
    for (const Colour& c : colours) {
        RVector3 start;
        s.Vector(c.key, &start);
        if (!ReadRamp(*c.ramp, start, ramp, readVector, c.sustain, c.end, &l.m_uFlags, c.staged, c.linear))
            return false;
    }
    // The presence of Flicker switches it on; without that key FlickerRate is not read. The rate
    // is kept as a period, so 10 becomes 0.1.
    if (s.Float("Flicker", &l.m_fFlicker, 1.0f)) {
        l.m_uFlags |= PLIGHT_FLICKER;
        float rate = 10.0f;
        s.Float("FlickerRate", &rate, 10.0f);
        *why = "its flicker rate is not positive";
        if (!(rate > 0.0f) || !Finite(rate) || !Finite(l.m_fFlicker))
            return false;
        l.m_fFlickerPeriod = 1.0f / rate;
    }
    return true;
}

// An image already registered under this name is shared, whatever use it was loaded for; only a
// miss goes to the engine. When neither has it, the effect is kept without an image and without
// the alpha flag.
void LoadEffectImage(RParticleEffect& e, const char* image, bool alpha)
{
    BImage* found = g_pObjectRegistry
        ? static_cast<BImage*>(g_pObjectRegistry->GetObject(image, BImageSignature))
        : nullptr;
    if (!found && g_pEngine)
        found = g_pEngine->LoadImage(
            nullptr, image, alpha ? IMAGE_USE_PARTICLE : IMAGE_USE_TEXTURE_MAP, 0, 0, 0);
    if (!found)
        return;
    e.m_spImage = found;
    if (alpha)
        e.m_uFlags |= PEFFECT_ALPHA;
}

void LoadBlendMaterials(Section& s, RParticleEffect& e)
{
    // Stops at the first missing key, so the Blend numbers must run from 1 without a gap: with
    // Blend1 and Blend3 only the first is loaded. An effect without Blend1 gets no library at all.
    for (int n = 1; n <= PARTICLE_BLEND_MAX; ++n) {
        char key[16];
        std::snprintf(key, sizeof(key), "Blend%d", n);
        char material[PARTICLE_SPRITE_TEXT_LENGTH] = {};
        if (!s.String(key, material, sizeof(material)))
            break;
        if (!e.m_pBlendLibrary) {
            // Entry 0 is the default, so Blend n in a particle type is entry n.
            e.m_pBlendLibrary = new RMaterialLibrary(PARTICLE_BLEND_MAX);
            e.m_pBlendLibrary->AddCopy(*RMaterialLibrary::GetDefaultMaterial());
        }
        RMaterial m;
        m.Set(material, material, IMAGE_USE_PARTICLE, nullptr, PARTICLE_BLEND_MATERIAL_FLAGS);
        // Stage 0 exists only if the image was found, and the texture settings below need it.
        if (m.GetStage(0)) {
            m.SetTexCoordIndex(0, 2);
            m.SetTexGen(0, 1);
            m.SetClampU(0, true);
            m.SetClampV(0, true);
            m.SetMinFilter(0, true);
            m.SetMagFilter(0, true);
        } else {
            // A missing image leaves the patch untextured, not the game ended.
            LogPrintf("%s: blend material %s of effect %s has no image\n", s.profile.GetFileName(), material,
                e.m_sName);
        }
        // Added even when its image is missing; skipping it would shift each later material and
        // break the match between Blend n and entry n.
        e.m_pBlendLibrary->AddCopy(m);
    }
}

// Names are looked up while the record is being read and the record is not yet in its table, so
// types and lights must be loaded before, and effects can refer only to earlier ones.
bool ReadEffect(Section& s, RParticleEffect& e, const char** why)
{
    auto flag = [&](bool on, uint32_t f) {
        if (on)
            e.m_uFlags |= f;
    };
    char image[PARTICLE_SPRITE_TEXT_LENGTH] = {};
    if (s.String("Image", image, sizeof(image)) && image[0])
        LoadEffectImage(e, image, s.Bool("Alpha", true));
    *why = "a value is not a finite number";
    s.Float("Duration", &e.m_fDuration, 1.0f);
    s.Int("StartCount", &e.m_nStartCount, 1);
    s.Int("Count", &e.m_nCount, 1);
    s.Vector("Impulse", &e.m_vImpulse);
    flag(s.Vector("RandomVelocity", &e.m_vRandomVelocity), PEFFECT_RANDOM_VELOCITY);
    s.Float("EmitInterval", &e.m_fEmitInterval, 0.0f);
    // Zero or a negative interval leaves the effect without the continuous flag.
    flag(e.m_fEmitInterval > 0.0f, PEFFECT_CONTINUOUS);
    s.Float("EmitRadius", &e.m_fEmitRadius, 0.0f);
    if (!Finite(e.m_fDuration) || !Finite(e.m_vImpulse) || !Finite(e.m_vRandomVelocity)
        || !Finite(e.m_fEmitInterval) || !Finite(e.m_fEmitRadius))
        return false;
    *why = "its particle counts are out of range";
    if (e.m_nCount < 0 || e.m_nCount > PARTICLE_EFFECT_COUNT_MAX || e.m_nStartCount < 0)
        return false;

    char text[PARTICLE_SPRITE_TEXT_LENGTH] = {};
    // An unknown light name just leaves a null pointer, whereas an unknown particle type further
    // down refuses the whole effect.
    if (s.String("LightEffect", text, sizeof(text)))
        e.m_pLightEffect = RParticle::FindLightEffect(text, nullptr);
    flag(s.Bool("Loop", false), PEFFECT_LOOP);
    flag(s.Bool("ImpulseRadial", false), PEFFECT_IMPULSE_RADIAL);
    flag(s.Bool("ImpulseUp", false), PEFFECT_IMPULSE_UP);
    flag(s.Bool("ImpulseAcquire", true), PEFFECT_IMPULSE_ACQUIRE);
    flag(s.Bool("ImpulseParam", true), PEFFECT_IMPULSE_PARAM);
    flag(s.Bool("ImpulseRotate", false), PEFFECT_IMPULSE_ROTATE);
    flag(s.Bool("RandomType", false), PEFFECT_RANDOM_TYPE);
    flag(s.Bool("CycleType", false), PEFFECT_CYCLE_TYPE);
    flag(s.Bool("Lit", false), PEFFECT_LIT);
    flag(s.Bool("Points", false), PEFFECT_POINTS);
    flag(s.Bool("EmitPlanar", false), PEFFECT_PLANAR);
    flag(s.Bool("Recycle", false), PEFFECT_RECYCLE);

    int typeCount = 1;
    s.Int("TypeCount", &typeCount, 1);
    *why = "it has no particle types";
    if (typeCount < 1)
        return false;
    // Collected here first, so that a bad TypeN returns before the effect holds a half-filled
    // array. Each of the TypeCount keys has to name a known type.
    std::vector<RParticleType*> types;
    for (int n = 1; n <= typeCount; ++n) {
        char key[24];
        std::snprintf(key, sizeof(key), "Type%d", n);
        char typeName[PARTICLE_SPRITE_TEXT_LENGTH] = {};
        *why = "a particle type key is missing or names no particle type";
        if (!s.String(key, typeName, sizeof(typeName)))
            return false;
        RParticleType* type = RParticle::FindParticleType(typeName, nullptr);
        if (!type)
            return false;
        types.push_back(type);
    }
    // The effect owns this array but not the types in it. If a later check refuses the effect, its
    // destructor frees the array.
    e.m_aParticleTypes = new RParticleType*[types.size()];
    std::memcpy(e.m_aParticleTypes, types.data(), types.size() * sizeof(RParticleType*));
    e.m_nTypeCount = typeCount;

    LoadBlendMaterials(s, e);

    float lodRange = 100000.0f;
    s.Float("LODRange", &lodRange, 100000.0f);
    *why = "a value is not a finite number";
    if (!Finite(lodRange))
        return false;
    // Squared once here so that SelectLevel can compare squared distances without a root: range
    // 100 is stored as 10000.
    e.m_fLODRangeSq = lodRange * lodRange;
    // This effect is not in the table yet, so LODNext can find only earlier effects. Chains built
    // this way cannot form a ring, which the loops in SelectLevel and UpdateDecay need in order to
    // end.
    if (s.String("LODNext", text, sizeof(text)))
        e.m_pLODNext = RParticle::FindEffect(text, nullptr);
    return true;
}

// Morph and Spawn name records of the same kind read so far, the record
// itself included; what follows in the file is not found.
template <class T>
void ReadLinks(Section& s, std::vector<std::unique_ptr<T>>& table, T& record, const char** why, bool* ok)
{
    char text[PARTICLE_SPRITE_TEXT_LENGTH] = {};
    // A record that names itself gets the index it will have once ReadKind appends it: with five
    // records in the table that is 5. A name not found gives -1, which Resolve turns into null.
    auto find = [&](const char* name) {
        if (strcasecmp(record.m_sName, name) == 0)
            return static_cast<int>(table.size());
        int index = -1;
        FindByName(table, name, &index);
        return index;
    };
    if (s.String("Morph", text, sizeof(text)))
        record.m_nMorphIndex = find(text);
    if (s.String("Spawn", text, sizeof(text))) {
        record.m_nSpawnIndex = find(text);
        // Count and interval are read only when the Spawn name was found; otherwise the record
        // keeps what it was created with.
        if (record.m_nSpawnIndex >= 0) {
            int count = 1;
            s.Int("SpawnCount", &count, 1);
            float interval = 0.5f;
            s.Float("SpawnInterval", &interval, 0.5f);
            record.m_nSpawnCount = count;
            record.m_fSpawnInterval = interval;
            if (!Finite(interval)) {
                *why = "a value is not a finite number";
                *ok = false;
            }
        }
    }
}

template <class T, class Read, class Links>
void ReadKind(UNumberedProfile& profile, const char* format, const char* kind,
    std::vector<std::unique_ptr<T>>& table, Read read, Links links)
{
    // Sections are numbered from 1 and the first one without a Name ends the kind, so a gap in the
    // numbers hides whatever follows it. A refused section does not end it.
    for (int n = 1;; ++n) {
        Section s { profile, {} };
        std::snprintf(s.name, sizeof(s.name), format, n);
        char name[PARTICLE_NAME_LENGTH] = {};
        if (!profile.GetString(s.name, "Name", name, "", sizeof(name)))
            break;
        // The first definition stays, including one from a profile loaded earlier.
        if (FindByName(table, name, nullptr)) {
            s.Refuse(kind, name, "the name is already defined");
            continue;
        }
        auto record = std::make_unique<T>();
        // Copies the whole buffer, so m_sName must hold at least PARTICLE_NAME_LENGTH characters.
        std::memcpy(record->m_sName, name, sizeof(name));
        const char* why = "";
        bool ok = read(s, *record, &why);
        if (ok)
            links(s, table, *record, &why, &ok);
        if (!ok) {
            s.Refuse(kind, name, why);
            continue;
        }
        // Must come after links, which takes the current table size as this record's own index.
        table.push_back(std::move(record));
    }
}

template <class T> T* Resolve(std::vector<std::unique_ptr<T>>& table, int32_t index)
{
    return (index >= 0 && static_cast<size_t>(index) < table.size()) ? table[(size_t)index].get() : nullptr;
}

} // namespace

// Turns an age into two weights: a rises from 0 to 1 over the ramp up and b over the ramp down.
// With ends 1, 3 and 4, age 0.5 gives a = 0.5, b = 0, age 2 gives 1 and 0, and age 3.5 gives 1 and
// 0.5. Both divisors must be positive, which ReadLife ensures for records with a ramp. Nothing
// clamps b past the lifetime.
RParticleStage GetParticleStage(float age, float rampUpEnd, float sustainEnd, float lifetime)
{
    RParticleStage s;
    s.a = age <= rampUpEnd ? age / rampUpEnd : 1.0f;
    s.b = age < sustainEnd ? 0.0f : (age - sustainEnd) / (lifetime - sustainEnd);
    return s;
}

RParticleEffect::RParticleEffect()
{
    m_uFlags = 0;
}

// Frees the pointer array and the blend library only. The types in the array belong to the table
// and may be shared with other effects.
RParticleEffect::~RParticleEffect()
{
    delete[] m_aParticleTypes;
    delete m_pBlendLibrary;
}

// Computes this frame's decay factors for the types the effect can reach through its levels of
// detail and through the Morph and Spawn links of those types. The result is stored in the type
// itself, so effects sharing a type share the factor of the latest call.
void RParticleEffect::UpdateDecay(float dt)
{
    // The types reachable from this effect, each once. Effects name a handful
    // of types, so fixed lists on the stack do; no allocation per frame.
    constexpr int REACH_MAX = 64;
    RParticleType* seen[REACH_MAX];
    RParticleType* pending[REACH_MAX];
    int seenCount = 0, pendingCount = 0;
    auto push = [&](RParticleType* t) {
        if (t && pendingCount < REACH_MAX)
            pending[pendingCount++] = t;
    };
    // Takes in the coarser levels too, because SelectLevel may hand out any of them.
    for (RParticleEffect* level = this; level; level = level->m_pLODNext)
        for (int i = 0; i < level->m_nTypeCount; ++i)
            push(level->m_aParticleTypes[i]);
    while (pendingCount > 0) {
        RParticleType* t = pending[--pendingCount];
        bool known = false;
        for (int i = 0; i < seenCount && !known; ++i)
            known = seen[i] == t;
        if (known || seenCount == REACH_MAX)
            continue;
        // Marked as seen before its links are pushed, because a type may morph into or spawn
        // itself; without the mark the walk would go round in circles.
        seen[seenCount++] = t;
        // Raising to the power dt makes the decay independent of the frame rate: 0.25 at dt 0.5
        // gives 0.5, and two such frames multiply to 0.25, the same as one frame of a full second.
        if (t->m_uFlags & PTYPE_DECAY)
            t->m_vDecayFrame = RVector3(
                std::pow(t->m_vDecay.x, dt), std::pow(t->m_vDecay.y, dt), std::pow(t->m_vDecay.z, dt));
        push(t->m_pMorph);
        push(t->m_pSpawn);
    }
}

// Nothing is cleared first: a further profile adds its records to the tables, replaces the sprite
// rectangles it defines, and has names that are already taken refused. Without the file the tables
// stay as they are.
void RParticle::LoadDefinitions(const PPath& folder, const char* name)
{
    // Effects made from here on reach the world, the units and the scenes.
    SObjectParticle::RegisterHooks();
    UNumberedProfile profile(folder, name);
    if (!profile.Open())
        return;
    for (int i = 0; i < PARTICLE_SPRITE_COUNT; ++i) {
        char key[8];
        std::snprintf(key, sizeof(key), "%d", i + 1);
        URect r {};
        if (profile.GetRect("SPRITES", key, &r, 1.0f)) {
            g_tables.sprites[i][0] = r.left;
            g_tables.sprites[i][1] = r.top;
            g_tables.sprites[i][2] = r.right;
            g_tables.sprites[i][3] = r.bottom;
        }
    }
    ReadKind(
        profile, "PARTICLE%d", "particle type", g_tables.types, ReadParticleType, ReadLinks<RParticleType>);
    // Light effects have no Morph or Spawn, hence the empty link step. They are read before the
    // effects that name them.
    ReadKind(profile, "LIGHT%d", "light effect", g_tables.lights, ReadLightEffect,
        [](Section&, std::vector<std::unique_ptr<RLightEffect>>&, RLightEffect&, const char**, bool*) {});
    ReadKind(
        profile, "EFFECT%d", "particle effect", g_tables.effects, ReadEffect, ReadLinks<RParticleEffect>);
    // The pass covers the whole table, records of earlier profiles included; their indices still
    // hold because records are only ever appended until Unload.
    for (auto& t : g_tables.types) {
        t->m_pMorph = Resolve(g_tables.types, t->m_nMorphIndex);
        t->m_pSpawn = Resolve(g_tables.types, t->m_nSpawnIndex);
    }
    for (auto& e : g_tables.effects) {
        e->m_pMorph = Resolve(g_tables.effects, e->m_nMorphIndex);
        e->m_pSpawn = Resolve(g_tables.effects, e->m_nSpawnIndex);
    }
    profile.Close();
}

// Effects go first, since they point at lights and types. Pointers obtained from the Find and Get
// methods are invalid after this, so whatever still uses them must be gone before the call.
void RParticle::Unload()
{
    std::memset(g_tables.sprites, 0, sizeof(g_tables.sprites));
    g_tables.effects.clear();
    g_tables.lights.clear();
    g_tables.types.clear();
}

// Also serves ReadEffect during loading, when it finds only the types read up to then.
RParticleType* RParticle::FindParticleType(const char* name, int* index)
{
    return FindByName(g_tables.types, name, index);
}

RLightEffect* RParticle::FindLightEffect(const char* name, int* index)
{
    return FindByName(g_tables.lights, name, index);
}

RParticleEffect* RParticle::FindEffect(const char* name, int* index)
{
    return FindByName(g_tables.effects, name, index);
}

// The index is the position in the table, not the section number: if PARTICLE2 was refused,
// PARTICLE3 sits at index 1. An index out of range gives null.
RParticleType* RParticle::GetParticleType(int index)
{
    return Resolve(g_tables.types, index);
}
RParticleEffect* RParticle::GetEffect(int index)
{
    return Resolve(g_tables.effects, index);
}
RLightEffect* RParticle::GetLightEffect(int index)
{
    return Resolve(g_tables.lights, index);
}
int RParticle::GetParticleTypeCount()
{
    return static_cast<int>(g_tables.types.size());
}
int RParticle::GetLightEffectCount()
{
    return static_cast<int>(g_tables.lights.size());
}
int RParticle::GetEffectCount()
{
    return static_cast<int>(g_tables.effects.size());
}

// Counts from 0, unlike the profile's keys. The pointer leads into the shared table, so its
// contents change with a load or Unload.
const int32_t* RParticle::GetSprite(int sprite)
{
    if (sprite < 0 || sprite >= PARTICLE_SPRITE_COUNT)
        return nullptr;
    return g_tables.sprites[sprite];
}

// Scales the pixel rectangle to 0..1: 32, 0, 64, 32 in an image of 128 by 128 gives 0.25, 0, 0.5,
// 0.25. With a sprite out of range it returns false and leaves uv as it was.
bool RParticle::GetSpriteUV(int sprite, const BImage* image, float uv[4])
{
    const int32_t* r = GetSprite(sprite);
    if (!r)
        return false;
    const float w = image ? static_cast<float>(image->m_nWidth) : 0.0f;
    const float h = image ? static_cast<float>(image->m_nHeight) : 0.0f;
    // Without an image size the rectangle has no meaning; the whole image.
    if (w <= 0.0f || h <= 0.0f) {
        uv[0] = 0.0f;
        uv[1] = 0.0f;
        uv[2] = 1.0f;
        uv[3] = 1.0f;
        return true;
    }
    uv[0] = static_cast<float>(r[0]) / w;
    uv[1] = static_cast<float>(r[1]) / h;
    uv[2] = static_cast<float>(r[2]) / w;
    uv[3] = static_cast<float>(r[3]) / h;
    return true;
}

// Walks the chain to the first level whose range still covers the distance. With ranges 100 and
// 500, distance 50 keeps the first level, 300 takes the second and 600 returns null, so callers
// must expect no effect at all. Ranges should grow along the chain, because a level with a shorter
// range than the one before it is never chosen.
RParticleEffect* RParticle::SelectLevel(RParticleEffect* effect, const RVector3& position)
{
    if (!g_pLODCamera)
        return effect;
    const RVector3 d = position - g_pLODCamera->GetWorldPosition();
    const float distSq = d.x * d.x + d.y * d.y + d.z * d.z;
    while (effect && distSq > effect->m_fLODRangeSq)
        effect = effect->m_pLODNext;
    return effect;
}

// Only the pointer is kept, so it has to be replaced or set to null before the camera is
// destroyed.
void RParticle::SetLODCamera(RCamera* camera)
{
    g_pLODCamera = camera;
}

// A GetRandom value of 0 gives lo and 32767 gives hi, so both ends can occur; from 2 to 4, the
// value 16384 gives just over 3.
float RParticle::RandomRange(float lo, float hi)
{
    return lo + (hi - lo) * static_cast<float>(GetRandom()) / 32767.0f;
}
