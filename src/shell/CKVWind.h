#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/UString.h"
#include "ui/IDialog.h"

class IListBox;

// Answers of the shell's message dialogs, posted to the screen that asked.
constexpr int32_t SHELL_MSG_CLOSE_CHILD = 1101;
constexpr int32_t SHELL_MSG_ANSWER_YES = 1102; // OK or Yes
constexpr int32_t SHELL_MSG_ANSWER_NO = 1103; // Cancel or No

// The base of the front end's screens: a dialog from its layout with one
// child message dialog at a time, a small state file per screen, text files
// for list controls and a background picture of its own.
class CKVWind : public IDialog
{
public:
    explicit CKVWind(const char* dsfName);
    ~CKVWind() override;

    void DoUpdate() override;
    // 1101 closes the child dialog; the rest goes to the dialog.
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;

    virtual void SetState(int32_t value);
    // The value as the only line of the screen's state file.
    virtual void SaveState(int32_t value);
    // The state file's first line, 0 without a readable one.
    virtual void LoadState(int32_t* value);

    void ShowErrorDialog(int32_t textIndex, int32_t context);
    void ShowOkCancelDialog(int32_t textIndex, int32_t context);
    void ShowYesNoDialog(int32_t textIndex, int32_t context);
    IHandler* GetChildDialog() const { return m_pChildDlg; }

    // Every line of <home>/Text/<name>.txt as one entry of the list.
    void LoadTextList(IListBox* list, const UString& name);
    void ShowControlOverlay(int32_t id);
    void HideControlOverlay(int32_t id);
    // The interface picture of that name as the dialog's background.
    void SetBackground(const char* name);
    // The name of a unit by its id: the units database of nation id >> 24,
    // record id & 0xFFFFFF. Empty when the nation or the record does not
    // exist; the name is cut to fit outSize.
    static void GetUnitName(uint32_t id, char* out, size_t outSize);

    int32_t m_nStateValue = 0;
    // Names the state file (<name>.sta among the player's Shell/States).
    UString m_sStateName;
    UString m_sText2;

protected:
    void CloseChildDialog();

private:
    void ShowMessageDialog(int32_t kind, int32_t textIndex, int32_t context, const char* fatal);
    void SetOverlayShown(int32_t id, bool shown);

    IHandler* m_pChildDlg = nullptr;
    int32_t m_nChildContext = 0;
};

// The message dialog of the shell's screens: up to eight lines from the
// layout's string list and OK, OK and Cancel, or Yes and No.
class CErrDlg : public IDialog
{
public:
    enum Kind { ERROR_KIND = 0, OK_CANCEL = 1, YES_NO = 2 };
    static constexpr int32_t LINE_CNT = 8;
    static constexpr int32_t FIRST_LINE_ID = 2010;
    static constexpr int32_t LINE_WIDTH = 220;

    CErrDlg(int32_t textIndex, int32_t kind, int32_t context);
    ~CErrDlg() override;

    bool DoCreateInterface() override;
    void DoControlActuate(int32_t controlId) override;

    int32_t m_nKind;
    int32_t m_nTextIndex;
    int32_t m_nContext;
    char m_sText[1024];
};
