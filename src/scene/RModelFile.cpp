/*
 * Stores a model tree and its materials in one object-store file. CollectMeshes walks the tree for
 * the distinct meshes, then WriteModelFile stores them ahead of the library and the root node,
 * whose record holds only the mesh names. The file is open from OpenDestination to Close, and
 * Close gives the result.
 */
#include "scene/RModelFile.h"

#include <cstdio>
#include <vector>

#include "engine/UObjectStore.h"
#include "scene/RIndexMesh.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RTriMesh.h"

namespace {

void CollectMeshes(RNode* node, std::vector<RGeometry*>& meshes)
{
    RGeometry* g = node->GetGeometry();
    // Data nodes are left out here because RNode::Write puts their contents inside the node
    // record.
    if (g && (dynamic_cast<RIndexMesh*>(g) || dynamic_cast<RTriMesh*>(g))) {
        bool known = false;
        // Meshes count as the same by address, not by name, so one shared by several nodes is
        // stored once.
        for (RGeometry* m : meshes)
            known = known || m == g;
        if (!known)
            meshes.push_back(g);
    }
    for (RNode* c = node->m_pFirstChild; c; c = c->m_pNextSibling)
        CollectMeshes(c, meshes);
}

} // namespace

bool WriteModelFile(const PPath& folder, const char* name, RNode* root, RMaterialLibrary* library)
{
    if (!g_pObjectStore || !root)
        return false;
    RegisterSceneRecords();
    char fileName[64], libName[64];
    std::snprintf(fileName, sizeof fileName, "%s.ORF", name);
    std::snprintf(libName, sizeof libName, "%sMat", name);
    char key[OBJ_STORE_NAME_SIZE] = {};
    if (!g_pObjectStore->OpenDestination(folder, fileName, key))
        return false;
    std::vector<RGeometry*> meshes;
    CollectMeshes(root, meshes);
    for (RGeometry* m : meshes)
        g_pObjectStore->StoreObject(
            dynamic_cast<RIndexMesh*>(m) ? RIndexMeshSignature : RTriMeshSignature, m->GetName(), m);
    if (library)
        g_pObjectStore->StoreObject(RMaterialLibrarySignature, libName, library);
    g_pObjectStore->StoreObject(RNodeSignature, name, root);
    return g_pObjectStore->Close(key);
}
