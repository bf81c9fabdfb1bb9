/*
 * Shows the message log in pages and lets the player insert and delete notes of their own. The
 * lines belong to the message log and are edited in place, so a change here also has to refresh
 * the log's own display. m_nFirstLine is the line in the top row and m_nCurrentLine the one at the
 * marker, where notes go in and out. The marker may stand one row past the last line, which is how
 * a note is appended. Changing the page or the lines calls for DrawPage, while moving the marker
 * does not.
 */
#include "stations/CLogScreen.h"

#include <cstring>
#include <string>

#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "engine/UStringList.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/SimDebugLines.h"
#include "sim/msglog/CMsgLog.h"
#include "ui/ICmpsitr.h"
#include "ui/IEdCntr.h"
#include "ui/ITxtOvly.h"

namespace {

constexpr int32_t ID_TO_QUARTERS = 1;
constexpr int32_t ID_PREVIOUS_PAGE = 3;
constexpr int32_t ID_NEXT_PAGE = 4;
constexpr int32_t ID_MARKER = 5;
constexpr int32_t ID_EDIT_BOX = 6;
constexpr int32_t ID_ADD_NOTE = 7;
constexpr int32_t ID_DELETE_NOTE = 8;
constexpr int32_t ID_LINE_AREA = 301;
constexpr int32_t ID_LINE_AREA_LAST = 399;
constexpr int32_t ID_LINE_TEXT = 401;

constexpr int32_t MSG_SELECT_MODULE = 1003;
constexpr int32_t MSG_LOG_LINE_ADDED = 3101;
constexpr int32_t MSG_EDIT_ENTERED = 1000000;

constexpr uint32_t KEY_UP = 200;
constexpr uint32_t KEY_PAGE_UP = 201;
constexpr uint32_t KEY_DOWN = 208;
constexpr uint32_t KEY_PAGE_DOWN = 209;

constexpr int32_t MARKER_LINE_PIXELS = 14;
constexpr float FIELD_OF_VIEW = 1.0471976f;
const RVector3 EYE_OFFSET(0.0f, 18.0f, 22.0f);
const UColor NOTE_COLOUR(0, 0, 255, 255);
const UColor LINE_COLOUR(0, 0, 0, 255);

} // namespace

CSimModule* CLogScreen::CreateModule(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CLogScreen(scene, viewport, camera);
}

CLogScreen::CLogScreen(RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("Log.DSF", scene, viewport, camera)
{
}

CLogScreen::~CLogScreen() = default;

int32_t CLogScreen::LineCount() const
{
    return m_pLines != nullptr ? m_pLines->GetCount() : 0;
}

// ---- the page

bool CLogScreen::MoveMarker(int32_t k)
{
    if (k < 0 || m_nFirstLine + k > LineCount())
        return false;
    m_nCurrentLine = m_nFirstLine + k;
    if (m_pMarker != nullptr)
        m_pMarker->SetLocation(UPoint { m_ptMarker.x, m_ptMarker.y + MARKER_LINE_PIXELS * k });
    return true;
}

// Stops at the top row; turning back a page is left to PreviousPage. Ctrl jumps to the top row.
void CLogScreen::MarkerUp(bool ctrl)
{
    if (ctrl)
        MoveMarker(0);
    else if (m_nCurrentLine > m_nFirstLine)
        MoveMarker(m_nCurrentLine - m_nFirstLine - 1);
}

void CLogScreen::MarkerDown(bool ctrl)
{
    const int32_t count = LineCount();
    if (ctrl) {
        // Ctrl goes to the row after the last line if that is on the page, otherwise to the bottom
        // row. With 20 rows and 5 lines that is row 5, with 30 lines row 19.
        if (count - m_nFirstLine < m_nLinesPerPage - 1)
            MoveMarker(count - m_nFirstLine);
        else
            MoveMarker(m_nLinesPerPage - 1);
        return;
    }
    const int32_t k = m_nCurrentLine - m_nFirstLine;
    if (k >= m_nLinesPerPage - 1) {
        NextPage();
        MoveMarker(0);
        return;
    }
    MoveMarker(k + 1);
}

void CLogScreen::PreviousPage()
{
    if (m_nFirstLine <= 0)
        return;
    m_nFirstLine = m_nFirstLine > m_nLinesPerPage ? m_nFirstLine - m_nLinesPerPage : 0;
    MoveMarker(0);
    DrawPage();
}

void CLogScreen::NextPage()
{
    // A full last page may still be left for an empty one, whose top row takes the next note: with
    // 20 rows to a page, 40 lines and the page at 20, the new page starts at 40.
    if (m_nFirstLine + m_nLinesPerPage > LineCount())
        return;
    m_nFirstLine += m_nLinesPerPage;
    MoveMarker(0);
    DrawPage();
}

// Writes every row, blank ones too, so that text from a longer page does not stay behind. Rows
// without a text overlay in the layout are skipped.
void CLogScreen::DrawPage()
{
    for (int32_t k = 0; k < m_nLinesPerPage; ++k) {
        auto* text = dynamic_cast<ITxtOvly*>(FindOverlay(ID_LINE_TEXT + k));
        if (text == nullptr)
            continue;
        const char* line = m_pLines != nullptr && m_nFirstLine + k < LineCount()
            ? m_pLines->GetString(m_nFirstLine + k)
            : "";
        text->SetText(line != nullptr ? line : "");
        // The leading '>' is the sole mark of a note; DeleteNote goes by it as well.
        text->SetColor(line != nullptr && line[0] == '>' ? NOTE_COLOUR : LINE_COLOUR);
    }
}

void CLogScreen::LogChanged()
{
    DrawPage();
    if (g_pMsgLog != nullptr)
        g_pMsgLog->RedisplayLines();
}

// Inserts the note at the marker and pushes the line there down; at the row past the end this
// appends. The length limit applies to the text without its "> " prefix. Empty text is ignored.
void CLogScreen::AddNote(const char* text)
{
    if (text == nullptr || text[0] == '\0' || m_pLines == nullptr)
        return;
    const std::string note = "> " + std::string(text, strnlen(text, NOTE_TEXT_MAX));
    m_pLines->Insert(note.c_str(), m_nCurrentLine);
    DrawPage();
    // Has to follow the insertion: with the marker on the row after 5 lines, row 6 is allowed only
    // once there are 6. The marker then stands below the note, so several notes stay in the order
    // typed.
    MarkerDown(false);
    // Emptied so that entering again does not add the same note twice.
    if (m_pEditBox != nullptr)
        m_pEditBox->SetText("");
    if (g_pMsgLog != nullptr)
        g_pMsgLog->RedisplayLines();
}

void CLogScreen::DeleteNote()
{
    const char* line = m_pLines != nullptr ? m_pLines->GetString(m_nCurrentLine) : nullptr;
    // Lines that don't start with '>' are the log's own and can't be deleted.
    if (line == nullptr || line[0] != '>')
        return;
    // The marker keeps its index, now holding the line that followed. After the last line is
    // removed, that is the row past the end, still a permitted place.
    m_pLines->Remove(m_nCurrentLine);
    LogChanged();
}

// ---- the interface

void CLogScreen::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (m_bHasViewport && g_pEngine != nullptr)
        g_pEngine->SetFogEnable(true);
    m_b3DView = m_bHasViewport;
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(FIELD_OF_VIEW, m_pViewport);
}

bool CLogScreen::DoCreateInterface()
{
    if (!CStation::DoCreateInterface())
        return false;
    m_fLastTime = GetRealTime();
    m_vEyeOffset = EYE_OFFSET;
    m_pMarker = FindOverlay(ID_MARKER);
    if (m_pMarker != nullptr) {
        URect r;
        m_pMarker->GetBounds(r);
        // The layout's position of the marker serves as row 0, from which MoveMarker counts 14
        // pixels a row, so row 3 lies 42 lower. It has to be taken before the marker is first
        // moved.
        m_ptMarker = UPoint { r.left, r.top };
    }
    ApplyViewport();
    // Without a message log an empty list of the screen's own takes its place, so the page and the
    // notes work the same way.
    m_pLines = g_pMsgLog != nullptr ? &g_pMsgLog->m_lines : &m_noLines;
    m_pEditBox = dynamic_cast<IEdCntr*>(FindControl(ID_EDIT_BOX));
    if (m_pEditBox == nullptr)
        FatalError(-1, "pEditBox == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    SetFocusControl(m_pEditBox);
    // The page length must be settled before the first line is worked out from it.
    if (g_pEngine != nullptr && g_pEngine->m_nHeight == 600)
        m_nLinesPerPage = LINES_PER_PAGE_800;
    // Whole-number division finds the page holding the log's end: with 20 rows and 45 lines it
    // starts at 40, and the marker goes to row 5, just after the last line.
    m_nFirstLine = LineCount() / m_nLinesPerPage * m_nLinesPerPage;
    MoveMarker(LineCount() - m_nFirstLine);
    DrawPage();
    return true;
}

void CLogScreen::DoDestroyInterface()
{
    m_pMarker = nullptr;
    m_pEditBox = nullptr;
    CStation::DoDestroyInterface();
    // With no lines LineCount gives 0, and AddNote and DeleteNote do nothing.
    m_pLines = nullptr;
}

bool CLogScreen::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    switch (key) {
    case KEY_UP:
        MarkerUp(ctrl);
        return true;
    case KEY_DOWN:
        MarkerDown(ctrl);
        return true;
    case KEY_PAGE_UP:
        PreviousPage();
        return true;
    case KEY_PAGE_DOWN:
        NextPage();
        return true;
    default:
        return CStation::DoKeyDown(key, shift, ctrl);
    }
}

void CLogScreen::DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    if (overlay != nullptr) {
        const int32_t id = overlay->GetId();
        if (id == ID_TO_QUARTERS && g_pTopHandler != nullptr)
            g_pTopHandler->PostMessage(reinterpret_cast<intptr_t>(this), MSG_SELECT_MODULE, MODULE_CAPTAIN);
        else if (id >= ID_LINE_AREA && id <= ID_LINE_AREA_LAST)
            MoveMarker(id - ID_LINE_AREA);
    }
    CStation::DoOverlayDown(overlay, pt, button, shift, ctrl);
}

void CLogScreen::DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    // Letting go of the button over any overlay stops the turning of the view.
    m_fYawRate = 0.0f;
    CStation::DoOverlayUp(overlay, pt, button, shift, ctrl);
}

void CLogScreen::DoOverlayHover(IOverlay* overlay, bool entering)
{
    if (g_pCursorImage != nullptr)
        ICmpsitr::SetCursor(g_pCursorImage, 1, 1, nullptr, nullptr, false);
    CStation::DoOverlayHover(overlay, entering);
}

void CLogScreen::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", (int)controlId);
    switch (controlId) {
    case ID_PREVIOUS_PAGE:
        PreviousPage();
        break;
    case ID_NEXT_PAGE:
        NextPage();
        break;
    // Used up here without adding anything: text entered in the box arrives as MSG_EDIT_ENTERED in
    // DoMessage.
    case ID_EDIT_BOX:
        break;
    case ID_ADD_NOTE:
        if (m_pEditBox == nullptr)
            FatalError(-1, "pEditBox == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        AddNote(m_pEditBox->GetText());
        break;
    case ID_DELETE_NOTE:
        DeleteNote();
        break;
    default:
        CStation::DoControlActuate(controlId);
        break;
    }
}

void CLogScreen::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    // Redraws the same page and leaves the marker alone, so a new line past the page's end shows
    // only after turning to it.
    if (id == MSG_LOG_LINE_ADDED) {
        DrawPage();
        return;
    }
    // Entering text in the box does the same as the add button.
    if (id == MSG_EDIT_ENTERED && m_pEditBox != nullptr) {
        AddNote(m_pEditBox->GetText());
        return;
    }
    CStation::DoMessage(source, id, param, extra);
}
