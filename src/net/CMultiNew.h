#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "net/CMultiSettings.h"
#include "render/BImage.h"
#include "sim/station/CStation.h"

struct CNetMsgPlayer;
struct CNetMsgReceive;
class CNetSession;
class FieldStream;
class IEdCntr;
class IListBox;

// The messages the lobbies send each other, by their first field.
enum : uint16_t {
    LOBBY_MSG_SETTINGS = 1,
    LOBBY_MSG_PAGE = 2,
    LOBBY_MSG_CHAT = 3,
    LOBBY_MSG_UNIT_REQUEST = 4,
    LOBBY_MSG_UNIT_ASSIGNED = 5,
    LOBBY_MSG_START = 6,
};

// Handler message: show the page of the parameter.
constexpr int32_t LOBBY_MSG_OPEN_PAGE = 60005;
// Handler message to the application: load the mission.
constexpr int32_t LOBBY_MSG_LOAD_MISSION = 2002;

// Controls of the lobby's own layout.
constexpr int32_t LOBBY_CTRL_CHAT_EDIT = 401;
constexpr int32_t LOBBY_CTRL_CHAT_SEND = 402;
constexpr int32_t LOBBY_CTRL_CHAT_LIST = 403;
// Lines the chat list keeps; older ones go.
constexpr int32_t LOBBY_CHAT_LINES_MAX = 200;

// A host the peer's player can connect to.
struct CMultiHostEntry
{
    std::string m_sName;
    std::string m_sAddress;
    uint32_t m_nPort = 0;
    uint8_t m_nFlags = 0;
};

// The lobby before a multiplayer mission: a chat strip with one page dialog
// at a time on top of it. It keeps the game settings, the players, the
// weather types and the scenario's units players may take, and speaks the
// lobby messages with the other machines through the session. The host's
// and the peers' lobbies derive from it.
class CNetQueuedMessage;

class CMultiNew : public CStation
{
public:
    CMultiNew(const char* playablePrefix, RScene* scene, RViewport* viewport, RCamera* camera);
    ~CMultiNew() override;

    bool DoCreateInterface() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void IdlePass() override { Idle(); }

    virtual void Idle();
    virtual void OnPlayerJoined(const CNetMsgPlayer& player);
    virtual bool OnPlayerLeft(const CNetMsgPlayer& player);
    virtual bool RequestUnit(int32_t listId);
    virtual void ShowQuitDialog();
    virtual void StartGame();

    // The port of the command line's -h or -m value, else the fallback.
    static uint32_t PortFromCommandLine(uint32_t fallback);
    void EnableChat(bool enabled);
    void AddChatLine(const char* text);
    // Hands at most NET_PUMP_MAX records of the transport's queue to the
    // handler this frame (a flood waits for the next frames), with the chat
    // list drawn once after them.
    void DrainQueue(const std::function<void(const CNetQueuedMessage&)>& handle);
    bool SendChat(int32_t editId);
    bool OpenPage(int32_t page);
    bool LoadWeatherMap();
    bool EnumScenarioUnits();

    // A text for the player in the message dialog (and the log).
    virtual void ShowLobbyMessage(const char* text);
    // The platform's short warning sound: a unit that cannot be taken.
    virtual void Beep();
    // Sends one lobby message, guaranteed, to every player (0) or to one.
    bool SendLobby(const FieldStream& message, DPNID to);

    CMultiSettings& GetSettings() { return m_Settings; }
    std::map<DPNID, std::string>& GetPlayers() { return m_Players; }
    std::map<int32_t, std::string>& GetWeather() { return m_Weather; }
    std::map<std::string, CMultiUnit>& GetUnits() { return m_Units; }
    std::string& GetPlayerName() { return m_sPlayerName; }
    const std::string& GetPlayablePrefix() const { return m_sPlayablePrefix; }
    IDialog* GetPage() const { return m_pPage; }
    IDialog** GetPageSlot() { return &m_pPage; }
    IDialog** GetQuitSlot() { return &m_pQuit; }
    int32_t GetPageId() const { return m_nPageId; }
    bool HasUnit() const { return m_bHasUnit; }
    uint32_t& GetPort() { return m_nPort; }
    // What the player was last told, and how often the lobby beeped.
    const std::string& GetLastMessage() const { return m_sLastMessage; }
    int GetBeepCount() const { return m_nBeeps; }
    const std::string& GetLastChatLine() const { return m_sLastChatLine; }

    // Whether the class name begins with the playable prefix's three
    // characters, in any letter case.
    static bool IsPlayableClass(const char* className, const char* prefix);
    // Whether the name is a bare file name whose ".sdf" file is in the
    // home folder's Scenarios\Multiplayer.
    static bool IsMultiplayerScenario(const std::string& name);
    // Posts the page change to the lobby itself.
    void MoveToPage(int32_t page);

protected:
    static CNetSession* Session();
    // The control of the page on show, or null.
    IControl* PageControl(int32_t id) const;
    // An escape in the page's edit box of that id puts back the text it
    // had; true when the message was that escape.
    bool RestoreOnEscape(intptr_t source, int32_t id, int32_t control, const std::string& text) const;
    // Reads the u16 type of a received lobby message into the stream.
    static bool OpenLobbyMessage(const CNetMsgReceive& record, FieldStream* in, uint16_t* type);
    void ClosePage();

    CMultiSettings m_Settings;
    TPtr<BImage> m_spArrow;
    IDialog* m_pPage = nullptr;
    IDialog* m_pQuit = nullptr;
    std::map<int32_t, std::string> m_Pages;
    std::map<DPNID, std::string> m_Players;
    std::map<int32_t, std::string> m_Weather;
    std::map<std::string, CMultiUnit> m_Units;
    std::string m_sPlayerName;
    std::string m_sPlayablePrefix;
    uint32_t m_nPort = 3000;
    int32_t m_nPageId = 0;
    bool m_bHasUnit = false;
    // The mission is on its way: the host's start has come.
    bool m_bStarting = false;
    std::string m_sLastMessage;
    std::string m_sLastChatLine;
    int m_nBeeps = 0;
};

// Registers the lobby as the sim's module 18.
void RegisterLobby();
