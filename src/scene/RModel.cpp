// Model files: loading a model once and building render-object trees from it.
#include <cstdio>
#include <cstring>

#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/PPath.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "scene/RIndexMesh.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "scene/RObjectLandBase.h"
#include "scene/RPropellerNode.h"
#include "scene/RShipObject.h"
#include "scene/RSubmarineObject.h"
#include "scene/RTriMesh.h"

namespace {

struct FactoryEntry
{
    int32_t category;
    RNode::RootFactory factory;
};
// MakeRoot takes the row whose category equals c_nCurrentCategory. A category without a row, or a
// row whose factory is null, gives a plain RObject.
FactoryEntry s_aFactories[4] = { { MODEL_CATEGORY_SHIP, RShipObject::CreateRoot },
    { MODEL_CATEGORY_SUBMARINE, RSubmarineObject::CreateRoot },
    { MODEL_CATEGORY_AIRCRAFT, RPropellerNode::CreateRoot },
    { MODEL_CATEGORY_LAND_BASE, RObjectLandBase::CreateRoot } };

RObject* MakeRoot(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library)
{
    for (const FactoryEntry& e : s_aFactories)
        if (e.category == RNode::c_nCurrentCategory && e.factory)
            return e.factory(kind, geometry, library);
    return new RObject(kind, geometry, library);
}

// The current image folder while a model's materials load from its folder.
class ImageFolderScope
{
public:
    explicit ImageFolderScope(const PPath& folder)
        : m_saved(g_pathCurrent)
    {
        g_pathCurrent = folder;
    }
    // Runs on every way out of the scope, so the early returns in LoadModel restore the old folder
    // too.
    ~ImageFolderScope() { g_pathCurrent = m_saved; }

private:
    PPath m_saved;
};

} // namespace

void RNode::SetRootFactory(int32_t category, RootFactory factory)
{
    // Only the rows already in the table can change; a category that is not there is ignored.
    for (FactoryEntry& e : s_aFactories)
        if (e.category == category)
            e.factory = factory;
}

TPtr<RNode> RNode::LoadModel(
    const PPath& folder, const char* name, TPtr<RMaterialLibrary>& library, const RVector3* offset)
{
    TPtr<RNode> model;
    // Cleared before anything can fail, so a load that gives no model also leaves the caller
    // without a library.
    library.Release();
    char modelName[RECORD_NAME_SIZE], libName[RECORD_NAME_SIZE + 4], fileName[RECORD_NAME_SIZE + 5];
    CopyName(modelName, name);
    // The name "Ship" gives the library "ShipMat" and the file "Ship.ORF"; the larger buffers
    // leave room for these endings.
    std::snprintf(libName, sizeof libName, "%sMat", modelName);
    std::snprintf(fileName, sizeof fileName, "%s.ORF", modelName);
    ImageFolderScope imageFolder(folder);

    RNode* node = g_pObjectRegistry
        ? static_cast<RNode*>(g_pObjectRegistry->GetObject(modelName, RNodeSignature))
        : nullptr;
    if (node) {
        // Loaded before: shared, and its offset was applied then.
        library = static_cast<RMaterialLibrary*>(
            g_pObjectRegistry->GetObject(libName, RMaterialLibrarySignature));
        model = node;
        return model;
    }
    char key[OBJ_STORE_NAME_SIZE] = {};
    if (!g_pObjectStore || !g_pObjectStore->OpenSource(folder, fileName, key, nullptr, true))
        return model;
    // Loading can hand back a node although a record it needed was damaged. Comparing this count
    // with the one after the node and library loads catches that for either of them and for the
    // meshes.
    const int32_t damaged = GetDamagedRecordCount();
    node = static_cast<RNode*>(g_pObjectStore->LoadObject(RNodeSignature, modelName));
    if (node) {
        library
            = static_cast<RMaterialLibrary*>(g_pObjectStore->LoadObject(RMaterialLibrarySignature, libName));
        // ResolveMesh looks in the registry first, so a mesh left there would be taken by the next
        // model that names one alike. This runs before the damage check, so a refused model's
        // meshes are taken out as well.
        node->UnregisterGeometry();
        bool ok = GetDamagedRecordCount() == damaged;
        if (ok) {
            node->SetName(modelName);
            // The shift comes before the geometry is prepared and the bounds are computed, so both
            // work on the moved tree.
            if (offset)
                node->Translate(*offset);
            node->PrepareGeometry(library);
            RBoundingBox bounds;
            // The box starts inside out, each minimum above its maximum, so that the first real
            // box joined to it sets all six sides.
            bounds.Set(1e20f, -1e20f, 1e20f, -1e20f, 1e20f, -1e20f);
            ok = node->ComputeBoundsChecked(bounds);
            if (!ok)
                LogPrintf("Damaged NODE record \"%s\" in %s: bounds beyond -100000 m\n", modelName, key);
        }
        if (ok) {
            model = node;
        } else {
            // A model with a damaged part is refused whole; its records'
            // places are in the log.
            LogPrintf("Model %s refused\n", modelName);
            // The node was registered when its record was read. Its entry has to go before the
            // delete, or the next load of this name would find a dead pointer.
            if (g_pObjectRegistry)
                g_pObjectRegistry->RemoveObject(nullptr, node, 0);
            delete node;
            library.Release();
        }
    }
    g_pObjectStore->Close(key);
    return model;
}

RObject* RNode::BuildObject(const TPtr<RMaterialLibrary>& library, RObject* parent)
{
    // A data node makes no object, and since the function returns here its children make none
    // either.
    if (m_nType == NODE_DATA)
        return nullptr;
    if (IsNetworkStarted())
        g_pNetwork->KeepAlive();
    // Only the root goes through the category factories; everything below it is a plain RObject.
    RObject* object = parent ? new RObject(m_nType, m_spGeometry.Get(), library)
                             : MakeRoot(m_nType, m_spGeometry.Get(), library);
    object->SetName(m_sName);
    object->m_pNode = this;
    object->m_fRadius = m_fRadius;
    if (m_uFlags & NODE_FLAG_MARK)
        object->m_uFlags |= ROBJ_FLAG_NODE;
    switch (m_nType) {
    case NODE_TRANSFORM:
        object->SetPosition(m_vPosition);
        // Objects without a transform keep just the position set above, and the angles are not
        // applied.
        if (object->m_pTransform)
            object->m_pTransform->SetAngles(m_vAngles);
        break;
    case NODE_LOD:
        object->m_fLODNear = m_fLODNear;
        object->m_fLODFar = m_fLODFar;
        break;
    case NODE_SWITCH:
        object->m_uSwitchValue = m_uSwitchValue;
        break;
    default:
        break;
    }
    if (parent)
        parent->AddChild(object);
    // The results can be dropped because each call has already linked its object to the parent it
    // was given.
    for (RNode* c = m_pFirstChild; c; c = c->m_pNextSibling)
        c->BuildObject(library, object);
    return object;
}

RObject* RNode::CreateObject(const TPtr<RMaterialLibrary>& library, int32_t category)
{
    // MakeRoot reads this static, so it must be set before BuildObject runs. It keeps its value
    // after the call.
    c_nCurrentCategory = category;
    RObject* root = BuildObject(library, nullptr);
    if (!root)
        return nullptr;
    // Called once on the root, after the whole tree is linked together.
    root->RelinkTransforms();
    root->m_spModel = this;
    return root;
}

void RegisterSceneRecords()
{
    if (!g_pObjectStore)
        return;
    struct Procs
    {
        uint32_t type;
        UObjStoreInstProc inst;
        UObjStoreStorageProc storage;
        UObjStoreDeleteProc del;
    };
    const Procs procs[] = {
        { RMaterialSignature, RMaterial::InstProc, RMaterial::StorageProc, RMaterial::DeleteProc },
        { RMaterialLibrarySignature, RMaterialLibrary::InstProc, RMaterialLibrary::StorageProc,
            RMaterialLibrary::DeleteProc },
        { RNodeSignature, RNode::InstProc, RNode::StorageProc, RNode::DeleteProc },
        { RIndexMeshSignature, RIndexMesh::InstProc, RIndexMesh::StorageProc, RIndexMesh::DeleteProc },
        { RTriMeshSignature, RTriMesh::InstProc, RTriMesh::StorageProc, RTriMesh::DeleteProc },
    };
    for (const Procs& p : procs) {
        // Types the store already knows are passed over, so calling this again for the same store,
        // as WriteModelFile does on each write, changes nothing.
        if (g_pObjectStore->IsTypeRegistered(p.type))
            continue;
        g_pObjectStore->RegisterInstProc(p.type, p.inst);
        g_pObjectStore->RegisterStorageProc(p.type, p.storage);
        g_pObjectStore->RegisterDeleteProc(p.type, p.del);
    }
}
