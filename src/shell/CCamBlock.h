#pragma once

#include "shell/CKVWind.h"

class IListBox;

// The lines of a text file of <home>/../Text/<Language>, wrapped to the list
// box's width in its font, empty lines kept; false when there is none.
bool LoadWrappedText(IListBox* list, const char* fileName);

// A new block of the campaign: its text (list 9301) and Continue (9302).
class CCamBlock : public CKVWind
{
public:
    static constexpr int32_t ID_TEXT = 9301;
    static constexpr int32_t ID_CONTINUE = 9302;

    explicit CCamBlock(const char* dsfName)
        : CKVWind(dsfName)
    {
    }
    bool DoCreateInterface() override;
    void DoControlActuate(int32_t controlId) override;
};

// The campaign's last page: Endword.txt (list 2911) and the way back (6011).
class CEndCampaign : public CKVWind
{
public:
    static constexpr int32_t ID_TEXT = 2911;
    static constexpr int32_t ID_BACK = 6011;

    explicit CEndCampaign(const char* dsfName)
        : CKVWind(dsfName)
    {
    }
    bool DoCreateInterface() override;
    void DoControlActuate(int32_t controlId) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
};
