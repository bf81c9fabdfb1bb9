// What the device engine reads of a material when it applies it.
#include "render/BDeviceLinks.h"
#include "render/BTextureStage.h"
#include "scene/RMaterial.h"

namespace {

// The engine takes the stages as one array; the material keeps them apart.
// The copies live here until the next material is described or the one
// described goes.
BTextureStage s_aStages[TEXTURE_STAGE_MAX];
const RMaterial* s_pDescribed = nullptr;

} // namespace

void ReleaseDescribedMaterial(const RMaterial* material)
{
    if (material != s_pDescribed)
        return;
    for (BTextureStage& s : s_aStages)
        s = BTextureStage();
    s_pDescribed = nullptr;
}

bool DescribeMaterial(RMaterial* material, BMaterialDesc* desc)
{
    if (!material || !desc)
        return false;
    desc->flags = &material->m_uFlags;
    desc->diffuse = material->m_cDiffuse;
    desc->ambient = material->m_cAmbient;
    desc->specular = material->m_cSpecular;
    desc->emissive = material->m_cEmissive;
    desc->power = material->m_fSpecularPower;
    desc->zBias = material->m_nZBias;
    desc->srcBlend = material->m_nSrcBlend;
    desc->dstBlend = material->m_nDstBlend;
    int32_t n = material->GetStageCount();
    if (n > material->m_nStageCnt)
        n = material->m_nStageCnt;
    ReleaseDescribedMaterial(s_pDescribed);
    for (int32_t i = 0; i < n; ++i)
        s_aStages[i] = *material->m_aStages[i];
    s_pDescribed = material;
    desc->stageCount = n;
    desc->stages = s_aStages;
    return true;
}
