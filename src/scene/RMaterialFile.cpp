// Material files (".mdf"): one level section per device class, each with its
// colours, switches and texture stages.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "scene/RMaterial.h"
#include "scene/RTexProc.h"

namespace {

// Further passes a material file may chain.
constexpr int MATERIAL_PASS_MAX = 8;
// The highest material level a device draws (bump and environment maps).
constexpr int MATERIAL_LEVEL_MAX = 4;

// One row of the tables that turn words of a material file into the numbers the materials and
// stages store.
struct NameValue
{
    const char* name;
    int32_t value;
};

// Compares without regard to case and returns the first match, or the caller's fallback when no
// row fits, so an unknown word is never an error here.
int32_t Lookup(const NameValue* table, size_t n, const char* name, int32_t missing)
{
    for (size_t i = 0; i < n; ++i)
        if (strcasecmp(table[i].name, name) == 0)
            return table[i].value;
    return missing;
}

// The numbers go straight into m_nSrcBlend and m_nDstBlend, whose defaults 4 and 5 are the two
// SRC_ALPHA rows.
const NameValue kBlends[] = { { "ZERO", 0 }, { "ONE", 1 }, { "SRC_COLOR", 2 }, { "INVERSE_SRC_COLOR", 3 },
    { "SRC_ALPHA", 4 }, { "INVERSE_SRC_ALPHA", 5 }, { "DEST_COLOR", 6 }, { "INVERSE_DEST_COLOR", 7 },
    { "DEST_ALPHA", 8 }, { "INVERSE_DEST_ALPHA", 9 } };
const NameValue kStageOps[] = { { "SELECT_TEXTURE", 1 }, { "SELECT_DIFFUSE", 2 }, { "SELECT_CURRENT", 3 },
    { "ADD", 4 }, { "SUBTRACT", 5 }, { "MODULATE", 6 }, { "MODULATE2X", 7 }, { "MODULATE4X", 8 },
    { "DOTPRODUCT3", 9 } };
// LoadFile compares these numbers with constants such as CUBIC_MAP, BUMP_MAP and NORMAL_MAP, so
// each row must keep the value of the constant it names.
const NameValue kUses[] = { { "TEXTURE_ALPHA", 4 }, { "LUMINANCE_ALPHA", 5 }, { "LIGHT_MAP", 6 },
    { "COLOR_LIGHT_MAP", 7 }, { "SPECULAR_MAP", 8 }, { "BUMP_MAP", 10 }, { "BUMP_LUM_MAP", 11 },
    { "NORMAL_MAP", 12 }, { "ENVIRO_MAP", 13 }, { "CUBIC_MAP", 14 }, { "SPRITE", 15 }, { "PARTICLE", 16 },
    { "INTERFACE", 17 }, { "INTERFACE_MASKED", 18 } };
const NameValue kTexGens[]
    = { { "POSITION", 1 }, { "CAMERA", 2 }, { "PROJECTED", 3 }, { "NORMAL", 4 }, { "REFLECT", 5 } };

// Takes the row count from the array type, so a table can grow without a separate length to
// update.
template <size_t N> int32_t Find(const NameValue (&table)[N], const char* name, int32_t missing)
{
    return Lookup(table, N, name, missing);
}

// Only the prefix has to match, so "RotateXYZ" also counts as "ROTATE".
bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// The texture matrix of a stage from TexMat0, TexMat1, ...; false when no
// operation was recognised.
bool ReadTextureMatrix(UFileProfile& file, const char* section, RMatrix4* out)
{
    bool any = false;
    out->SetIdentity();
    for (int k = 0;; ++k) {
        char key[24], value[PROFILE_VALUE_LENGTH], op[32];
        std::snprintf(key, sizeof key, "TexMat%d", k);
        // The first missing key ends the list: with TexMat0 and TexMat2 but no TexMat1, only
        // TexMat0 is used.
        if (!file.GetString(section, key, value, "", static_cast<int>(sizeof value)))
            break;
        if (!file.GetListItem(value, 0, op, static_cast<int>(sizeof op)))
            continue;
        // Items that are not filled in stay 0. That is harmless for an angle or an offset, but
        // SCALE needs all three factors, since a 0 flattens its axis.
        float v[3] = { 0.0f, 0.0f, 0.0f };
        for (int i = 0; i < 3; ++i)
            file.GetListFloat(value, i + 1, &v[i]);
        if (StartsWithNoCase(op, "ROTATE")) {
            // File angles are in degrees and the matrix wants radians: 90 becomes about 1.5708.
            const float d = 3.141593f / 180.0f;
            RMatrix4 r;
            r.SetRotationYXZ(RVector3(v[0] * d, v[1] * d, v[2] * d));
            // The first operation replaces the identity; later ones are multiplied on in key
            // order, so the numbering of the keys decides the result.
            if (k == 0)
                *out = r;
            else
                *out *= r;
            any = true;
        } else if (StartsWithNoCase(op, "TRANSLATE")) {
            RMatrix4 t;
            t.SetTranslation(v[0], v[1], v[2]);
            if (k == 0)
                *out = t;
            else
                *out *= t;
            any = true;
        } else if (StartsWithNoCase(op, "SCALE")) {
            // Scaling columns 0 to 2 of every row equals multiplying by a diagonal scale matrix on
            // the right, so it joins the chain like the other operations. As the first key it
            // scales the identity.
            for (int r = 0; r < 4; ++r) {
                out->m[r][0] *= v[0];
                out->m[r][1] *= v[1];
                out->m[r][2] *= v[2];
            }
            any = true;
        }
    }
    return any;
}

// A wave's three items (phase, frequency, amplitude); a missing key gives
// 0, 1, 0.25.
RWaveParam ReadWave(UFileProfile& file, const char* section, const char* key, bool* present)
{
    RWaveParam w;
    w.nPhase = 0;
    w.nFrequency = 1;
    w.fAmplitude = 0.25f;
    char value[PROFILE_VALUE_LENGTH];
    *present = file.GetString(section, key, value, "", static_cast<int>(sizeof value));
    // The caller learns through present whether the key was there, since the returned defaults
    // alone cannot tell. An integer item that GetListInt rejects keeps its default.
    if (*present) {
        int i = 0;
        if (file.GetListInt(value, 0, &i))
            w.nPhase = i;
        if (file.GetListInt(value, 1, &i))
            w.nFrequency = i;
        file.GetListFloat(value, 2, &w.fAmplitude);
    }
    return w;
}

// A generated texture: waves, noise (one image or a flip book) or a fractal,
// as the stage's "Procedure" asks; null when none could be made.
BImage* ReadProceduralImage(UFileProfile& file, const char* section, int32_t w, int32_t h, int32_t use,
    uint32_t flags, int32_t stage, const char* material)
{
    if (!g_pTexProc)
        return nullptr;
    char procedure[PROFILE_VALUE_LENGTH] = "WAVE";
    file.GetString(section, "Procedure", procedure, "WAVE", static_cast<int>(sizeof procedure));
    if (strcasecmp(procedure, "WAVE") == 0) {
        // The first wave of each axis is always passed on, with ReadWave's defaults if its key is
        // missing, so this flag is not looked at.
        bool present = false;
        const RWaveParam x0 = ReadWave(file, section, "WaveX0", &present);
        const RWaveParam y0 = ReadWave(file, section, "WaveY0", &present);
        // The second waves are optional: a missing key sends null instead of the default wave.
        bool hasX1 = false, hasY1 = false;
        const RWaveParam x1 = ReadWave(file, section, "WaveX1", &hasX1);
        const RWaveParam y1 = ReadWave(file, section, "WaveY1", &hasY1);
        return g_pTexProc->Wave(
            w, h, use, x0, y0, hasX1 ? &x1 : nullptr, hasY1 ? &y1 : nullptr, flags, stage);
    }
    // Past this point the procedure is either NOISE or FBM; both share the position, scale,
    // amplitude and offset keys read below.
    const bool noise = strcasecmp(procedure, "NOISE") == 0;
    if (!noise && strcasecmp(procedure, "FBM") != 0) {
        LogPrintf("Material %s: unknown procedure %s of stage %d\n", material, procedure, stage);
        return nullptr;
    }
    float x = 0.0f, y = 0.0f, z = 0.0f, scaleX = 0.0f, scaleY = 0.0f, amp = 1.0f, offset = 0.0f;
    file.GetFloat(section, "NoiseX", &x, 0.0f);
    file.GetFloat(section, "NoiseY", &y, 0.0f);
    file.GetFloat(section, "NoiseZ", &z, 0.0f);
    file.GetFloat(section, "NoiseScaleX", &scaleX, 1.0f);
    file.GetFloat(section, "NoiseScaleY", &scaleY, 1.0f);
    file.GetFloat(section, "NoiseAmp", &amp, 1.0f);
    file.GetFloat(section, "NoiseOffset", &offset, 0.0f);
    UColor ramp;
    // The ramp colour is a static of BImage, not an argument, so it has to be set before the
    // generator runs and put back to white afterwards. No return lies between the two, or the
    // colour would leak into later textures.
    if (file.GetColor(section, "NoiseColor", &ramp))
        BImage::c_uRampColor = ramp.m_nColor;
    BImage* image = nullptr;
    // The flip book applies to NOISE only; FBM makes a single image even when the flag is set.
    if (noise && (flags & MAT_IMAGE_FLIPBOOK)) {
        int frames = 16;
        file.GetInt(section, "FrameCnt", &frames, 16);
        // By default the frames share a depth of 256 evenly: 16 frames give a step of 16. A count
        // of 0 gives step 0 instead of a division by zero, and NoiseDZ can override either.
        float dz = frames != 0 ? 256.0f / (float)frames : 0.0f;
        file.GetFloat(section, "NoiseDZ", &dz, dz);
        image = g_pTexProc->NoiseFrames(
            w, h, frames, use, x, y, z, scaleX, scaleY, amp, dz, offset, flags, stage);
    } else if (noise) {
        image = g_pTexProc->Noise(w, h, use, x, y, z, scaleX, scaleY, amp, offset, flags, stage);
    } else {
        float H = 3.0f, lacunarity = 2.0f, octaves = 2.0f;
        file.GetFloat(section, "FractalInc", &H, 3.0f);
        file.GetFloat(section, "Lacunarity", &lacunarity, 2.0f);
        file.GetFloat(section, "Octaves", &octaves, 2.0f);
        image = g_pTexProc->Fractal(
            w, h, use, x, y, z, scaleX, scaleY, amp, offset, flags, stage, H, lacunarity, octaves);
    }
    // The ramp colour serves this texture only.
    BImage::c_uRampColor = 0xFFFFFFFFu;
    return image;
}

} // namespace

int32_t RMaterial::BlendFromName(const char* name)
{
    // An unknown blend word falls back to 1, which is ONE.
    return Find(kBlends, name, 1);
}

int32_t RMaterial::StageOpFromName(const char* name)
{
    // 0 is in no row of the table, so it marks an unknown operation.
    return Find(kStageOps, name, 0);
}

int32_t RMaterial::UseFromName(const char* name)
{
    return Find(kUses, name, IMAGE_USE_TEXTURE_MAP);
}

int32_t RMaterial::TexGenFromName(const char* name)
{
    return Find(kTexGens, name, 0);
}

// Picks a level, steps down to the first section with a Diffuse colour, and fills colours, flags,
// stages and further passes from there. When it returns false, only the name has changed, because
// the members are written after the search has succeeded.
bool RMaterial::LoadFile(const PPath& folder, const char* name)
{
    SetName(name);
    char fileName[64];
    std::snprintf(fileName, sizeof fileName, "%s.mdf", m_sName);
    UFileProfile file(folder, fileName);
    if (!file.Open())
        return false;

    // Level 1 is the base, 2 needs multitexturing, and 4 needs bump mapping by the device plus
    // both detail settings. Level 3 is never chosen here; it is reached by Force or by stepping
    // down from 4.
    int level = 1;
    if (g_pEngine && g_pEngine->m_bHardware) {
        if (g_pEngine->m_bBumpEnvMapCap && g_pEngine->m_bLODBumpMap && g_pEngine->m_bLODEnviroMap)
            level = 4;
        else if (g_pEngine->m_bMultiTexture)
            level = 2;
    }
    // The level found above is passed as the default, so it stands unless the file has a Force
    // entry.
    file.GetInt("MATERIAL", "Force", &level, level);
    // No device draws above level 4; a forced level past it would otherwise
    // have the search below step down through every number to reach the
    // file's sections.
    if (level > MATERIAL_LEVEL_MAX) {
        LogPrintf("Material %s: forced level %d above %d, level %d used\n", m_sName, level,
            MATERIAL_LEVEL_MAX, MATERIAL_LEVEL_MAX);
        level = MATERIAL_LEVEL_MAX;
    }
    char section[32];
    UColor diffuse;
    // From level 4, a file with Diffuse only in LEVEL2 is searched as 4, 3, 2. A forced level of 0
    // or less fails at once.
    for (;; --level) {
        if (level < 1) {
            file.Close();
            return false;
        }
        std::snprintf(section, sizeof section, "LEVEL%d", level);
        // The level that ends the search also picks the STAGE sections below, so stages come from
        // the same level as the colours.
        if (file.GetColor(section, "Diffuse", &diffuse))
            break;
    }

    m_cDiffuse = diffuse;
    m_cAmbient = UColor(0xFFFFFFFFu);
    m_cSpecular = UColor(0u);
    m_cEmissive = UColor(0u);
    file.GetColor(section, "Ambient", &m_cAmbient);
    // Flags are gathered in a local and replace m_uFlags in one go further down, so no switch of
    // an earlier material survives.
    uint32_t flags = 0;
    if (file.GetColor(section, "Specular", &m_cSpecular))
        flags |= MAT_SPECULAR;
    file.GetColor(section, "Emissive", &m_cEmissive);
    if (diffuse.GetAlpha() < 255)
        flags |= MAT_ALPHA_BLEND;
    // Each key sets its bit only when true; a missing key leaves the switch off.
    const struct
    {
        const char* key;
        uint32_t bit;
    } switches[] = { { "Gouraud", MAT_GOURAUD }, { "Lighting", MAT_LIGHTING }, { "Fog", MAT_FOG },
        { "RangeFog", MAT_RANGE_FOG }, { "Backface", MAT_BACKFACE }, { "ZBuffer", MAT_ZBUFFER },
        { "ZWriteDisable", MAT_ZWRITE_DISABLE }, { "AlphaTest", MAT_ALPHA_TEST } };
    for (const auto& s : switches) {
        bool on = false;
        file.GetBool(section, s.key, &on, false);
        if (on)
            flags |= s.bit;
    }
    char value[PROFILE_VALUE_LENGTH];
    m_nSrcBlend = 4;
    m_nDstBlend = 5;
    // Naming either blend factor turns blending on, even with an opaque diffuse colour. The factor
    // that is not named keeps its default.
    if (file.GetString(section, "SrcBlend", value, "", static_cast<int>(sizeof value))) {
        m_nSrcBlend = BlendFromName(value);
        flags |= MAT_ALPHA_BLEND;
    }
    if (file.GetString(section, "DstBlend", value, "", static_cast<int>(sizeof value))) {
        m_nDstBlend = BlendFromName(value);
        flags |= MAT_ALPHA_BLEND;
    }
    file.GetInt(section, "ZBias", &m_nZBias, 0);
    m_uFlags = flags | MAT_CHANGED;
    // Old stages must go before the loop: SetTexture would reuse them, with their operations,
    // matrix and filters, and m_nStageCnt would not shrink.
    ClearStages();

    for (int n = 0; n < TEXTURE_STAGE_MAX; ++n) {
        char stageSection[32], texture[PROFILE_VALUE_LENGTH];
        // The section name joins level and stage digits: level 2, stage 1 is "STAGE21".
        std::snprintf(stageSection, sizeof stageSection, "STAGE%d%d", level, n);
        // The first section without a Texture entry ends the list, so the stages run on from 0
        // without gaps. A slot meant to stay empty has to say NONE.
        if (!file.GetString(stageSection, "Texture", texture, "", static_cast<int>(sizeof texture)))
            break;
        int32_t use = IMAGE_USE_TEXTURE_MAP;
        if (file.GetString(stageSection, "Use", value, "", static_cast<int>(sizeof value)))
            use = UseFromName(value);
        uint32_t imageFlags = 0;
        bool on = false;
        if (file.GetBool(stageSection, "Mipmap", &on, false) && on)
            imageFlags |= MAT_IMAGE_MIPMAP;
        bool flipBook = false;
        if (file.GetBool(stageSection, "FlipBook", &flipBook, false) && flipBook)
            imageFlags |= MAT_IMAGE_FLIPBOOK;
        // The low six bits tell which cube faces are wanted: X, Y and Z are 0x01, 0x02 and 0x04
        // for the positive side and the same shifted left by three for the negative. All six give
        // 0x3F, below the mipmap bit 0x40.
        if (use == CUBIC_MAP) {
            const struct
            {
                const char* key;
                uint32_t bit;
            } faces[] = { { "CubePosX", 0x01 }, { "CubeNegX", 0x08 }, { "CubePosY", 0x02 },
                { "CubeNegY", 0x10 }, { "CubePosZ", 0x04 }, { "CubeNegZ", 0x20 } };
            for (const auto& f : faces) {
                bool face = false;
                if (file.GetBool(stageSection, f.key, &face, false) && face)
                    imageFlags |= f.bit;
            }
        }
        // Scale and axis are statics of BImage, not arguments of the load, so they are set before
        // the image is requested further down.
        if (use == NORMAL_MAP) {
            file.GetFloat(stageSection, "NormalScale", &BImage::c_fNormalScale, 1.0f);
            char axis[16] = "Y";
            file.GetString(stageSection, "NormalAxis", axis, "Y", static_cast<int>(sizeof axis));
            const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(axis[0])));
            // Only the first letter counts, in either case: X gives 0, Z gives 2, and anything
            // else counts as Y, which is 1.
            BImage::c_nNormalAxis = a == 'X' ? 0 : (a == 'Z' ? 2 : 1);
        }
        const bool none = strcasecmp(texture, "NONE") == 0;
        if (none) {
            // A stage without an image is still created, because the filter, clamp and index
            // setters below stop with a fatal error on a missing one.
            SetTexture(nullptr, n);
        } else {
            BImage* image = nullptr;
            int32_t w = 0, h = 0;
            char size[PROFILE_VALUE_LENGTH];
            // Both numbers must be readable for the entry to count as a size; otherwise the
            // texture is treated as an image to load.
            const bool sized = file.GetString(stageSection, "Size", size, "", static_cast<int>(sizeof size))
                && file.GetListInt(size, 0, &w) && file.GetListInt(size, 1, &h);
            if (g_pEngine) {
                // Without a Size the texture is loaded by name. With one, PROCEDURAL generates it
                // and any other name gets a newly created image of that size. A created image
                // needs both sides above 0, or it ends as not available.
                if (!sized)
                    image = g_pEngine->LoadImage(nullptr, texture, use, 0, imageFlags, n);
                else if (strcasecmp(texture, "PROCEDURAL") == 0)
                    image = ReadProceduralImage(file, stageSection, w, h, use, imageFlags, n, m_sName);
                else if (w > 0 && h > 0)
                    image = g_pEngine->CreateImage(w, h, use, 0, imageFlags | MAT_IMAGE_CREATED, n, 1);
            }
            if (!image) {
                // A material file is data: an image that cannot be had
                // leaves the stage empty.
                LogPrintf("Material %s: texture %s of stage %d not available\n", m_sName, texture, n);
                // The stage object is made all the same, so the settings below still apply and
                // later stages keep their numbers.
                SetTexture(nullptr, n);
            } else {
                SetTexture(image, n);
            }
            if (file.GetString(stageSection, "TexGen", value, "", static_cast<int>(sizeof value)))
                SetTexGen(n, TexGenFromName(value));
            RMatrix4 texMatrix;
            // The matrix is handed over only if an operation was recognised; otherwise the stage's
            // matrix flag stays off.
            if (ReadTextureMatrix(file, stageSection, &texMatrix))
                SetTextureMatrix(n, &texMatrix);
            if (use == BUMP_MAP || use == BUMP_LUM_MAP) {
                // The default is the identity matrix, and scale 1 with offset 0 leaves the
                // luminance as it is.
                float m[4] = { 1.0f, 0.0f, 0.0f, 1.0f };
                if (file.GetString(stageSection, "BumpMatrix", value, "", static_cast<int>(sizeof value)))
                    for (int i = 0; i < 4; ++i)
                        file.GetListFloat(value, i, &m[i]);
                float scale = 1.0f, offset = 0.0f;
                file.GetFloat(stageSection, "BumpLumScale", &scale, 1.0f);
                file.GetFloat(stageSection, "BumpLumOffset", &offset, 0.0f);
                SetBumpParams(n, m[0], m[1], m[2], m[3], scale, offset);
            }
            if (use == NORMAL_MAP) {
                RVector3 light;
                // With a LightVector the stage gets mode 2 and that vector; without one it gets
                // mode 1 and no vector.
                if (file.GetVector(stageSection, "LightVector", &light, 1.0f))
                    SetNormalMapLight(n, 2, &light);
                else
                    SetNormalMapLight(n, 1, nullptr);
            }
        }
        bool b = false;
        file.GetBool(stageSection, "MinFilter", &b, false);
        SetMinFilter(n, b);
        file.GetBool(stageSection, "MagFilter", &b, false);
        SetMagFilter(n, b);
        file.GetBool(stageSection, "ClampU", &b, false);
        SetClampU(n, b);
        file.GetBool(stageSection, "ClampV", &b, false);
        SetClampV(n, b);
        file.GetBool(stageSection, "Alpha", &b, false);
        SetStageAlpha(n, b);
        // Each stage uses the coordinate set of its own number unless UVIndex says otherwise.
        int uv = n;
        file.GetInt(stageSection, "UVIndex", &uv, n);
        SetTexCoordIndex(n, static_cast<uint16_t>(uv));
        // Without the key the stage keeps the operation it was built with. Writing through
        // m_aStages[n] works because both branches above have called SetTexture for n.
        if (file.GetString(stageSection, "ColorOp", value, "", static_cast<int>(sizeof value)))
            m_aStages[n]->m_eColorOp = StageOpFromName(value);
        if (file.GetString(stageSection, "AlphaOp", value, "", static_cast<int>(sizeof value)))
            m_aStages[n]->m_eAlphaOp = StageOpFromName(value);
    }

    char next[PROFILE_VALUE_LENGTH];
    if (file.GetString(section, "NextPass", next, "", static_cast<int>(sizeof next)) && next[0]) {
        delete m_pNextPass;
        m_pNextPass = nullptr;
        // Passes naming each other in a circle would never end: the chain
        // stops at a few passes.
        static int s_nPassDepth = 0;
        // The counter is static, so all nested LoadFile calls share it. A file that names itself
        // gets eight further passes, and the ninth attempt is logged and dropped.
        if (s_nPassDepth < MATERIAL_PASS_MAX) {
            ++s_nPassDepth;
            RMaterial* pass = new RMaterial;
            // A pass that cannot be loaded is deleted and the chain ends there; the material
            // itself still counts as loaded.
            if (pass->LoadFile(folder, next))
                m_pNextPass = pass;
            else
                delete pass;
            // Runs after success and failure alike, so the counter is back at 0 when the outermost
            // load ends.
            --s_nPassDepth;
        } else {
            LogPrintf("Material %s: too many passes at %s\n", m_sName, next);
        }
    }
    file.Close();
    return true;
}
