#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "net/CMultiNew.h"

class IControl;
class IDialog;
class IListBox;

// A page object: made on the stack for one exchange between a lobby page
// and the lobby's data. SetAll writes the data into the page's controls,
// GetAll reads them back. Controls are looked up in the dialog the lobby's
// page slot holds at that moment.
class CDDXPage
{
public:
    CDDXPage(CMultiNew* lobby, IDialog** page);
    virtual ~CDDXPage();

    virtual bool SetAll();
    virtual bool GetAll();

    // The description list: the scenario's text file (or the text saying
    // there is none), then, on the offered-scenario pages, the parameters.
    bool LoadScenarioText(const CMultiSettings& settings, IListBox* list);
    void AppendParameterSummary(IListBox* list, const CMultiSettings& settings);
    bool FillUnitList(IListBox* list, const std::map<std::string, CMultiUnit>& units);

    // The time of day as the summary shows it: 0930, 00, 045, 1200.
    static std::string TimeText(int32_t timeOfDay);
    // A text of the sim's string table (the token itself without one).
    static const char* Token(const char* token);

protected:
    IDialog* Page() const { return *m_ppPage; }
    IControl* Control(int32_t id) const;
    IControl* Need(int32_t id) const;
    void Message(const char* text) const { m_pLobby->ShowLobbyMessage(text); }
    // Runs one exchange; a thrown text is shown as it stands, anything else
    // as the operation's own text, and the result is then false.
    template <typename F> bool Guard(const char* fixed, F body);

    CMultiNew* m_pLobby;
    IDialog** m_ppPage;
    std::map<int, std::string> m_RealismTokens;
    const std::string* m_pPlayablePrefix;
};

// Host page 0: host name, player name, port.
class CDDXConfigServer : public CDDXPage
{
public:
    CDDXConfigServer(CMultiNew* lobby, std::string* hostName);
    bool SetAll() override;
    bool GetAll() override;

private:
    std::string* m_pHostName;
};

// Host page 1: the scenario list and its description.
class CDDXSelScenario : public CDDXPage
{
public:
    using CDDXPage::CDDXPage;
    bool SetAll() override;
    bool GetAll() override;
};

// Host page 2 and peer page 1: the offered scenario with its parameters.
class CDDXOfferScenario : public CDDXPage
{
public:
    CDDXOfferScenario(CMultiNew* lobby, bool host);
    bool SetAll() override;

private:
    bool m_bHost;
};

class CDDXPeerMission : public CDDXOfferScenario
{
public:
    explicit CDDXPeerMission(CMultiNew* lobby)
        : CDDXOfferScenario(lobby, false)
    {
    }
};

// Host page 3: realism switches, weather and time of day.
class CDDXSetParams : public CDDXPage
{
public:
    using CDDXPage::CDDXPage;
    bool SetAll() override;
    bool GetAll() override;
};

// Host page 4 and peer page 2: the units and their owners.
class CDDXSelUnit : public CDDXPage
{
public:
    CDDXSelUnit(CMultiNew* lobby, bool host);
    bool SetAll() override;
    bool GetAll() override;

private:
    bool m_bHost;
};

class CDDXPeerSelUnit : public CDDXSelUnit
{
public:
    explicit CDDXPeerSelUnit(CMultiNew* lobby)
        : CDDXSelUnit(lobby, false)
    {
    }
};

// The two lines of the quit dialog, the host's or the peer's.
class CDDXHostQuit : public CDDXPage
{
public:
    explicit CDDXHostQuit(CMultiNew* lobby, bool host = true);
    bool SetAll() override;

private:
    bool m_bHost;
};

class CDDXPeerQuitHost : public CDDXHostQuit
{
public:
    explicit CDDXPeerQuitHost(CMultiNew* lobby)
        : CDDXHostQuit(lobby, false)
    {
    }
};

// Peer page 0: player name and the list of hosts.
class CDDXConnect : public CDDXPage
{
public:
    CDDXConnect(
        CMultiNew* lobby, const std::map<std::string, CMultiHostEntry>* hosts, CMultiHostEntry* current);
    bool SetAll() override;
    bool GetAll() override;

private:
    const std::map<std::string, CMultiHostEntry>* m_pHosts;
    CMultiHostEntry* m_pCurrent;
};

// Peer page 3: a new host's name, address and port.
class CDDXAddServer : public CDDXPage
{
public:
    CDDXAddServer(CMultiNew* lobby, CMultiHostEntry* entry);
    bool SetAll() override;
    bool GetAll() override;

private:
    CMultiHostEntry* m_pEntry;
};

// A typed port: a text that is not a decimal number reads as 0.
uint32_t ReadPortText(const char* text);
