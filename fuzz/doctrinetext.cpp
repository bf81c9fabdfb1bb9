// Doctrine texts: whatever a doctrine file holds, the tables stay within
// their limits, every response points into the chains, decisions can be
// asked for every situation, and the cache written from the tables reads
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/AIDecisions.h"
#include "ai/AIOrder.h"
#include "engine/PFile.h"
#include "engine/UFileProfile.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"

namespace {

// Matches by address along the m_pNextChain links, so only the head of a chain counts: an action
// further down a chain, or null, gives false.
bool InChains(const AIDecisions& dec, const AIDoctrineAction* chain)
{
    for (const AIDoctrineAction* c = dec.m_pChains; c; c = c->m_pNextChain)
        if (c == chain)
            return true;
    return false;
}

// Runs on the parsed tables and again on those read back from the cache, so both must keep the
// same limits.
void CheckTables(const AIDecisions& dec)
{
    FuzzCheck(dec.CountChains() <= DOCTRINE_MAX_CHAINS);
    for (const AIDoctrineAction* c = dec.m_pChains; c; c = c->m_pNextChain) {
        // Two links are in play: m_pNextChain leads from chain to chain, m_pNext from action to
        // action within one. A chain of three actions ends with length 3.
        int length = 0;
        for (const AIDoctrineAction* a = c; a; a = a->m_pNext, ++length)
            FuzzCheck(!a->m_pszName || std::strlen(a->m_pszName) <= (size_t)DOCTRINE_NAME_LENGTH);
        FuzzCheck(length >= 1 && length <= DOCTRINE_MAX_CHAIN_ACTIONS);
    }
    FuzzCheck(dec.CountSituations() <= DOCTRINE_MAX_SITUATIONS);
    for (const AIDoctrineSituation* s = dec.m_pSituations; s; s = s->m_pNext) {
        FuzzCheck(s->m_nNumCompositions >= 0 && s->m_nNumCompositions <= DOCTRINE_MAX_COMPOSITIONS);
        FuzzCheck(s->m_nNumActions <= DOCTRINE_MAX_RESPONSES);
        int responses = 0;
        for (const AIDoctrineResponse* r = s->m_pResponses; r; r = r->m_pNext, ++responses) {
            // A response may have no chain at all, but one it does have must be a head in this
            // same object's list.
            FuzzCheck(!r->m_pChain || InChains(dec, r->m_pChain));
            FuzzCheck(r->CountPrereqs() <= DOCTRINE_MAX_PREREQS);
        }
        // The stored count has to equal the length of the linked list.
        FuzzCheck(responses == s->m_nNumActions);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder("doctrinetext");
    FuzzWriteFile(folder.folder / "in.DAI", data, size);
    AIDecisions dec;
    {
        // The profile is gone when this block ends, so all later steps work from the tables alone.
        UFileProfile profile(folder.path, "in.DAI");
        if (!profile.Open())
            return 0;
        FuzzCheck(dec.ParseDoctrine(&profile));
    }
    CheckTables(dec);

    AIOrderROE rules;
    rules.m_uTargetClass = 4;
    rules.m_uInitiative = 1;
    for (const AIDoctrineSituation* s = dec.m_pSituations; s; s = s->m_pNext) {
        AIDecisionRequest request;
        request.uTrigger = s->m_uTrigger;
        // A situation without compositions has no first entry to read, so it asks with 0.
        request.uComposition = s->m_nNumCompositions ? s->m_pnCompositions[0] : 0;
        request.uConditions = 3;
        request.byLight = 1;
        AIDecisionResult result;
        // No decision is a valid answer. A reported one needs a chain, since InChains refuses
        // null.
        if (dec.Decide(&request, &rules, &result))
            FuzzCheck(InChains(dec, result.pChain) && result.pResponse
                && result.pResponse->m_pChain == result.pChain);
    }

    // The cache of the tables reads back whole and writes the same bytes.
    FuzzCheck(dec.WriteCacheFile(folder.path, "first.BAI"));
    AIDecisions back;
    FuzzCheck(back.ReadCacheFile(folder.path, "first.BAI"));
    CheckTables(back);
    FuzzCheck(back.WriteCacheFile(folder.path, "second.BAI"));
    // The two caches are compared with each other because the input is text, not the cache form.
    FuzzCheck(FuzzReadFile(folder.folder / "first.BAI") == FuzzReadFile(folder.folder / "second.BAI"));
    return 0;
}
