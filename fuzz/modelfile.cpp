// Model files (.ORF) from the game's data or a modder's: an object store of
// the model's materials, nodes and meshes and the images they carry. The
// input is the file. Whatever it holds, loading never ends the program: a
// broken file loads no model, and a model that loads makes its objects.
#include <cstddef>
#include <cstdint>

#include "engine/TPtrMgr.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "support/FuzzBlock.h"
#include "support/FuzzScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder("modelfile");
    static FuzzScene* scene = new FuzzScene(folder);
    (void)scene;
    FuzzWriteFile(folder.folder / "Fuzz.ORF", data, size);
    {
        TPtr<RMaterialLibrary> library;
        TPtr<RNode> model = RNode::LoadModel(folder.path, "Fuzz", library, nullptr);
        if (model) {
            RObject* object = model->CreateObject(library, -1);
            delete object;
        }
    }
    RMaterialLibrary::ReleaseDefaultMaterial();
    return 0;
}
