// The tutorial pop-up of the training missions and its page files.
#include "sim/station/CSlidingPanel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UStringList.h"
#include "render/BEngine.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "ui/IControl.h"
#include "ui/IListBox.h"
#include "ui/IOverlay.h"
#include "world/SWorld.h"

namespace {

constexpr int32_t ID_TEXT_BOX = 901;
constexpr int32_t ID_BACKGROUND = 902;
constexpr int32_t ID_HIGHLIGHT = 903;
constexpr int32_t ID_CONTINUE = 904;

// Page files: lines of at most 128 characters, a page of text at most.
constexpr size_t PAGE_LINE_MAX = 128;
constexpr uint32_t PAGE_FILE_MAX = 64 * 1024;
constexpr int32_t DEFAULT_WRAP = 100;
// What the frame round the page's text takes of the box's height.
constexpr int32_t BOX_FRAME_HEIGHT = 44;
// The speed a page runs the mission at: level 0 would pause it.
constexpr int32_t PAGE_COMPRESSION = 1;

bool StartsWith(const char* line, const char* tag)
{
    return std::strncmp(line, tag, std::strlen(tag)) == 0;
}

bool IsPlainFileName(const char* name)
{
    return name != nullptr && name[0] != '\0' && std::strpbrk(name, "/\\:") == nullptr
        && std::strstr(name, "..") == nullptr;
}

void Require(const void* member, const char* text, int line)
{
    if (member == nullptr)
        FatalError(-1, text, line, KV_SOURCE_FILE, __TIMESTAMP__);
}

} // namespace

CTutorial::CTutorial()
    : IDialog("Tutorial.DSF")
{
}

CTutorial::~CTutorial() = default;

bool CTutorial::DoCreateInterface()
{
    if (!IDialog::DoCreateInterface())
        return false;
    m_pTextBox = dynamic_cast<IListBox*>(FindControl(ID_TEXT_BOX));
    Require(m_pTextBox, "m_pTextBox == 0", __LINE__);
    m_pBackground = FindOverlay(ID_BACKGROUND);
    Require(m_pBackground, "m_pBackground == 0", __LINE__);
    m_pHighlight = FindOverlay(ID_HIGHLIGHT);
    Require(m_pHighlight, "m_pHighlight == 0", __LINE__);
    m_pContinue = FindControl(ID_CONTINUE);
    Require(m_pContinue, "m_pContinue == 0", __LINE__);
    m_pHighlight->Show(false);
    return true;
}

void CTutorial::GetBounds(URect& out)
{
    out.Set(0, 0, g_pEngine != nullptr ? g_pEngine->m_nWidth : 640,
        g_pEngine != nullptr ? g_pEngine->m_nHeight : 480);
}

bool CTutorial::ParseTag(const char* line, size_t tagLength, int32_t out[4])
{
    if (line == nullptr || std::strlen(line) < tagLength + 1)
        return false;
    const char* p = line + tagLength + 1;
    int32_t n = 0;
    while (*p != '\0' && n < 4) {
        while (*p == ',' || *p == '>' || *p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0')
            break;
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p)
            break;
        out[n++] = static_cast<int32_t>(
            std::max(-static_cast<long>(TAG_NUMBER_LIMIT), std::min(static_cast<long>(TAG_NUMBER_LIMIT), v)));
        p = end;
    }
    return n >= 4;
}

void CTutorial::ReadPageLines(const char* data, size_t size, UStringList& out)
{
    out.Clear();
    const std::string text(data != nullptr ? data : "", data != nullptr ? size : 0);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, std::min(end - start, PAGE_LINE_MAX));
        line.resize(std::strlen(line.c_str()));
        out.Add(line.c_str());
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

void CTutorial::ShowPage(const char* name)
{
    BringToFront();
    // A running mission slows to normal speed for the page; a paused one
    // (the pause dialog at the start) stays paused and is left alone.
    if (!m_bPageShown && g_pSubControl != nullptr && g_pSubControl->GetTimeCompression() != 0) {
        m_nSavedCompression = g_pSubControl->GetTimeCompression();
        m_bCompressionChanged = true;
        g_pSubControl->SetTimeCompression(PAGE_COMPRESSION, true);
    }
    m_bPageShown = true;
    std::snprintf(m_sName, sizeof m_sName, "%s", name != nullptr ? name : "");
    if (!IsPlainFileName(m_sName)) {
        LogPrintf("Tutorial page name \"%s\" refused\n", m_sName);
        return;
    }
    PPath folder = g_pathHome;
    if (!folder.ToSubFolder("Scenarios") || !folder.ToSubFolder("Messages"))
        return;
    char fileName[80];
    std::snprintf(fileName, sizeof fileName, "%s.txt", m_sName);
    PFile file(folder, fileName);
    if (!file.Open(FILE_PERM_READ))
        return;
    const uint32_t size = std::min(file.GetSize(), PAGE_FILE_MAX);
    std::string text(size, '\0');
    text.resize(size > 0 ? file.Read(&text[0], size) : 0);
    file.Close();
    UStringList lines;
    ReadPageLines(text.data(), text.size(), lines);
    ShowPageLines(lines);
}

void CTutorial::ShowPageLines(const UStringList& lines)
{
    if (m_pTextBox == nullptr)
        return;
    const bool wide = g_pEngine == nullptr || g_pEngine->m_nWidth > 640;
    const char* textTag = wide ? "<TEXT800" : "<TEXT640";
    const char* highlightTag = wide ? "<HILITE800" : "<HILITE640";
    m_pTextBox->Clear();
    int32_t wrap = DEFAULT_WRAP;
    bool highlight = false;
    // The page's box: the layout's own until a text tag places it.
    URect box;
    m_pBackground->GetBounds(box);
    bool placed = false;
    UStringList page;
    for (int i = 0; i < lines.GetCount(); ++i) {
        const char* line = lines.GetString(i);
        if (line == nullptr)
            continue;
        const bool isText = StartsWith(line, "<TEXT");
        const bool isHighlight = StartsWith(line, "<HILITE");
        if (!isText && !isHighlight) {
            page.AddWrapped(
                line[0] != '\0' ? line : " ", std::max(wrap, 1), m_pTextBox->m_nFont, page.GetCount(), true);
            continue;
        }
        const char* tag = isText ? textTag : highlightTag;
        if (!StartsWith(line, tag))
            continue;
        int32_t r[4] = { 0, 0, 0, 0 };
        if (!ParseTag(line, std::strlen(tag), r)) {
            LogPrintf("Tutorial page %s: tag \"%s\" without its four numbers is left out\n", m_sName, line);
            continue;
        }
        const int32_t x = r[0], y = r[1], w = r[2], h = r[3];
        if (isText) {
            box.Set(x, y, x + w, y + h);
            placed = true;
            wrap = w - 36;
        } else {
            m_pHighlight->MoveTo(UPoint { x, y });
            m_pHighlight->Resize(w, h);
            highlight = true;
        }
    }
    PlaceBox(box, placed, page.GetCount());
    m_pTextBox->SetColumn(page, 0);
    m_bHighlightOn = highlight;
    if (m_bCovered) {
        m_bShownUnder = true;
        ShowParts(false);
        return;
    }
    ShowParts(true);
}

void CTutorial::ShowParts(bool shown)
{
    Show(shown);
    if (m_pBackground != nullptr)
        m_pBackground->Show(shown);
    if (m_pHighlight != nullptr)
        m_pHighlight->Show(shown && m_bHighlightOn);
    if (shown)
        Restack();
}

void CTutorial::Cover(bool covered)
{
    if (covered == m_bCovered)
        return;
    m_bCovered = covered;
    if (covered) {
        m_bShownUnder = m_bVisible;
        if (m_bShownUnder)
            ShowParts(false);
    } else if (m_bShownUnder) {
        m_bShownUnder = false;
        BringToFront();
        ShowParts(true);
    }
}

void CTutorial::PlaceBox(URect box, bool placed, int32_t lineCount)
{
    // The text box keeps 44 pixels of the frame's height for its margins and
    // Continue: a page whose lines need more rows than its box gives makes
    // the box taller, so that none of its text is lost, and a box grown past
    // the foot of the screen rises until it is on it again. A page that
    // places no box and fits the layout's keeps the layout's as it is.
    const int32_t itemHeight = std::max(m_pTextBox->m_nItemHeight, 1);
    if (!placed && lineCount * itemHeight <= m_pTextBox->GetHeight())
        return;
    const int32_t needed = lineCount * itemHeight + BOX_FRAME_HEIGHT;
    if (box.Height() < needed) {
        const int32_t screen = g_pEngine != nullptr ? g_pEngine->m_nHeight : 480;
        box.bottom = box.top + needed;
        if (box.bottom > screen) {
            const int32_t up = std::min(box.bottom - screen, box.top);
            box.top -= up;
            box.bottom -= up;
        }
    }
    const int32_t x = box.left, y = box.top, w = box.Width(), h = box.Height();
    m_pBackground->MoveTo(UPoint { x, y });
    m_pBackground->Resize(w, h);
    m_pTextBox->MoveTo(UPoint { x + 4, y + 4 });
    m_pTextBox->Resize(w - 18, h - BOX_FRAME_HEIGHT);
    m_pTextBox->Show(true);
    m_pContinue->MoveTo(UPoint { x + w / 2 - 16, y + h - 36 });
}

void CTutorial::DoControlActuate(int32_t controlId)
{
    if (controlId != ID_CONTINUE) {
        IHandler::DoControlActuate(controlId);
        return;
    }
    // The dialog's controls and its own overlays all go.
    m_bHighlightOn = false;
    ShowParts(false);
    // The level comes back before the world moves on: a page that opens at
    // once remembers it again.
    if (m_bCompressionChanged && g_pSubControl != nullptr)
        g_pSubControl->SetTimeCompression(m_nSavedCompression, true);
    m_bCompressionChanged = false;
    m_bPageShown = false;
    if (auto* world = dynamic_cast<CKV2World*>(g_pWorld))
        world->NextTutorialEvent();
}
