#pragma once

#include <cstdint>

#include "engine/UString.h"
#include "engine/UStringList.h"
#include "shell/CKVWind.h"

// The career choice: the careers in the player's Save/Campaigns folder in
// list 7311, the name in edit box 9123, Open (7398) and Back (7399), and the
// tabs of a new career (9102) and an existing one (9202).
class CCamMenu : public CKVWind
{
public:
    static constexpr int32_t ID_LIST = 7311;
    static constexpr int32_t ID_SELECTED = 7314;
    static constexpr int32_t ID_OPEN = 7398;
    static constexpr int32_t ID_BACK = 7399;
    static constexpr int32_t ID_NEW_TAB = 9102;
    static constexpr int32_t ID_NEW_LAMP = 9103;
    static constexpr int32_t ID_OLD_TAB = 9202;
    static constexpr int32_t ID_OLD_LAMP = 9203;
    static constexpr int32_t ID_NAME = 9123;
    // Messages of the shell's message dialog, and the replies they carry.
    static constexpr int32_t MSG_DELETE_CAREER = 5;
    static constexpr int32_t MSG_OVERWRITE = 6;
    static constexpr int32_t MSG_BAD_NAME = 7;
    static constexpr int32_t MSG_CANNOT_LOAD = 8;

    CCamMenu(const char* dsfName, bool isNew);

    bool DoCreateInterface() override;
    void DoControlChange(int32_t controlId) override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void SetState(int32_t value) override;

    virtual void OpenCareer(bool overwrite);

    // "Kampagne-<n>" with the smallest n from 1 that names no career yet.
    static UString DefaultCareerName();
    // The careers folder of the player's tree, made when missing ('/' at the end).
    static bool CareerFolder(std::string& out);

    UStringList m_Careers;
    UString m_sSelected;
    bool m_bNew;

protected:
    void FillCareers();
    void ShowCareers();
    const char* EnteredName() const;
};

class CCamNew : public CCamMenu
{
public:
    explicit CCamNew(const char* dsfName)
        : CCamMenu(dsfName, true)
    {
    }
};

class CCamOld : public CCamMenu
{
public:
    explicit CCamOld(const char* dsfName)
        : CCamMenu(dsfName, false)
    {
    }
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    // Deletes the selected career's file and its saved game.
    void DeleteSelectedCareer();
};
