#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/PNetwork.h"

// The sim's network session as the application uses it: whether it runs and
// hosts, the player's name and team, the scenario the host chose, the values
// a relaunch for the next mission carries, the chat and log texts that
// arrived, and the per-pass upkeep. This is the session's outline only; the
// transport behind it (the lobby, the players, the replicated events) is the
// multiplayer code's, which fills these operations in. Until then a session
// starts, never becomes active and has nothing to say.
class CNetSession : public PNetwork
{
public:
    CNetSession();
    ~CNetSession() override;

    bool Start(const void* applicationId, const char* sessionName) override;

    bool IsActive() const { return m_bStarted; }
    const char* GetPlayerName() const { return m_sName; }
    virtual int32_t GetTeam();
    // The values the next mission's command line is made from: the session
    // text, two whole numbers and a second text.
    virtual void GetRelaunchValues(
        char* session, size_t sessionSize, int32_t* first, int32_t* second, char* extra, size_t extraSize);
    virtual bool IsGameOver();
    // Sends what is still waiting to go out.
    virtual void FlushOutgoing();
    // The next text that arrived for the screens (chat, notices); false when
    // none is waiting. out has size bytes.
    virtual bool PopText(char* out, size_t size);
    // Sends a chat line to every player (all) or to the team's.
    virtual void SendChat(const char* text, bool all, int32_t team);

    // Makes the session the application starts; tests put a double in here.
    typedef CNetSession* (*Creator)();
    static void SetCreator(Creator creator);
    static CNetSession* Create();
};

// The program's DirectPlay-style application identifier: the same in every
// copy of the sim that is to play together.
extern const uint8_t g_aSimApplicationId[16];
