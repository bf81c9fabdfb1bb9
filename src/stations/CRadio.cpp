/*
 * Runs the radio room: a message list with a received and a sent page, the text of a chosen
 * received message, and the switches that send the boat's reports. The messages live in
 * g_radioLog, which also keeps the last open page between visits. The page and report controls
 * must pass RadioAvailable before they change the page or reach g_pSubControl, and incoming sim
 * messages add a row to the page that is open. A received message's body comes from its own file,
 * is filled with parameters and then wrapped into the message box.
 */
#include "stations/CRadio.h"

#include <cstring>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UNumberedProfile.h"
#include "engine/UStringList.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CRadioMsg.h"
#include "sim/sound/CSoundCtl.h"
#include "ui/IDialog.h"
#include "ui/IListBox.h"
#include "world/SWorld.h"

// The do/while wrapper makes the macro one statement, and #member puts the tested expression into
// the error text.
#define RADIO_REQUIRE(member)                                                                                \
    do {                                                                                                     \
        if ((member) == nullptr)                                                                             \
            FatalError(-1, #member " == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);                        \
    } while (0)

namespace {

constexpr int32_t ID_MESSAGE_BOX = 13;
constexpr int32_t ID_MESSAGE_LIST = 14;
constexpr int32_t ID_SENT_PAGE = 20;
constexpr int32_t ID_RECEIVED_PAGE = 21;
constexpr int32_t ID_AUTO_WEATHER = 32;
constexpr int32_t ID_SEND_WEATHER = 33;
constexpr int32_t ID_AUTO_CONTACT = 36;
constexpr int32_t ID_SEND_CONTACT = 37;
constexpr int32_t ID_SEND_REFUEL = 39;
// Shown with the sent page and hidden with the received one. A new report control belongs in
// SENT_PAGE_CONTROLS and in both switches of DoControlActuate.
constexpr int32_t SENT_PAGE_OVERLAYS[] = { 30, 31, 34, 35, 38 };
constexpr int32_t SENT_PAGE_CONTROLS[]
    = { ID_AUTO_WEATHER, ID_SEND_WEATHER, ID_AUTO_CONTACT, ID_SEND_CONTACT, ID_SEND_REFUEL };
constexpr int32_t HIDDEN_OVERLAYS[] = { 50, 51, 52 };

constexpr int32_t PAGE_RECEIVED = 0;
constexpr int32_t PAGE_SENT = 1;

// Periods handed to SetReportTimer while an automatic switch is on; 0 stands for off. Weather goes
// out a quarter as often as contacts: 14400 / 3600 = 4.
constexpr float WEATHER_INTERVAL = 14400.0f;
constexpr float CONTACT_INTERVAL = 3600.0f;

constexpr int32_t MSG_SYSTEM_DAMAGED = 2010;
constexpr int32_t MSG_SYSTEM_REPAIRED = 2011;
// Used for GetSystemDamage and to match the param of the damage and repair messages, hence the
// intptr_t.
constexpr intptr_t SUB_SYSTEM_RADIO = 13;

constexpr float FIELD_OF_VIEW = 1.0471976f;
// A message file is a page of text; anything larger is no message.
constexpr uint32_t MESSAGE_FILE_MAX = 64 * 1024;

// Without a boat the radio counts as undamaged.
bool RadioDamaged()
{
    return g_pSubControl != nullptr && g_pSubControl->GetSystemDamage(SUB_SYSTEM_RADIO) != 0;
}

// Index 0 is the head of the list. A negative n, an empty list or an n past the end gives a null
// pointer, which the caller must check.
const CRadioMsg* NthMessage(const CRadioMsg* list, int32_t n)
{
    if (n < 0)
        return nullptr;
    for (; list != nullptr && n > 0; --n)
        list = list->m_pNext;
    return list;
}

// Message names come from scenarios and saved games: a bare file name only.
bool IsPlainFileName(const char* name)
{
    // Path separators, a colon and ".." anywhere are refused, so "a..b" fails too.
    return name[0] != '\0' && std::strpbrk(name, "/\\:") == nullptr && std::strstr(name, "..") == nullptr;
}

} // namespace

CSimModule* CRadio::CreateModule(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CRadio(scene, viewport, camera);
}

// Opens on the page that DoDestroyInterface last stored in the log.
CRadio::CRadio(RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("Radio.DSF", scene, viewport, camera)
    , m_nPage(g_radioLog.m_nPage)
{
}

CRadio::~CRadio() = default;

// ---- the program-wide lists

int32_t CRadio::AddToList(CRadioMsg* message, bool sent)
{
    return g_radioLog.AddToList(message, sent);
}

int32_t CRadio::SaveMessages(PFile* file)
{
    return g_radioLog.SaveMessages(file);
}

int32_t CRadio::LoadMessages(PFile* file)
{
    return g_radioLog.LoadMessages(file);
}

// ---- message texts

std::string CRadio::FillTemplate(const char* text, const CRadioMsgParam* params, int32_t count)
{
    // Example: "Convoy %s at 100%%" with the one parameter "HX" gives "Convoy HX at 100%". With a
    // count of 0 the text is returned unchanged, so its "%%" stays doubled.
    std::string out;
    if (text == nullptr)
        return out;
    if (count <= 0 || params == nullptr)
        return text;
    if (count > CRadioMsg::PARAM_MAX) {
        LogPrintf("Radio message with %d parameters: only the first %d are used\n", (int)count,
            (int)CRadioMsg::PARAM_MAX);
        count = CRadioMsg::PARAM_MAX;
    }
    const CRadioMsgParam* next = params;
    int32_t used = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            // Both tests are needed: the chain may end before count is reached, and it may be
            // longer than the capped count. A "%s" with no parameter left adds nothing, but its
            // two characters are still skipped.
            if (next != nullptr && used < count) {
                out += next->m_szText;
                next = next->m_pNext;
                ++used;
            }
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            // This also copies a "%" before another letter or at the very end, where p[1] reads
            // the closing NUL.
            out += *p;
        }
    }
    return out;
}

bool CRadio::GetMessageText(int32_t n, std::string& out)
{
    // Each return of false leaves out untouched.
    const CRadioMsg* message = NthMessage(g_radioLog.m_pReceived, n);
    if (message == nullptr)
        return false;
    if (!IsPlainFileName(message->m_szName)) {
        if (message->m_szName[0] != '\0')
            LogPrintf("Radio message file name %s refused\n", message->m_szName);
        return false;
    }
    PPath folder = g_pathHome;
    if (!folder.ToSubFolder("Messages"))
        return false;
    char name[CRadioMsg::NAME_SIZE + 8];
    std::snprintf(name, sizeof name, "%s.msg", message->m_szName);
    PFile file(folder, name);
    if (!file.Open(FILE_PERM_READ))
        return false;
    const uint32_t size = file.GetSize();
    // Checked before the buffer is allocated. A file of exactly 65536 bytes still passes.
    if (size == 0 || size > MESSAGE_FILE_MAX) {
        if (size > 0)
            LogPrintf("Radio message file %s is too large\n", name);
        return false;
    }
    std::string text(size, '\0');
    // Read may deliver fewer bytes than asked, so the string is cut to what came in.
    const uint32_t got = file.Read(&text[0], size);
    text.resize(got);
    // A NUL in the file ends its text.
    text.resize(std::strlen(text.c_str()));
    if (text.empty())
        return false;
    out = FillTemplate(text.c_str(), message->m_pParams, message->m_nParamCnt);
    return true;
}

// ---- pages

void CRadio::ShowMessage(int32_t n)
{
    std::string text;
    if (m_pMessageBox == nullptr || !GetMessageText(n, text))
        return;
    // Cleared only once the new text is at hand, so a message without a usable file leaves the box
    // as it was.
    m_pMessageBox->Clear();
    UStringList lines;
    // Line ends of the file start new lines; each is wrapped to the box.
    size_t start = 0;
    // The <= gives a closing line end one more, blank row: for "A\n" start becomes 2, equal to the
    // size, and yields an empty line; then it becomes 3 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Splitting at the LF leaves the CR of a CR LF pair on the line; without this a blank line
        // would not count as empty.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            lines.Add(" ");
        else
            lines.AddWrapped(line.c_str(), m_pMessageBox->GetWidth() - 8, m_nFont, lines.GetCount(), true);
        start = end + 1;
    }
    m_pMessageBox->SetColumn(lines, 0);
}

void CRadio::ShowPage(int32_t page)
{
    // Any value but PAGE_SENT means the received page. It is stored before the list is checked, so
    // the choice holds even without an interface.
    m_nPage = page == PAGE_SENT ? PAGE_SENT : PAGE_RECEIVED;
    if (m_pMessageList == nullptr)
        return;
    m_pMessageList->Clear();
    const bool sent = m_nPage == PAGE_SENT;
    UStringList rows;
    // Rows follow the list's order, so a row's number is also the message's index; DoControlState
    // relies on this.
    for (const CRadioMsg* m = sent ? g_radioLog.m_pSent : g_radioLog.m_pReceived; m != nullptr;
         m = m->m_pNext)
        rows.Add(m->m_szText);
    m_pMessageList->SetColumn(rows, 0);
    for (int32_t id : SENT_PAGE_OVERLAYS)
        ShowOverlay(id, sent);
    for (int32_t id : SENT_PAGE_CONTROLS)
        ShowControl(id, sent);
    if (sent) {
        if (m_pMessageBox != nullptr)
            m_pMessageBox->Show(false);
        return;
    }
    for (int32_t id : HIDDEN_OVERLAYS)
        ShowOverlay(id, false);
    if (m_pMessageBox != nullptr) {
        m_pMessageBox->Clear();
        m_pMessageBox->Show(true);
    }
    // With nothing received this returns early and the box stays empty.
    ShowMessage(0);
}

// Damage is tested first, so a damaged set on a submerged boat gets only the engineer's answer.
// Each refusal queues a voice line, so call this once for each action. Without a boat the answer
// is yes.
bool CRadio::RadioAvailable()
{
    if (RadioDamaged()) {
        QueueVoice(SPEAKER_ENGINEER, 29);
        return false;
    }
    if (g_pSubControl != nullptr && !g_pSubControl->IsSurfaced()) {
        QueueVoice(SPEAKER_SECOND_OFFICER, 39);
        return false;
    }
    return true;
}

// ---- the interface

void CRadio::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (m_bHasViewport && g_pEngine != nullptr)
        g_pEngine->SetFogEnable(true);
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(FIELD_OF_VIEW, m_pViewport);
    // A room without a porthole draws no view of the sea.
    m_b3DView = m_bHasViewport;
}

bool CRadio::DoCreateInterface()
{
    if (!CStation::DoCreateInterface())
        return false;
    if (g_pWorld != nullptr)
        m_fOpenTime = GetMissionTime();
    m_pMessageBox = dynamic_cast<IListBox*>(FindControl(ID_MESSAGE_BOX));
    RADIO_REQUIRE(m_pMessageBox);
    m_pMessageList = dynamic_cast<IListBox*>(FindControl(ID_MESSAGE_LIST));
    RADIO_REQUIRE(m_pMessageList);
    // Must come before ShowPage, which may wrap the first message with this font.
    m_nFont = LoadLayoutFont("Courier");
    SetControlState(m_nPage == PAGE_RECEIVED ? ID_RECEIVED_PAGE : ID_SENT_PAGE, 1);
    ShowPage(m_nPage);
    ApplyViewport();
    // Needed here as well, since ShowPage returns before hiding these when it opens on the sent
    // page.
    for (int32_t id : HIDDEN_OVERLAYS)
        ShowOverlay(id, false);
    // The boat holds the report periods, so the switches are set from it each time the room opens.
    if (g_pSubControl != nullptr) {
        SetControlState(ID_AUTO_WEATHER, g_pSubControl->GetReportPeriod(CSubControl::REPORT_WEATHER) != 0.0f);
        SetControlState(ID_AUTO_CONTACT, g_pSubControl->GetReportPeriod(CSubControl::REPORT_CONTACT) != 0.0f);
    }
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(0);
    return true;
}

void CRadio::DoDestroyInterface()
{
    g_radioLog.m_nPage = m_nPage;
    // Cleared before the base class takes the interface down; the methods that use these pointers
    // test them for null.
    m_pMessageBox = nullptr;
    m_pMessageList = nullptr;
    CStation::DoDestroyInterface();
}

void CRadio::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", (int)controlId);
    CSubControl* boat = g_pSubControl;
    // This first switch only sorts: other ids go to the base class without the availability test,
    // while those listed, page buttons included, need an undamaged radio and a surfaced boat.
    switch (controlId) {
    case ID_SENT_PAGE:
    case ID_RECEIVED_PAGE:
    case ID_AUTO_WEATHER:
    case ID_SEND_WEATHER:
    case ID_AUTO_CONTACT:
    case ID_SEND_CONTACT:
    case ID_SEND_REFUEL:
        break;
    default:
        CStation::DoControlActuate(controlId);
        return;
    }
    if (!RadioAvailable())
        return;
    IControl* control = FindControl(controlId);
    const bool on = control != nullptr && control->GetState() != 0;
    switch (controlId) {
    case ID_SENT_PAGE:
        ShowPage(PAGE_SENT);
        break;
    case ID_RECEIVED_PAGE:
        ShowPage(PAGE_RECEIVED);
        break;
    case ID_AUTO_WEATHER:
        if (boat != nullptr)
            boat->SetReportTimer(CSubControl::REPORT_WEATHER, on ? WEATHER_INTERVAL : 0.0f);
        break;
    case ID_SEND_WEATHER:
        if (boat != nullptr)
            boat->QueueRadioReport(CSubControl::REPORT_WEATHER);
        break;
    case ID_AUTO_CONTACT:
        if (boat != nullptr)
            boat->SetReportTimer(CSubControl::REPORT_CONTACT, on ? CONTACT_INTERVAL : 0.0f);
        break;
    case ID_SEND_CONTACT:
        if (boat != nullptr)
            boat->QueueRadioReport(CSubControl::REPORT_CONTACT);
        break;
    case ID_SEND_REFUEL:
        if (boat != nullptr)
            boat->QueueRadioReport(CSubControl::REPORT_REFUEL);
        break;
    default:
        break;
    }
}

// The state of the list box is the chosen row. Only received messages have a body to show.
void CRadio::DoControlState(int32_t controlId, int32_t state)
{
    if (controlId == ID_MESSAGE_LIST && m_nPage == PAGE_RECEIVED)
        ShowMessage(state);
}

void CRadio::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    switch (id) {
    case SUB_MSG_REPORT_SENT:
    case SUB_MSG_RADIO_DELIVERED: {
        // A damaged radio takes in no message: the list stays as it is and the base class is not
        // told either.
        if (RadioDamaged())
            return;
        const auto* message = reinterpret_cast<const CRadioMsg*>(param);
        const bool sent = id == SUB_MSG_REPORT_SENT;
        // Only the open page gets the new row; the other is rebuilt from the log when it is
        // opened.
        if (message != nullptr && m_pMessageList != nullptr
            && m_nPage == (sent ? PAGE_SENT : PAGE_RECEIVED)) {
            m_pMessageList->AddItem(message->m_szText, 0, -1);
            // The first message received is opened at once; later ones leave the text being read
            // alone. The log must have counted the message by now.
            if (!sent && g_radioLog.m_nReceivedCnt == 1)
                ShowMessage(0);
        }
        CStation::DoMessage(source, id, param, extra);
        return;
    }
    case MSG_SYSTEM_DAMAGED:
        // Switches and timers go off together, so the panel and the boat agree. Damage to other
        // systems is ignored.
        if (param == SUB_SYSTEM_RADIO) {
            SetControlState(ID_AUTO_WEATHER, 0);
            SetControlState(ID_AUTO_CONTACT, 0);
            if (g_pSubControl != nullptr) {
                g_pSubControl->SetReportTimer(CSubControl::REPORT_WEATHER, 0.0f);
                g_pSubControl->SetReportTimer(CSubControl::REPORT_CONTACT, 0.0f);
            }
        }
        return;
    case MSG_SYSTEM_REPAIRED:
        if (param == SUB_SYSTEM_RADIO && g_pSubControl != nullptr) {
            // The periods follow the switches as they stand at the time of the repair; a missing
            // control counts as off.
            IControl* weather = FindControl(ID_AUTO_WEATHER);
            IControl* contact = FindControl(ID_AUTO_CONTACT);
            g_pSubControl->SetReportTimer(CSubControl::REPORT_WEATHER,
                weather != nullptr && weather->GetState() != 0 ? WEATHER_INTERVAL : 0.0f);
            g_pSubControl->SetReportTimer(CSubControl::REPORT_CONTACT,
                contact != nullptr && contact->GetState() != 0 ? CONTACT_INTERVAL : 0.0f);
        }
        return;
    default:
        CStation::DoMessage(source, id, param, extra);
        return;
    }
}
