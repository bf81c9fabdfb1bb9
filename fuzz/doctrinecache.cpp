// Doctrine caches: a damaged cache is refused through the load result and
// leaves the tables empty; an accepted one answers decisions and, written
// again, reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/AIDecisions.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder("doctrinecache");
    FuzzWriteFile(folder.folder / "in.BAI", data, size);
    AIDecisions dec;
    const FuzzBlockRead read = FuzzLoad(folder, "in.BAI", dec, FUZZ_READ_RESULT_AGREES);
    if (!read.opened)
        return 0;
    const int n = read.result;
    if (n < 0) {
        FuzzCheck(!dec.m_pChains && !dec.m_pSituations);
        return 0;
    }
    FuzzCheck(static_cast<size_t>(n) <= size);
    FuzzCheck(dec.CountChains() <= DOCTRINE_MAX_CHAINS && dec.CountSituations() <= DOCTRINE_MAX_SITUATIONS);

    // Without prerequisites every decision takes the first response of the
    // first situation that matches.
    for (const AIDoctrineSituation* s = dec.m_pSituations; s; s = s->m_pNext) {
        if (s->m_nNumCompositions == 0)
            continue;
        AIDecisionRequest request;
        request.uTrigger = s->m_uTrigger;
        request.uComposition = s->m_pnCompositions[0];
        const AIDoctrineSituation* first = dec.m_pSituations;
        while (first != s
            && !(first->m_uTrigger == request.uTrigger && first->HasComposition(request.uComposition)))
            first = first->m_pNext;
        AIDecisionResult result;
        if (dec.Decide(&request, nullptr, &result))
            FuzzCheck(result.pChain && result.pResponse == first->m_pResponses);
    }

    // What was read writes in the cache form; that reads back and writes the
    // same bytes again.
    FuzzCheck(dec.WriteCacheFile(folder.path, "first.BAI"));
    AIDecisions back;
    FuzzCheck(back.ReadCacheFile(folder.path, "first.BAI"));
    FuzzCheck(back.WriteCacheFile(folder.path, "second.BAI"));
    FuzzCheck(FuzzReadFile(folder.folder / "first.BAI") == FuzzReadFile(folder.folder / "second.BAI"));
    return 0;
}
