// Material files (.mdf) from the game's data or a modder's: level sections
// with colours, switches and texture stages, the images they name and the
// noise they generate. The input is the file; after a line "--IMAGE--" the
// rest is a picture "Tex.tga" that its stages may name. Whatever the keys
// say, a material that loads keeps its stages within the table, and it
// applies to the engine and writes its record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/UFileProfile.h"
#include "scene/RMaterial.h"
#include "scene/RRecordIO.h"
#include "support/FuzzBlock.h"
#include "support/FuzzScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder("materialfile");
    static FuzzScene* scene = new FuzzScene(folder);
    static const char c_sMark[] = "--IMAGE--\n";
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t mark = input.find(c_sMark);
    FuzzWriteFile(folder.folder / "Fuzz.mdf", data, mark == std::string::npos ? size : mark);
    std::filesystem::remove(folder.folder / "Tex.tga");
    if (mark != std::string::npos)
        FuzzWriteFile(
            folder.folder / "Tex.tga", data + mark + sizeof c_sMark - 1, size - mark - (sizeof c_sMark - 1));
    UFileProfile::ForgetCacheCopies();

    RMaterial* material = new RMaterial();
    if (material->LoadFile(folder.path, "Fuzz")) {
        const int32_t stages = material->GetStageCount();
        FuzzCheck(stages >= 0 && stages <= TEXTURE_STAGE_MAX);
        for (int32_t i = 0; i < stages; ++i)
            material->GetStage(i);
        scene->engine->ApplyMaterial(material);
        RRecordWriter out;
        material->Write(out);
    }
    delete material;
    return 0;
}
