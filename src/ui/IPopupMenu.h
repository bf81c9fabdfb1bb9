#pragma once

#include <cstdint>

#include "engine/UPoint.h"
#include "ui/ITextButton.h"

class IMenu;

// A text button that opens one of its dialog's pop-up menus below (or
// above) itself and shows the chosen item as its caption: the choice boxes
// of the option screens. The state is the chosen item's index. The menu is
// looked up by its id before every use; the button deletes it when it goes,
// so no two buttons may share one menu.
class IPopupMenu : public ITextButton
{
public:
    IPopupMenu(UProfile& profile, const char* section, bool show);
    ~IPopupMenu() override;
    // The dialog's creator of POPUPMENU sections.
    static IControl* Create(IDialog* dialog, UNumberedProfile& profile, const char* section);

    void DoStateChange(int32_t state) override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoMenuClose(int32_t menu) override;
    void OnLinkInsert(IControl* source, const char* text, int32_t index) override;
    void OnLinkChange(IControl* source, const char* text, int32_t index) override;
    void OnLinkDelete(IControl* source, int32_t index) override;
    void ClearValue() override;
    void ClearContent() override;

    // Where the menu opens: under the button, or above it when up.
    void SetMenu(int32_t menuId, bool up);
    // Takes the menu on: its item at the state becomes the caption.
    void AttachMenu();
    IMenu* GetMenu();
    UPoint GetMenuPoint() const { return m_ptMenu; }
    // The caption as it stands; a button without a caption overlay is fatal.
    using ITextButton::GetText;
    const char* GetText() const;

    UPoint m_ptMenu = { 0, 0 };
    int32_t m_nMenuId = -1;
    IMenu* m_pMenu = nullptr;
    bool m_bStaticText = false;

private:
    // Runs a link receiver with the link flag down, keeping the text at the
    // index and the index as the link index first.
    template <typename F> void Linked(int32_t index, F&& action);
};
