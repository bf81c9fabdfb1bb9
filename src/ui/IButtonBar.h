#pragma once

#include <cstdint>

#include "ui/IControl.h"

// Buttons a bar holds at most: the low 16 bits of a child id number them.
constexpr int32_t BUTTON_BAR_MAX = 0xFFFF;

// A row or column of image buttons cut from one image. The buttons are the
// bar's children with the ids (bar id * 65536) | (n + 1); a click on any of
// them becomes one report of the bar, whose state is the button's index.
class IButtonBar : public IControl
{
public:
    IButtonBar(UProfile& profile, const char* section, bool show);
    ~IButtonBar() override;

    void DoChildActuate(int32_t childId) override;

    void EnableButton(int32_t n, bool enabled);
    // The child of button n, or null.
    IControl* GetButton(int32_t n) const;
    int32_t GetButtonCount() const { return m_nButtonCnt; }

private:
    int32_t m_nButtonCnt = 0;
    int32_t ChildId(int32_t n) const;
};
