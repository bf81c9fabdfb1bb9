// The body of a shell in flight or a falling starshell from a saved game's
// object list: the reader must refuse what is broken through its load
// result, without reading past the data or ending the program; a body it
// takes saves again to the same bytes and flies on.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SShellObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("shellobject");
    setup.Write("in.bin", data, size);
    SShellObject shell;
    const FuzzBlockRead read = FuzzLoad(setup.files, "in.bin", shell, FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.Accepted())
        return 0;

    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", shell);
    SShellObject back;
    FuzzCheck(FuzzLoad(setup.files, "first.bin", back).Accepted());
    FuzzCheck(FuzzStore(setup.files, "second.bin", back) == first);

    // A few steps of its flight, as the world takes them.
    for (int i = 0; i < 4; ++i)
        shell.Update(true);
    return 0;
}
