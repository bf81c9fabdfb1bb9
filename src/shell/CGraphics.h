#pragma once

#include <cstdint>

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
    int32_t m_nDisplayMode = 0;
    int32_t m_nDisplayModes = 0;

private:
    bool* Switch(int32_t controlId) const;
};
