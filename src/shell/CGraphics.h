#pragma once

#include <cstdint>
#include <vector>

#include "shell/CKVWind.h"

// The graphics screen: the display mode and the render detail switches of
// the settings, kept on OK and put back on Cancel. Both programs use them
// from their next start.
class CGraphics : public CKVWind
{
public:
    explicit CGraphics(const char* dsfName);
    ~CGraphics() override;

    bool DoCreateInterface() override;
    void DoControlActuate(int32_t controlId) override;

    // The settings as the screen found them.
    bool m_bLODFog = false;
    bool m_bLODMipMapFilter = false;
    bool m_bLODRangeFog = false;
    bool m_bLODTableFog = false;
    bool m_bLODBumpMap = false;
    bool m_bLODSpecular = false;
    bool m_bUIHotText = false;
    int32_t m_nLODBias = 0;
    int32_t m_nDisplayMode = 0; // in the settings' mode table; -1 when the list is empty
    int32_t m_nDisplayModes = 0;
    // The list offers the table's modes that the game has screens for: the
    // table index of each entry.
    std::vector<int32_t> m_aListedModes;

private:
    bool* Switch(int32_t controlId) const;
};
