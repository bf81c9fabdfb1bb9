#pragma once

#include <cstdint>

#include "engine/UColor.h"
#include "ui/IBevel.h"
#include "ui/IControl.h"

class ITxtOvly;

// Messages an edit box posts to its handler when Enter or Escape finish the
// entry; the parameter is shift (1) + ctrl (2).
constexpr int32_t EDIT_MSG_ENTER = 1000000;
constexpr int32_t EDIT_MSG_ESCAPE = 1000001;
// Characters an edit box holds at most: all its text overlay can keep.
constexpr int32_t EDIT_TEXT_MAX = 255;
// Characters of a number being typed.
constexpr int32_t EDIT_NUMBER_MAX = 16;

// What the box keeps up to date while the user types.
enum EEditOwnerData : int32_t {
    EDIT_OWNER_TEXT = 0,
    EDIT_OWNER_INT = 1,
    EDIT_OWNER_FLOAT = 2,
    EDIT_OWNER_NONE = 3,
};

// The one-line text entry: its text in a text overlay over a filled
// rectangle or an invisible hit area, with an optional bevel. Every edit is
// reported as an actuation; Enter and Tab set the entered flag while theirs
// is delivered.
class IEdCntr : public IControl
{
public:
    // text may be null: then the section's "Text".
    IEdCntr(UProfile& profile, const char* section, const char* text, bool show);
    ~IEdCntr() override;

    void ShowOverlays(bool shown) override;
    void DoHilite(bool hilited) override;
    void DoFocus(bool focused) override;
    void RefreshOverlays() override;
    void DoUpdate() override;
    void Actuate() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    bool DoKeyRepeat(uint32_t key, bool shift, bool ctrl) override;
    bool DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    bool DoChar(int32_t ch, bool shift, bool ctrl) override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    bool DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;
    void OnLinkInsert(IControl* source, const char* text, int32_t index) override;
    void OnLinkChange(IControl* source, const char* text, int32_t index) override;
    void OnLinkDelete(IControl* source, int32_t index) override;
    void OnLinkUndo(IControl* source, int32_t operation, int32_t index) override;
    void ClearValue() override;
    void ClearContent() override;

    void SetText(const char* text);
    // out needs EDIT_TEXT_MAX + 1 bytes.
    void GetText(char* out) const;
    const char* GetText() const;
    void SetTextLimited(const char* text);
    // Binds the box to the caller's text buffer of size bytes.
    void SetOwnerData(char* buffer, int32_t size);
    // Binds the box to the caller's number, kept within the limits.
    void SetOwnerData(int32_t* value, int32_t minimum, int32_t maximum);
    void SetOwnerData(float* value, int32_t minimum, int32_t maximum);
    void CommitNumber();

    bool IsEntered() const { return m_bEntered; }
    ITxtOvly* GetTextOverlay() const { return m_pText; }
    IOverlay* GetBackground() const { return m_pBackground; }
    int32_t GetCaret() const;

    ITxtOvly* m_pText = nullptr;
    IOverlay* m_pBackground = nullptr;
    IBevel* m_pBevel = nullptr;
    URect m_rBevel = { 0, 0, 0, 0 };
    UColor m_aBevelColors[BEVEL_COLOR_COUNT];
    int32_t m_nMaxLength = -1;
    int32_t m_nOwnerDataType = EDIT_OWNER_NONE;
    void* pOwnerData = nullptr;
    int32_t m_nMin = 0;
    int32_t m_nMaxOrSize = 0;
    bool m_bEntered = false;

private:
    // Writes the text to the owner's data and shows it; true.
    bool Commit();
    // The text after an edit, cut at the end until it fits the box.
    void ShowFitted(const char* text, int32_t caret);
    void Post(int32_t id, bool shift, bool ctrl);
    void Enter(bool post, bool shift, bool ctrl);
    static bool KeyCodes();
};
