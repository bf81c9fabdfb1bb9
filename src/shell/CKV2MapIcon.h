#pragma once

#include <cstdint>

#include "charts/CMapOverlay.h"
#include "engine/UColor.h"
#include "engine/UString.h"

// The front end's map icons: bases, the units a career has sunk, the units
// of a scenario and numbered markers on the bases map. They draw from the
// same icon sheet and table as the sea chart's icons, in the front end's own
// numbering of the sheet's images.
namespace kvshell {

class CKV2MapIcon : public CMapOverlay
{
public:
    enum EKind : int32_t { KIND_BASE = 1, KIND_HISTORY = 2, KIND_UNIT = 3, KIND_MARKER = 4 };
    enum ESide : int32_t { SIDE_UNKNOWN = -1, SIDE_NEUTRAL = 0, SIDE_ALLIED = 1, SIDE_AXIS = 2 };
    static constexpr int32_t ICON_SIZE = 26;
    static constexpr int32_t ICON_OFFSET = -12;
    // The images of the front end's numbering.
    static constexpr int32_t IMAGE_HISTORY = 0;
    static constexpr int32_t IMAGE_BASE_ALLIED = 7;
    static constexpr int32_t IMAGE_BASE_AXIS = 8;
    static constexpr int32_t IMAGE_BASE_NEUTRAL = 9;
    static constexpr int32_t IMAGE_MARKER = 50;

    struct Date
    {
        int16_t year = 1939;
        int16_t month = 10;
        int16_t day = 1;
    };

    CKV2MapIcon(int32_t kind, int32_t priority, const char* name, int32_t side, float lon, float lat,
        const Date* date = nullptr);
    ~CKV2MapIcon() override;

    void Draw(const URect& clip) override;
    void Place() override;

    void Append(CKV2MapIcon* icon);
    // Takes an icon out of the chain that starts at head; nothing when it is
    // not in it.
    static void Unlink(CKV2MapIcon* head, CKV2MapIcon* icon);

    // The image of a unit symbol: a side offset plus a base by type code.
    static int32_t UnitSymbolImage(uint32_t typeCode, int32_t side);
    static int32_t GetIconWidth(int32_t n);
    static int32_t GetIconHeight(int32_t n);
    static void LoadFont(const char* name);
    // The image this icon draws.
    int32_t GetImage() const;

    int32_t GetKind() const { return m_nKind; }
    CKV2MapIcon* GetNextIcon() const { return m_pNextIcon; }

    int32_t m_nKind;
    UString m_sName;
    int32_t m_nSide;
    uint32_t m_uTypeCode = 0;
    int32_t m_nScenario = 0;
    int32_t m_nHistoryNumber = 0;
    Date m_date;
    CKV2MapIcon* m_pNextIcon = nullptr;
    bool m_bNameLeft = false;
    int32_t m_nSelection = -1;
};

} // namespace kvshell
