#pragma once

#include <cstdint>

#include "engine/UString.h"
#include "engine/UStringList.h"
#include "shell/CKVWind.h"

class EEditorDD;
class IListBox;

// The base of the screens a mission starts from: the list of what can be
// played (new single missions, saved games, or a career's missions), the
// selection kept across the briefing, area and boat screens, and the start
// of the chosen mission.
class CClip : public CKVWind
{
public:
    // The ids of the layouts.
    static constexpr int32_t ID_BRIEFING = 7002;
    static constexpr int32_t ID_BRIEFING_LABEL = 7003;
    static constexpr int32_t ID_LIST = 7311;
    static constexpr int32_t ID_UP = 7312;
    static constexpr int32_t ID_DOWN = 7313;
    static constexpr int32_t ID_TEXT = 7314;
    static constexpr int32_t ID_START = 7398;
    static constexpr int32_t ID_BACK = 7399;
    static constexpr int32_t ID_BLANK_A = 7401;
    static constexpr int32_t ID_BLANK_B = 7402;
    static constexpr int32_t ID_AREA = 8002;
    static constexpr int32_t ID_AREA_LABEL = 8003;
    static constexpr int32_t ID_BOAT = 9002;
    static constexpr int32_t ID_BOAT_LABEL = 9003;
    static constexpr int32_t ID_GENERATOR = 9000;
    static constexpr int32_t ID_SETUP = 9202;
    static constexpr int32_t DELETE_KEY = 211;

    // What the screen lists, from the application's flags.
    enum Mode { MODE_NEW, MODE_SAVED, MODE_CAMPAIGN, MODE_GENERATOR };

    // The message dialog's texts this screen asks.
    static constexpr int32_t MSG_REPLAY_SAVED = 3;
    static constexpr int32_t MSG_DELETE_SAVED = 4;
    static constexpr int32_t MSG_CANNOT_START = 9;
    static constexpr int32_t REPLY_REPLAY = 3;
    static constexpr int32_t REPLY_DELETE = 4;

    explicit CClip(const char* dsfName);
    ~CClip() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoControlActuate(int32_t controlId) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;

    Mode GetMode() const;
    // Fills the display and file lists for the mode.
    void ListScenarios();
    // The scenario behind the selection; false when there is none to play.
    bool GetSelectedScenario(UString& name);
    void SetScenarioPathFor(const UString& name);
    void SetBlankPicture(bool blank);
    // Runs a scenario that asks for it through the template processor.
    void PreprocessSelectedScenario();
    void StartMission();
    // Shell.dat for the launch of a single mission.
    bool SaveShellDat();

    // A name that becomes part of a path: a bare file name, with no folder
    // separators, no "..", no leading '.' and no double quote.
    static bool IsBareName(const char* name);
    // The scenario's title in the language of the texts, from its
    // [SCENARIO] section; the name itself when it has none.
    static UString ReadScenarioTitle(const char* folder, const char* name);
    // A saved game's scenario name (the 32 bytes at offset 128 up to the last
    // '.'); false when the file cannot be read or names nothing usable.
    static bool ReadSavedScenario(const char* path, UString& name);

    int32_t m_nSelected = 0;
    UString m_sScratch;
    UStringList m_DisplayList;
    UStringList m_FileList;
    UString m_sPictureName;
    bool m_bBlankPicture = false;

protected:
    IListBox* GetList() const;
    // The selection moved: subclasses show what it means.
    virtual void OnSelection(int32_t position);
    void DoControlState(int32_t controlId, int32_t state) override;
    // Refuses the start of a mission that cannot be built: the player stays
    // on the screen with a message.
    // The campaign's mode: a patrol from the career's list, or the saved
    // game of its last patrol.
    void StartCampaignMission();
    void BeginCampaignMission();
    // Marks the career's patrol at sea and writes it; false, with the
    // player told, when it cannot be written.
    bool SendPatrolToSea();
    void ReloadCampaignGame();
    void RefuseStart(const char* why);
    // A selection with no scenario behind it (a saved random patrol) has
    // no chart or boat to show: the blank picture is set and the screen
    // gives way to the briefing.
    void LeaveForBriefing();
    EEditorDD* m_pApp = nullptr;
    // Whether the last selection named a scenario.
    bool m_bHasScenario = false;

private:
    void MoveSelection(int32_t step);
    // The display list into list 7311 with a row selected.
    void FillList(int32_t position);
    // Until the list is filled, what it reports is not the player's choice.
    bool m_bQuietList = true;
    void DeleteSelectedSavedGame();
    static bool SavedGamesFolder(std::string& path);
};
