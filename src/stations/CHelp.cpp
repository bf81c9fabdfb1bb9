/*
 * Shows the key commands over an orbiting view of the boat while time is stopped.
 * DoCreateInterface notes the time compression, builds the station, fills the list box from the
 * text file and sets the orbit's height range by whether the boat is surfaced, then stops time.
 * DoDestroyInterface undoes the stop, so the two have to run as a pair.
 */
#include "stations/CHelp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UNumberedProfile.h"
#include "engine/UStringList.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "sim/app/CKV2Sim.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "ui/IListBox.h"

namespace {

constexpr int32_t ID_KEY_LIST = 3;
// The key list: lines of at most 127 characters, at most 128 of them.
constexpr size_t KEY_LINE_MAX = 127;
constexpr int KEY_LINES_MAX = 128;
constexpr uint32_t KEY_FILE_MAX = 64 * 1024;
constexpr float FIELD_OF_VIEW = 1.0471976f;
const RVector3 EYE_OFFSET(0.0f, 18.0f, 22.0f);

} // namespace

CSimModule* CHelp::CreateModule(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CHelp(scene, viewport, camera);
}

CHelp::CHelp(RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("Help.DSF", scene, viewport, camera)
{
    m_bNoSlidingPanels = true;
}

CHelp::~CHelp() = default;

// Without a list box or a readable file the list stays as it is and no error is raised. Text past
// 64 KiB is not read.
void CHelp::LoadKeyCommands(IListBox* list)
{
    if (list == nullptr)
        return;
    PFile file(g_pathText, "KeyCmd.txt");
    if (!file.Open(FILE_PERM_READ))
        return;
    const uint32_t size = std::min(file.GetSize(), KEY_FILE_MAX);
    std::string text(size, '\0');
    // Cut to the bytes really read, so a short read leaves no zero bytes to be taken for text.
    text.resize(size > 0 ? file.Read(&text[0], size) : 0);
    // A long line is cut, not carried over into a row of its own.
    UStringList lines;
    size_t start = 0;
    while (start < text.size() && lines.GetCount() < KEY_LINES_MAX) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        // Of a line of 200 characters the first 127 are kept; the rest is skipped because the next
        // start goes by end, not by the cut length.
        std::string line = text.substr(start, std::min(end - start, KEY_LINE_MAX));
        line.resize(std::strlen(line.c_str()));
        lines.Add(line.c_str());
        // CR and LF together count as one break: in "A\r\nB" end moves from 1 to 2 and the next
        // line starts at 3. Without this each such line would be followed by an empty row.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    list->AddTabbedRows(lines);
}

void CHelp::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (m_bHasViewport && g_pEngine != nullptr)
        g_pEngine->SetFogEnable(true);
    m_b3DView = true;
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(FIELD_OF_VIEW, m_pViewport);
}

bool CHelp::DoCreateInterface()
{
    // Has to be read before the compression is set to 0 below, or leaving would restore the stop
    // itself.
    m_nSavedCompression = GetBoatTimeCompression();
    if (!CStation::DoCreateInterface())
        return false;
    m_pKeyCmd = dynamic_cast<IListBox*>(FindControl(ID_KEY_LIST));
    if (m_pKeyCmd == nullptr)
        FatalError(-1, "m_pKeyCmd == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_fLastTime = GetRealTime();
    m_vEyeOffset = EYE_OFFSET;
    m_nViewMode = STATION_VIEW_ORBIT;
    ApplyViewport();
    LoadKeyCommands(m_pKeyCmd);
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(1);
    // The orbit stays above the water with the boat surfaced and below it
    // with the boat submerged.
    if (g_pSubControl == nullptr || g_pSubControl->IsSurfaced()) {
        m_fHeightMin = 10.0f;
        m_fHeightMax = 40.0f;
        m_fHeight = std::fmax(m_fHeight, 10.0f);
    } else {
        m_fHeightMin = -20.0f;
        m_fHeightMax = 0.0f;
        m_fHeight = std::fmin(m_fHeight, 0.0f);
    }
    if (g_pSubControl != nullptr) {
        g_pSubControl->SetTimeCompression(0, true);
        // Compression 0 is also the ordinary pause, whose dialog is not wanted over the help.
        g_pSubControl->ShowPauseDialog(false);
    }
    return true;
}

void CHelp::DoDestroyInterface()
{
    m_pKeyCmd = nullptr;
    CStation::DoDestroyInterface();
    if (g_pSubControl != nullptr) {
        g_pSubControl->SetTimeCompression(m_nSavedCompression, true);
        // A mission that was already paused on entry gets its pause dialog back.
        if (m_nSavedCompression == 0)
            g_pSubControl->ShowPauseDialog(true);
    }
}
