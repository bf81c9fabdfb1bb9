#pragma once

#include "engine/UStringList.h"
#include "shell/CKVWind.h"

class CCamDatabase;

// The career's totals: its name, patrols and tonnage, then one line per
// successful patrol (list 2901); Back (6011) or Esc to the set-up screen.
class CCampaignTotals : public CKVWind
{
public:
    static constexpr int32_t ID_LIST = 2901;
    static constexpr int32_t ID_BACK = 6011;
    // The layout's strings: the twelve month names, then the labels.
    static constexpr int32_t STRING_CAREER = 12;
    static constexpr int32_t STRING_PATROLS = 13;
    static constexpr int32_t STRING_WARSHIPS = 14;
    static constexpr int32_t STRING_MERCHANTS = 15;
    static constexpr int32_t STRING_HEADING = 16;
    // The patrol broken off at sea and saved, with its title.
    static constexpr int32_t STRING_AT_SEA = 17;

    explicit CCampaignTotals(const char* dsfName)
        : CKVWind(dsfName)
    {
    }
    bool DoCreateInterface() override;
    void DoControlActuate(int32_t controlId) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;

    // The lines of the totals of a career from the layout's strings.
    static void BuildLines(const UStringList& strings, CCamDatabase& db, UStringList& lines);
};
