// The radio room's block of saved games: whatever the bytes, the reader
// answers without reading past them; a block it takes has lists as long as
// their counts, terminated texts, at most four parameters a message and a
// page of 0 or 1, and saved again it reads back to the same bytes. A refused
// block leaves the lists it found.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sim/game/CRadioMsg.h"
#include "support/FuzzBlock.h"

namespace {

struct Block
{
    CRadioLog log;
    ~Block() { log.Clear(); }
    // The page and the two counts are not in the reader's count.
    int Save(PFile* f) { return 12 + log.SaveMessages(f); }
    int Load(PFile* f) { return 12 + log.LoadMessages(f); }
};

bool ListSound(const CRadioMsg* list, int32_t count)
{
    int32_t n = 0;
    for (const CRadioMsg* m = list; m != nullptr; m = m->m_pNext, ++n) {
        if (strnlen(m->m_szText, CRadioMsg::TEXT_SIZE) >= size_t(CRadioMsg::TEXT_SIZE)
            || strnlen(m->m_szName, CRadioMsg::NAME_SIZE) >= size_t(CRadioMsg::NAME_SIZE)
            || m->m_nParamCnt < 0 || m->m_nParamCnt > CRadioMsg::PARAM_MAX)
            return false;
        int32_t params = 0;
        for (const CRadioMsgParam* p = m->m_pParams; p != nullptr; p = p->m_pNext, ++params)
            if (strnlen(p->m_szText, CRadioMsgParam::TEXT_SIZE) >= size_t(CRadioMsgParam::TEXT_SIZE))
                return false;
        if (params != m->m_nParamCnt)
            return false;
    }
    return n == count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder files("radioblock");
    if (!FuzzWriteFile(files.folder / "block.bin", data, size))
        return 0;
    Block block;
    block.log.AddToList(new CRadioMsg("Kept", "Kept"), false);
    const FuzzBlockRead read = FuzzLoad(files, "block.bin", block);
    if (!read.Accepted()) {
        FuzzCheck(block.log.m_nReceivedCnt == 1 && block.log.m_nSentCnt == 0);
        FuzzCheck(std::strcmp(block.log.m_pReceived->m_szText, "00:00 Kept") == 0);
        return 0;
    }
    FuzzCheck(block.log.m_nPage == 0 || block.log.m_nPage == 1);
    FuzzCheck(ListSound(block.log.m_pReceived, block.log.m_nReceivedCnt));
    FuzzCheck(ListSound(block.log.m_pSent, block.log.m_nSentCnt));
    Block again;
    const FuzzResaved trip = FuzzResave(files, block, again);
    FuzzCheck(trip.SizesAgree());
    FuzzCheck(trip.first == trip.second);
    return 0;
}
