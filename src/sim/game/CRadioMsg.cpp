/*
 * Keeps radio messages in singly linked lists that own their messages, and stores the received and
 * sent lists in a saved game. A message handed to CRadioLog belongs to it and is freed by Clear.
 * WriteRecord, ReadRecord and RecordSize describe one record layout between them, so a changed
 * field has to be changed in all three. Loading fills a separate log first and puts it in place of
 * the current one only at the end.
 */
#include "sim/game/CRadioMsg.h"

#include "engine/UStateStream.h"

#include <cstdio>
#include <cstring>

CRadioLog g_radioLog;

namespace {

// Cuts the text to size - 1 characters and terminates it; null gives an empty text. The size must
// be at least 1, or size - 1 would wrap around.
void CopyBounded(char* to, size_t size, const char* from)
{
    const char* text = from != nullptr ? from : "";
    const size_t n = strnlen(text, size - 1);
    std::memmove(to, text, n);
    to[n] = '\0';
}

} // namespace

CRadioMsg::CRadioMsg(const char* text, const char* name)
{
    CopyBounded(m_szText, sizeof m_szText, text);
    CopyBounded(m_szName, sizeof m_szName, name);
}

CRadioMsg::~CRadioMsg()
{
    while (m_pParams != nullptr) {
        CRadioMsgParam* next = m_pParams->m_pNext;
        delete m_pParams;
        m_pParams = next;
    }
    // The rest of the list, one at a time: a long list must not recurse.
    while (m_pNext != nullptr) {
        // The next message is unlinked before it is deleted, so its own destructor finds no tail
        // to free. With A, B, C linked, A takes out B, deletes it alone, then does the same with
        // C.
        CRadioMsg* next = m_pNext;
        m_pNext = next->m_pNext;
        next->m_pNext = nullptr;
        delete next;
    }
}

// Parameters keep the order in which they are added. A message may have PARAM_MAX of them at most,
// since ReadRecord refuses a record with more.
void CRadioMsg::AddParameter(const char* text)
{
    auto* param = new CRadioMsgParam;
    CopyBounded(param->m_szText, sizeof param->m_szText, text);
    // Walking the links rather than the nodes makes the empty list no special case: the tail is
    // then m_pParams itself.
    CRadioMsgParam** tail = &m_pParams;
    while (*tail != nullptr)
        tail = &(*tail)->m_pNext;
    *tail = param;
    ++m_nParamCnt;
}

void CRadioMsg::Append(CRadioMsg*& list, CRadioMsg* message)
{
    if (message == nullptr)
        return;
    message->m_pNext = nullptr;
    CRadioMsg** tail = &list;
    while (*tail != nullptr)
        tail = &(*tail)->m_pNext;
    *tail = message;
}

// The caller owns the message it gets, null from an empty list. Its cleared link matters, because
// deleting it would otherwise free the rest of the list too.
CRadioMsg* CRadioMsg::PopFront(CRadioMsg*& list)
{
    CRadioMsg* first = list;
    if (first != nullptr) {
        list = first->m_pNext;
        first->m_pNext = nullptr;
    }
    return first;
}

int32_t CRadioMsg::Count(const CRadioMsg* list)
{
    int32_t n = 0;
    for (; list != nullptr; list = list->m_pNext)
        ++n;
    return n;
}

void CRadioLog::AddReceived(CRadioMsg* message)
{
    // The message must not be null, as the count goes up in either case; AddToList checks this
    // before it calls.
    CRadioMsg::Append(m_pReceived, message);
    ++m_nReceivedCnt;
}

void CRadioLog::AddSent(CRadioMsg* message)
{
    CRadioMsg::Append(m_pSent, message);
    ++m_nSentCnt;
}

void CRadioLog::Clear()
{
    // Deleting the head frees the whole list through the destructor. The assignment after it then
    // clears the pointers, the counts and the page.
    delete m_pReceived;
    delete m_pSent;
    *this = CRadioLog();
}

int32_t CRadioLog::AddToList(CRadioMsg* message, bool sent)
{
    if (message == nullptr)
        return -1;
    // Built in a buffer of its own because the message's text is also the source. At 9:05
    // "Contact" becomes "09:05 Contact"; the six characters in front, 120 of text and the NUL make
    // 127 bytes, which fits the 128.
    char stamped[CRadioMsg::TEXT_SIZE];
    std::snprintf(stamped, sizeof stamped, "%02d:%02d %.120s", message->m_nHours, message->m_nMinutes,
        message->m_szText);
    CopyBounded(message->m_szText, sizeof message->m_szText, stamped);
    if (sent)
        AddSent(message);
    else
        AddReceived(message);
    // The message was just linked at the end and counted, so its index is the new count less one.
    return (sent ? m_nSentCnt : m_nReceivedCnt) - 1;
}

// ---- The saved game's block ------------------------------------------------------

namespace {

// Bytes of a record beside its text and parameters: the text length word,
// the name field, kind, time of day and the parameter count.
constexpr uint32_t RECORD_FIXED = 4 + CRadioMsg::NAME_SIZE + 4 * 4 + 4;

int32_t WriteRecord(PFile* file, const CRadioMsg* m)
{
    // The length counts the NUL, so an empty text is stored as 1 and the longest as 128.
    const uint32_t length = (uint32_t)strnlen(m->m_szText, CRadioMsg::TEXT_SIZE - 1) + 1;
    int32_t n = WriteBigEndian32(file, length);
    // Only the characters are copied into the zeroed buffer, so the last byte written is the NUL
    // that ReadText insists on.
    char text[CRadioMsg::TEXT_SIZE] = { 0 };
    std::memcpy(text, m->m_szText, length - 1);
    n += WriteStateBytes(file, text, (int)length);
    n += WriteStateChars(file, m->m_szName, CRadioMsg::NAME_SIZE);
    n += WriteBigEndian32(file, m->m_nKind);
    n += WriteBigEndian32(file, m->m_nHours);
    n += WriteBigEndian32(file, m->m_nMinutes);
    n += WriteBigEndian32(file, m->m_nSeconds);
    // The reader takes this word as the number of texts that follow, so it has to agree with the
    // parameter list written below.
    n += WriteBigEndian32(file, m->m_nParamCnt);
    for (const CRadioMsgParam* p = m->m_pParams; p != nullptr; p = p->m_pNext) {
        const uint32_t size = (uint32_t)strnlen(p->m_szText, CRadioMsgParam::TEXT_SIZE - 1) + 1;
        n += WriteBigEndian32(file, size);
        char param[CRadioMsgParam::TEXT_SIZE] = { 0 };
        std::memcpy(param, p->m_szText, size - 1);
        n += WriteStateBytes(file, param, (int)size);
    }
    return n;
}

// A terminated text of the block: its length word, then the bytes with the
// NUL as the last one.
bool ReadText(PFile* file, char* out, uint32_t size, int32_t& n, const char* what)
{
    uint32_t length = 0;
    n += ReadBigEndian(file, &length);
    if (StateReadFailed(file))
        return false;
    // Zero is refused because even an empty text has its NUL. A length equal to the buffer size is
    // fine, as the NUL is already counted in it.
    if (length == 0 || length > size || length > StateBytesLeft(file)) {
        STATE_READ_FAULT(file, what);
        return false;
    }
    n += ReadStateBytes(file, out, (int)length);
    if (StateReadFailed(file))
        return false;
    if (out[length - 1] != '\0') {
        STATE_READ_FAULT(file, what);
        return false;
    }
    return true;
}

CRadioMsg* ReadRecord(PFile* file, int32_t& n)
{
    char text[CRadioMsg::TEXT_SIZE] = { 0 };
    if (!ReadText(file, text, CRadioMsg::TEXT_SIZE, n, "radio message text length or terminator"))
        return nullptr;
    char name[CRadioMsg::NAME_SIZE] = { 0 };
    n += ReadStateChars(file, name, CRadioMsg::NAME_SIZE);
    auto* m = new CRadioMsg(text, name);
    n += ReadBigEndian(file, &m->m_nKind);
    n += ReadBigEndian(file, &m->m_nHours);
    n += ReadBigEndian(file, &m->m_nMinutes);
    n += ReadBigEndian(file, &m->m_nSeconds);
    // Read into a local because AddParameter raises m_nParamCnt itself; reading into the member
    // would count the parameters twice.
    int32_t params = 0;
    n += ReadBigEndian(file, &params);
    if (StateReadFailed(file)) {
        delete m;
        return nullptr;
    }
    if (params < 0 || params > CRadioMsg::PARAM_MAX) {
        STATE_READ_FAULT(file, "radio message has more than four parameters");
        delete m;
        return nullptr;
    }
    for (int32_t p = 0; p < params; ++p) {
        char param[CRadioMsgParam::TEXT_SIZE] = { 0 };
        if (!ReadText(
                file, param, CRadioMsgParam::TEXT_SIZE, n, "radio message parameter length or terminator")) {
            delete m;
            return nullptr;
        }
        m->AddParameter(param);
    }
    return m;
}

// One list: its count, bounded by the bytes left, and its records.
bool ReadList(PFile* file, CRadioMsg*& list, int32_t& count, int32_t& n)
{
    // These bytes are left out of n, just as SaveMessages leaves the counts out of its result.
    uint32_t words = 0;
    ReadBigEndian(file, &words);
    if (StateReadFailed(file))
        return false;
    // The smallest record is an empty text with its NUL.
    if (words > StateBytesLeft(file) / (RECORD_FIXED + 1)) {
        // The smallest record takes 57 bytes, so with 200 bytes left a count of 3 is accepted and
        // a count of 4 ends here.
        STATE_READ_FAULT(file, "radio message count beyond the block");
        return false;
    }
    // When a record fails, those already linked stay in the list for the caller to free.
    for (uint32_t i = 0; i < words; ++i) {
        CRadioMsg* m = ReadRecord(file, n);
        if (m == nullptr)
            return false;
        CRadioMsg::Append(list, m);
        ++count;
    }
    return true;
}

} // namespace

int32_t CRadioLog::RecordSize(const CRadioMsg* m)
{
    // The text "Dive" takes 5 bytes with its NUL and 56 fixed ones, 61 in all; a parameter "U1"
    // adds its length word and 3 bytes, 7 more.
    int32_t n = (int32_t)strnlen(m->m_szText, CRadioMsg::TEXT_SIZE - 1) + 1 + (int32_t)RECORD_FIXED;
    for (const CRadioMsgParam* p = m->m_pParams; p != nullptr; p = p->m_pNext)
        n += 4 + (int32_t)strnlen(p->m_szText, CRadioMsgParam::TEXT_SIZE - 1) + 1;
    return n;
}

int32_t CRadioLog::SaveMessages(PFile* file) const
{
    int32_t n = 0;
    WriteBigEndian32(file, m_nPage);
    // The counts are those of the lists themselves, so that the reader
    // finds as many records as the word promises.
    WriteBigEndian32(file, CRadioMsg::Count(m_pReceived));
    for (const CRadioMsg* m = m_pReceived; m != nullptr; m = m->m_pNext)
        n += WriteRecord(file, m);
    WriteBigEndian32(file, CRadioMsg::Count(m_pSent));
    for (const CRadioMsg* m = m_pSent; m != nullptr; m = m->m_pNext)
        n += WriteRecord(file, m);
    return n;
}

int32_t CRadioLog::LoadMessages(PFile* file)
{
    int32_t n = 0;
    uint32_t page = 0;
    ReadBigEndian(file, &page);
    if (StateReadFailed(file))
        return n;
    // The page is read unsigned, so a negative number in the file is refused by the same test.
    if (page > 1) {
        STATE_READ_FAULT(file, "radio room page is neither 0 nor 1");
        return n;
    }
    CRadioLog loaded;
    loaded.m_nPage = (int32_t)page;
    if (!ReadList(file, loaded.m_pReceived, loaded.m_nReceivedCnt, n)
        || !ReadList(file, loaded.m_pSent, loaded.m_nSentCnt, n)) {
        // CRadioLog has no destructor, so the messages read so far must be freed by hand.
        loaded.Clear();
        return n;
    }
    // The old lists are freed first. The assignment then copies the pointers and this log takes
    // over the messages, so the local one must not be cleared afterwards.
    Clear();
    *this = loaded;
    return n;
}
