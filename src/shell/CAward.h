#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "campaign/CCamDB.h"
#include "engine/UStringList.h"
#include "shell/CKVWind.h"

// One award's screen: any click goes on to the next block's text or the
// next patrol's briefing.
class CAward : public CKVWind
{
public:
    explicit CAward(const char* dsfName)
        : CKVWind(dsfName)
    {
    }
    void DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoControlActuate(int32_t controlId) override;
    void GoOn();
};

// The award cabinet: control 501 + i lit when award i is held.
class CCamAwards : public CKVWind
{
public:
    static constexpr int32_t FIRST_AWARD = 501;
    static constexpr int32_t ID_BACK = 6011;

    explicit CCamAwards(const char* dsfName)
        : CKVWind(dsfName)
    {
    }
    bool DoCreateInterface() override;
    void DoControlActuate(int32_t controlId) override;

    // Which awards the cabinet shows: those held, the U-boat badge with its
    // diamonds, and the swords in place of the oak leaves.
    static void Cabinet(const char held[CAM_AWARD_CNT], bool shown[CAM_AWARD_CNT]);
};

// The best commanders: ten of the layout's strings ("name,boat,tonnage")
// and every readable career, by tonnage.
class CTopCommanders : public CKVWind
{
public:
    static constexpr int32_t FIRST_NAME = 501;
    static constexpr int32_t FIRST_TONNAGE = 511;
    static constexpr int32_t ID_BACK = 6011;
    static constexpr int32_t ROW_CNT = 10;

    struct Row
    {
        std::string name;
        float tonnage = 0.0f;
    };

    explicit CTopCommanders(const char* dsfName)
        : CKVWind(dsfName)
    {
    }
    bool DoCreateInterface() override;
    void DoControlActuate(int32_t controlId) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;

    // The built-in commanders and the careers, sorted (largest first; rows
    // less than a ton apart keep their order).
    static std::vector<Row> BuildTable(const UStringList& strings);
    static void SortRows(std::vector<Row>& rows);
    // The tonnage as the table shows it.
    static std::string FormatTonnage(float tonnage);
};
