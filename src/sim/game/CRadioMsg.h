#pragma once

#include <cstdint>

class PFile;

// A line of filler for a radio message's text file: one of at most four
// parameters a message's text is filled with.
struct CRadioMsgParam
{
    static constexpr int32_t TEXT_SIZE = 256;
    char m_szText[TEXT_SIZE] = { 0 };
    CRadioMsgParam* m_pNext = nullptr;
};

// A radio message of the boat: received from headquarters or one of the
// boat's own reports. The radio room lists them; the boat control queues
// them until the boat is on the surface.
struct CRadioMsg
{
    static constexpr int32_t TEXT_SIZE = 128;
    static constexpr int32_t NAME_SIZE = 32;
    static constexpr int32_t PARAM_MAX = 4;

    // The list text (at most 127 characters) and the message file's bare
    // name (at most 31; none gives an empty one).
    CRadioMsg(const char* text, const char* name);
    // Frees the parameters and every message linked after this one.
    ~CRadioMsg();
    CRadioMsg(const CRadioMsg&) = delete;
    CRadioMsg& operator=(const CRadioMsg&) = delete;

    void AddParameter(const char* text);
    // Links a message at the end of a list (its own link cleared).
    static void Append(CRadioMsg*& list, CRadioMsg* message);
    // Unlinks the first message of a list without freeing the rest.
    static CRadioMsg* PopFront(CRadioMsg*& list);
    static int32_t Count(const CRadioMsg* list);

    char m_szText[TEXT_SIZE] = { 0 };
    char m_szName[NAME_SIZE] = { 0 };
    int32_t m_nKind = 0;
    int32_t m_nHours = 0;
    int32_t m_nMinutes = 0;
    int32_t m_nSeconds = 0;
    CRadioMsgParam* m_pParams = nullptr;
    int32_t m_nParamCnt = 0;
    CRadioMsg* m_pNext = nullptr;
};

// The radio room's two lists, kept for the whole mission whether or not the
// room is open: what the boat received and what it sent, and the page the
// room shows (0 received, 1 sent).
struct CRadioLog
{
    CRadioMsg* m_pReceived = nullptr;
    int32_t m_nReceivedCnt = 0;
    CRadioMsg* m_pSent = nullptr;
    int32_t m_nSentCnt = 0;
    int32_t m_nPage = 0;

    void AddReceived(CRadioMsg* message);
    void AddSent(CRadioMsg* message);
    // Logs a message on the received (sent false) or sent list: its text
    // gets the time of day it was logged in front. Returns its index there.
    int32_t AddToList(CRadioMsg* message, bool sent);

    // The saved game's radio block: the page and both lists. Each returns
    // the bytes of the records alone (not the page and the two counts).
    // Loading replaces both lists only when the whole block reads; damaged
    // lengths or counts fail the stream (the saved game is refused) and
    // leave the lists as they were.
    int32_t SaveMessages(PFile* file) const;
    int32_t LoadMessages(PFile* file);
    // What one message takes in the block.
    static int32_t RecordSize(const CRadioMsg* message);
    // A new mission starts with empty lists on the received page.
    void Clear();
};

extern CRadioLog g_radioLog;
