/*
 * Edits the display mode and render detail settings in place in g_pConfig, using copies taken when
 * the interface is created as the way back. An actuated control writes its setting at once, so OK
 * only has to save while Cancel writes the copies back. The mode list leaves out modes without
 * layouts, so a row number is not a mode table index, and m_aListedModes translates between the
 * two. DoCreateInterface has to succeed before controls are actuated, since it fills both the
 * copies and that translation.
 */
#include "shell/CGraphics.h"

#include "engine/PConfig.h"
#include "engine/PLayoutModes.h"
#include "engine/PLog.h"
#include "ui/IControl.h"
#include "ui/IListBox.h"
#include "ui/ISlider.h"

#include <cstdio>

namespace {

constexpr int32_t ID_MODES = 9501;
constexpr int32_t ID_LOD_BIAS = 9508;
constexpr int32_t ID_CANCEL = 9513;
constexpr int32_t ID_OK = 9514;
constexpr int32_t LOD_BIAS_MAX = 10;

} // namespace

CGraphics::CGraphics(const char* dsfName)
    : CKVWind(dsfName)
{
}

CGraphics::~CGraphics() = default;

// The setting a check control switches; 9506 switches two (see below).
bool* CGraphics::Switch(int32_t controlId) const
{
    if (g_pConfig == nullptr)
        return nullptr;
    // Ids without a case, the mode list and the slider among them, give null. DoControlActuate
    // relies on that to tell a plain switch from the controls it handles itself.
    switch (controlId) {
    case 9502:
        return &g_pConfig->m_bLODFog;
    case 9503:
        return &g_pConfig->m_bLODMipMapFilter;
    case 9504:
        return &g_pConfig->m_bLODRangeFog;
    case 9505:
        return &g_pConfig->m_bLODTableFog;
    case 9506:
        return &g_pConfig->m_bLODBumpMap;
    case 9507:
        return &g_pConfig->m_bLODSpecular;
    case 9509:
        return &g_pConfig->m_bUIHotText;
    default:
        return nullptr;
    }
}

bool CGraphics::DoCreateInterface()
{
    if (!CKVWind::DoCreateInterface())
        return false;
    if (g_pConfig == nullptr)
        return false;
    // The copies are taken before the controls below get their states, so Cancel has the values
    // from before this screen touched anything.
    m_bLODFog = g_pConfig->m_bLODFog;
    m_bLODMipMapFilter = g_pConfig->m_bLODMipMapFilter;
    m_bLODRangeFog = g_pConfig->m_bLODRangeFog;
    m_bLODTableFog = g_pConfig->m_bLODTableFog;
    m_bLODBumpMap = g_pConfig->m_bLODBumpMap;
    m_bLODSpecular = g_pConfig->m_bLODSpecular;
    m_bUIHotText = g_pConfig->m_bUIHotText;
    m_nLODBias = g_pConfig->m_nLODBias;

    // The result of Switch is dereferenced untested: g_pConfig was checked above and each id in
    // this list has a case there. An id added here needs a case in Switch as well.
    for (int32_t id : { 9502, 9503, 9504, 9505, 9506, 9507, 9509 })
        SetControlState(id, *Switch(id) ? 1 : 0);

    auto* lod = dynamic_cast<ISlider*>(FindControl(ID_LOD_BIAS));
    if (lod == nullptr)
        FatalError(-1, "pLOD == 0", __LINE__, "Sources/CGraphics", __TIMESTAMP__);
    lod->SetMin(0);
    lod->SetMax(LOD_BIAS_MAX);
    lod->SetValue(m_nLODBias);

    auto* modes = dynamic_cast<IListBox*>(FindControl(ID_MODES));
    if (modes == nullptr)
        FatalError(-1, "pModes == 0", __LINE__, "Sources/CGraphics", __TIMESTAMP__);
    modes->Clear();
    // The count is held within 0 to CONFIG_MODE_MAX because it bounds the loop over m_aModes; a
    // count of -3 becomes 0 and the list stays empty.
    m_nDisplayModes = g_pConfig->m_nModeCnt < 0   ? 0
        : g_pConfig->m_nModeCnt > CONFIG_MODE_MAX ? CONFIG_MODE_MAX
                                                  : g_pConfig->m_nModeCnt;
    // A table written for a desktop's own modes may hold sizes the game has
    // no screens for; those are not offered (a setting that names one
    // still starts, the screens scaled to it).
    m_aListedModes.clear();
    // Counts rows of the list, not table entries, and stays at the first row when no listed mode
    // matches in width, height and depth.
    int32_t selected = 0;
    for (int32_t n = 0; n < m_nDisplayModes; ++n) {
        const PConfig::Mode& mode = g_pConfig->m_aModes[n];
        if (!HasLayouts(mode.m_nWidth, mode.m_nHeight))
            continue;
        char text[48];
        std::snprintf(text, sizeof(text), "%dx%dx%d", mode.m_nWidth, mode.m_nHeight, mode.m_nDepth);
        modes->AddItem(text, 0, -1);
        // Grows in step with the list, so a row number is also an index here. If table modes 0 to
        // 3 exist and mode 1 has no layouts, this holds 0, 2, 3 and row 1 means table mode 2.
        m_aListedModes.push_back(n);
        if (mode.m_nWidth == g_pConfig->m_nDDrawWidth && mode.m_nHeight == g_pConfig->m_nDDrawHeight
            && mode.m_nDepth == g_pConfig->m_nDDrawDepth)
            selected = static_cast<int32_t>(m_aListedModes.size()) - 1;
    }
    m_nDisplayMode = m_aListedModes.empty() ? -1 : m_aListedModes[static_cast<size_t>(selected)];
    if (!m_aListedModes.empty())
        modes->SetState(selected, true);
    return true;
}

void CGraphics::DoControlActuate(int32_t controlId)
{
    if (g_pConfig == nullptr)
        return;
    IControl* control = FindControl(controlId);
    // An id without a control reads as state 0.
    const int32_t state = control != nullptr ? control->GetState() : 0;
    if (bool* setting = Switch(controlId)) {
        *setting = state != 0;
        // Bump maps and environment maps go together on this screen.
        if (controlId == 9506)
            g_pConfig->m_bLODEnviroMap = state != 0;
        return;
    }
    switch (controlId) {
    case ID_MODES:
        // The state is a row of the list and SelectMode takes a table index, hence the lookup; a
        // negative or too large row changes nothing.
        if (state >= 0 && state < static_cast<int32_t>(m_aListedModes.size()))
            g_pConfig->SelectMode(m_aListedModes[static_cast<size_t>(state)]);
        return;
    case ID_LOD_BIAS:
        g_pConfig->m_nLODBias = state;
        return;
    case ID_CANCEL:
        PostAction("Configuration", this);
        // Without modes there is none to go back to.
        if (m_nDisplayMode >= 0 && m_nDisplayMode < m_nDisplayModes)
            g_pConfig->SelectMode(m_nDisplayMode);
        // Cancel restores the settings in memory only; Save is called on the OK path alone.
        g_pConfig->m_bLODFog = m_bLODFog;
        g_pConfig->m_bLODMipMapFilter = m_bLODMipMapFilter;
        g_pConfig->m_bLODRangeFog = m_bLODRangeFog;
        g_pConfig->m_bLODTableFog = m_bLODTableFog;
        g_pConfig->m_bLODBumpMap = m_bLODBumpMap;
        g_pConfig->m_bLODEnviroMap = m_bLODBumpMap;
        g_pConfig->m_bLODSpecular = m_bLODSpecular;
        g_pConfig->m_bUIHotText = m_bUIHotText;
        g_pConfig->m_nLODBias = m_nLODBias;
        return;
    case ID_OK:
        PostAction("Configuration", this);
        g_pConfig->Save();
        return;
    default:
        return;
    }
}
