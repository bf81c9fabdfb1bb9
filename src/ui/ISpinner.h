#pragma once

#include <cstdint>

#include "ui/ITextButton.h"

class IImgOvly;

// What a spinner counts.
enum ESpinType : int32_t { SPIN_MONTH = 0, SPIN_DAY, SPIN_YEAR, SPIN_HOUR, SPIN_SPIN };

// Scan codes a spinner takes while it has the focus.
constexpr uint32_t KEY_LEFT_SHIFT = 42;
constexpr uint32_t KEY_RIGHT_SHIFT = 54;
constexpr uint32_t KEY_UP = 200;
constexpr uint32_t KEY_DOWN = 208;

// A held arrow steps at once, again after this long and then at every
// repeat interval (ms).
constexpr uint32_t SPINNER_FIRST_REPEAT = 250;
constexpr uint32_t SPINNER_REPEAT = 100;

// A number field with an up and a down arrow: a month, a day of a month, a
// year, a time of day (four digits, hours then minutes) or a plain bounded
// number. The number is the button's caption; each press of an arrow, each
// repeat while it is held and the Up and Down keys step it by the rule of
// the type.
class ISpinner : public IVarWidthButton
{
public:
    ISpinner(UProfile& profile, const char* section, bool shown);
    ~ISpinner() override;
    // The dialog's creator of SPINNER sections.
    static IControl* Create(IDialog* dialog, UNumberedProfile& profile, const char* section);

    void DoUpdate() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    bool DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    bool DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;

    // One step of the type's rule, then a state report to the owner.
    void Step(bool up);
    // The caption read as a decimal number (0 when it is none).
    void GetValue(int32_t* out) const;
    int32_t GetValue() const;
    // Shows the number ("%04d" for a time of day); reports nothing.
    void SetValueText(int32_t value);

    IImgOvly* GetUpArrow() const { return m_pUpArrow; }
    IImgOvly* GetDownArrow() const { return m_pDnArrow; }
    bool IsRepeating() const { return m_pRepeating != nullptr; }

    int32_t m_nSpinType = SPIN_SPIN;
    int32_t m_nInc = 1;
    int32_t m_nShiftInc = 1;
    bool m_bShift = false;
    IImgOvly* m_pUpArrow = nullptr;
    IImgOvly* m_pDnArrow = nullptr;
    int32_t m_nCtrlOne = 0;
    int32_t m_nCtrlTwo = 0;
    IOverlay* m_pRepeating = nullptr;
    uint32_t m_nNextRepeat = 0;
    int32_t m_nMin = 0;
    int32_t m_nMax = 0;

private:
    IImgOvly* MakeArrow(
        UProfile& profile, const char* section, const char* boundsKey, const char* uvKey, int32_t priority);
    // The value of the spinner with that id on this screen or below; false
    // (and a log line) when there is none.
    bool LinkedValue(int32_t id, int32_t* out) const;
    void StopRepeat();
};
