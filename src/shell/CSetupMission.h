#pragma once

#include "shell/CKVWind.h"

// Between patrols: the awards (3011), the patrol area (3012), the briefing
// (3013), the top commanders (3014), the main menu (3016) and the totals
// (3018), each explained by its picture or text (overlays 3211-3219) while
// the pointer is over it.
class CSetupMission : public CKVWind
{
public:
    static constexpr int32_t ID_AWARDS = 3011;
    static constexpr int32_t ID_AREA = 3012;
    static constexpr int32_t ID_BRIEFING = 3013;
    static constexpr int32_t ID_COMMANDERS = 3014;
    static constexpr int32_t ID_MAIN_MENU = 3016;
    static constexpr int32_t ID_TOTALS = 3018;
    static constexpr int32_t FIRST_NOTE = 3211;
    static constexpr int32_t LAST_NOTE = 3219;

    explicit CSetupMission(const char* dsfName)
        : CKVWind(dsfName)
    {
    }
    bool DoCreateInterface() override;
    void DoControlHover(IControl* control, bool entering) override;
    void DoControlActuate(int32_t controlId) override;

    // The notes shown for the choice under the pointer (0 for none).
    void ShowNotesFor(int32_t controlId);
    bool IsCampaign() const;
};
