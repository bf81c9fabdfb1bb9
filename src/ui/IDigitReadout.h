#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "render/BImage.h"
#include "ui/IControl.h"

class IButton;
class IDialog;
class UNumberedProfile;
class IImgOvly;

// Overlay id of a readout's leftmost digit; the others follow.
constexpr int32_t DIGIT_OVERLAY_ID = 1000;
// The most digits a readout shows: with tenths the modulus stays within 64
// bits, and no 32-bit value needs more.
constexpr int32_t DIGIT_COUNT_MAX = 17;

// An integer shown as a row of digits cut from a strip of numerals like a
// mechanical counter: the strip holds 0 to 9 and a second 0, one cell each,
// top to bottom. With a scale of 10 the value counts tenths and the last
// digit rolls between two numerals. The value is the control's state.
class IDigitReadout : public IControl
{
public:
    IDigitReadout(UProfile& profile, const char* section, bool show);
    ~IDigitReadout() override;
    // The dialog's creators of DIGITREADOUT and DIGITBOX sections.
    static IControl* Create(IDialog* dialog, UNumberedProfile& profile, const char* section);
    static IControl* CreateBox(IDialog* dialog, UNumberedProfile& profile, const char* section);

    void DoStateChange(int32_t state) override;

    // The digit overlay from the left (0), or null.
    IImgOvly* GetDigit(int32_t index) const;
    int32_t GetDigitCount() const { return m_nDigits; }
    int64_t GetModulus() const { return m_nModulus; }
    bool IsBuilt() const { return m_bBuilt; }

    TPtr<BImage> m_spTexture;
    int32_t m_nDigits = 0;
    float m_fScale = 1.0f;
    float m_fCellHeight = 0.0f;
    float m_fStripHeight = 0.0f;
    float m_fStripTop = 0.0f;
    float m_fStripLeft = 0.0f;
    float m_fStripRight = 1.0f;
    int64_t m_nModulus = 1;
    int32_t m_nPriority = 2;
    bool m_bBuilt = false;
};

// A digit readout with an up and a down button that step its value by the
// increment, never outside what it can show.
class IDigitBox : public IDigitReadout
{
public:
    IDigitBox(UProfile& profile, const char* section, bool show);
    ~IDigitBox() override;

    void DoChildChange(int32_t childId) override;
    void DoChildActuate(int32_t childId) override;
    void DoUpdate() override;

    IButton* m_pUp = nullptr;
    IButton* m_pDown = nullptr;
    int32_t m_nIncrement = 1;
    bool m_bSpare = false;
};
