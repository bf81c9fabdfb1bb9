/*
 * Fills a land base from a profile section and gives it a model with a collision body on demand.
 * LoadFromProfile, or Load for a saved game, has to come first, since CreateRenderObject takes the
 * model name, position and heading from the fields they set. The node tree, the material library
 * and the render object are dropped together, while the body outlives them and is used again by
 * the next creation. From then on the body holds the position and SyncRenderObject copies it to
 * the render object.
 */
#include "sim/game/CLandBase.h"

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PUserTree.h"
#include "engine/RMatrix3.h"
#include "engine/UProfile.h"
#include "engine/UString.h"
#include "scene/REnviroHooks.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "world/SObjectBase.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// The render object's unit type code of a land base.
constexpr int32_t BASE_RENDER_CATEGORY = 0x2000000;
// The object type word of a base's body.
constexpr uint32_t BASE_OBJECT_TYPE = 9;

// A null text gives an empty string; a longer one is cut to 63 characters and still terminated.
void CopyText(char (&out)[64], const char* text)
{
    std::snprintf(out, sizeof out, "%s", text ? text : "");
}

bool Is(const char* text, const char* keyword)
{
    return StringCompareNoCase(text, keyword) == 0;
}

// Every data node "bv1" of the model, wherever it hangs.
template <typename Visit> void EachBoundsNode(RNode* node, Visit visit)
{
    // Siblings are walked by the loop and only children by recursion, so the stack grows with the
    // depth of the tree and not with its width.
    for (; node; node = node->m_pNextSibling) {
        if (node->m_nType == NODE_DATA && std::strcmp(node->GetName(), "bv1") == 0)
            visit(node);
        EachBoundsNode(node->m_pFirstChild, visit);
    }
}

} // namespace

CLandBase::CLandBase(const char* homeBase)
{
    CopyText(m_szHomeBase, homeBase);
}

CLandBase::~CLandBase()
{
    ReleaseRenderObject();
}

bool CLandBase::LoadFromProfile(UProfile& profile, const char* section)
{
    char text[64];
    profile.GetString(section, "Name", m_szName, "", (int)sizeof m_szName);
    double lon = 0.0, lat = 0.0;
    profile.GetDoublePair(section, "Location", &lon, &lat, 1.0);
    // The limits themselves are allowed, and longitude may come in either style: 350 and -10 both
    // pass. One bad coordinate resets both, so that no half-read place is used.
    if (!std::isfinite(lon) || !std::isfinite(lat) || std::fabs(lat) > 90.0 || std::fabs(lon) > 360.0) {
        LogPrintf("Base %s: Location %g, %g is not a place; 0, 0 taken\n", m_szName, lon, lat);
        lon = lat = 0.0;
    }
    SetPosition((float)lon, (float)lat, 0.0f);
    float degrees = 0.0f;
    profile.GetFloat(section, "Orientation", &degrees, 0.0f);
    if (!std::isfinite(degrees)) {
        LogPrintf("Base %s: Orientation is not a number; 0 taken\n", m_szName);
        degrees = 0.0f;
    }
    // Whole turns say nothing, and a heading near the float limit would
    // overflow once turned into radians.
    degrees = std::fmod(degrees, 360.0f);
    // An Orientation of 450 was cut to 90 above and gives about 1.5708 here. The remainder keeps
    // its sign, so -90 stays a negative angle.
    m_fHeading = degrees * 3.141593f / 180.0f;
    profile.GetBool(section, "NameLeft", &m_bNameLeft, false);

    // The home name wins over the section's Type, which is then not read. The test for an empty
    // name keeps a base without a Name from matching when no home base was given.
    if (m_szHomeBase[0] && Is(m_szName, m_szHomeBase)) {
        m_nType = BASE_KIND_HOME;
    } else {
        profile.GetString(section, "Type", text, "", 16);
        m_nType = Is(text, "PORT") ? BASE_KIND_PORT
            : Is(text, "NAVAL")    ? BASE_KIND_NAVAL
            : Is(text, "UBOAT")    ? BASE_KIND_UBOAT
                                   : BASE_KIND_OTHER;
    }
    profile.GetString(section, "Size", text, "SMALL", 16);
    // An unknown word falls back to the same value as a missing key: small here, allied for the
    // alignment below.
    m_nSize = Is(text, "MEDIUM") ? 1 : Is(text, "LARGE") ? 2 : 0;
    profile.GetString(section, "Alignment", text, "ALLIED", 16);
    m_nAlignment = Is(text, "AXIS") ? 2 : Is(text, "NEUTRAL") ? 0 : 1;
    profile.GetString(section, "Model", m_szModel, "", (int)sizeof m_szModel);
    return true;
}

RObject* CLandBase::CreateRenderObject()
{
    // A second call hands back the existing render object instead of loading the model again.
    if (m_pModel)
        return m_pModel;
    // A model name from data stays a file of the Models folder.
    if (!m_szModel[0] || !PUserTree::IsPlainFileName(m_szModel)) {
        // An empty name just means a base without a model, so only a refused name is logged.
        if (m_szModel[0])
            LogPrintf("Base %s: model name %s refused\n", m_szName, m_szModel);
        return nullptr;
    }
    PPath folder;
    if (!folder.ToSubFolder("Models"))
        return nullptr;
    TPtr<RMaterialLibrary> library;
    m_spModel = RNode::LoadModel(folder, m_szModel, library, nullptr);
    m_spMatLib = library;
    if (!m_spModel) {
        m_spMatLib = TPtr<RMaterialLibrary>();
        return nullptr;
    }
    RObject* render = m_spModel->CreateObject(m_spMatLib, BASE_RENDER_CATEGORY);
    if (!render) {
        // m_pModel is still null at this point, so this only lets go of the node tree and the
        // library.
        ReleaseRenderObject();
        return nullptr;
    }
    m_pModel = render;
    render->UpdateTransform(true);
    // A body left from an earlier load is kept, as others may hold it. Its radius, mass, type and
    // position are therefore set again below for both cases.
    if (!m_pObject)
        m_pObject = new SObjectBase(std::numeric_limits<float>::infinity(), render->m_fRadius);
    m_pObject->SetRadius(render->m_fRadius);
    m_pObject->SetMass(std::numeric_limits<float>::infinity());
    m_pObject->m_eType = BASE_OBJECT_TYPE;
    m_pObject->SetGeoPosition(m_geoPos);
    render->m_pOwner = m_pObject;
    // The local position comes from the body, so SetGeoPosition has to run before this.
    render->SetPosition(m_pObject->GetLocalPosition());
    RMatrix3 turn;
    turn.SetEulerAngles(RVector3(0.0f, m_fHeading, 0.0f));
    render->SetMatrix(turn);
    render->UpdateTransform(true);
    SetUpBuildings();
    EachBoundsNode(m_spModel.Get(), [](RNode* n) {
        const RBoundingBox& b = n->m_boundingBox;
        LogPrintf(
            "Base BBox: %s - Min (%4.2f,%4.2f,%4.2f)  Max (%4.2f,%4.2f,%4.2f)  Rot (%4.2f,%4.2f,%4.2f)\n",
            n->GetName(), b.m_rXMin, b.m_rYMin, b.m_rZMin, b.m_rXMax, b.m_rYMax, b.m_rZMax, n->m_vAngles.x,
            n->m_vAngles.y, n->m_vAngles.z);
    });
    UpdateGeoBounds();
    return render;
}

void CLandBase::ReleaseRenderObject()
{
    // A model the environment holds (a loaded game attaches them) leaves it
    // and its scene first.
    if (m_pModel)
        if (REnviroHooks* env = REnviroHooks::Get())
            env->RemoveLandBase(m_pModel);
    // The render object goes before the node tree and the library it was created from. Deleting
    // null does nothing, so the destructor may come here without a model.
    delete m_pModel;
    m_pModel = nullptr;
    m_spModel = TPtr<RNode>();
    m_spMatLib = TPtr<RMaterialLibrary>();
}

void CLandBase::SyncRenderObject()
{
    // After ReleaseRenderObject the body is there without a model, and then there is nothing to
    // move. Only the position follows; the heading was set at creation.
    if (m_pModel && m_pObject)
        m_pModel->SetPosition(m_pObject->GetLocalPosition());
}

int CLandBase::Load(PFile* file)
{
    const int n = SBase::Load(file);
    // A model that does not load leaves the result as it is, so the base itself still counts as
    // loaded.
    if (n >= 0)
        CreateRenderObject();
    return n;
}
