#pragma once

#include <cstdint>

#include "engine/UColor.h"
#include "render/BFontTable.h"
#include "ui/IOverlay.h"

// The interface's name for the render engine's standard font: one variable.
inline int32_t& g_nDefaultFont = g_nStdFont;

// Text flags of the overlay flag word.
constexpr uint32_t TEXT_ROTATE_90CW = 0x010000;
constexpr uint32_t TEXT_ROTATE_180 = 0x020000;
constexpr uint32_t TEXT_ROTATE_90CCW = 0x040000;
constexpr uint32_t TEXT_JUSTIFY_RIGHT = 0x080000;
constexpr uint32_t TEXT_JUSTIFY_CENTER = 0x100000;
constexpr uint32_t TEXT_SHADOW = 0x200000;
constexpr uint32_t TEXT_ROTATION_MASK = TEXT_ROTATE_90CW | TEXT_ROTATE_180 | TEXT_ROTATE_90CCW;
constexpr uint32_t TEXT_JUSTIFY_MASK = TEXT_JUSTIFY_RIGHT | TEXT_JUSTIFY_CENTER;

// Characters a text overlay keeps.
constexpr int TEXT_OVERLAY_LENGTH = 255;
// Milliseconds between two blinks of the caret.
constexpr uint32_t CARET_BLINK_TIME = 333;

// One line of text in a bitmap font, placed from an anchor by its
// justification, optionally turned by 90 or 180 degrees, with a shadow and a
// caret, cut at the end so that it never exceeds a maximum pixel width. The
// bounds follow the text.
class ITxtOvly : public IOverlay
{
public:
    ITxtOvly(const UPoint& anchor, const char* text, int32_t font, const UColor& color, int32_t priority,
        IControl* owner, uint32_t rotation, uint32_t justify, int32_t maxWidth);
    ITxtOvly(const UPoint& anchor, const char* text, int32_t font, int32_t priority, IControl* owner,
        uint32_t rotation, uint32_t justify, int32_t maxWidth);
    ~ITxtOvly() override;

    void Draw(const URect& clip) override;
    void Offset(const UPoint& delta) override;
    void MoveTo(const UPoint& pt) override;
    void Resize(int32_t width, int32_t height) override;

    void SetText(const char* text);
    void SetTextFitted(const char* text, int32_t* length);
    void GetText(char* out) const;
    const char* GetText() const { return m_sText; }
    void SetFont(int32_t font);
    void SetJustify(uint32_t bits);
    void SetColor(const UColor& color);
    void SetShadow(const UPoint& offset, const UColor& color);
    void SetCaret(int32_t position);
    void SetCaretFromX(int32_t x);
    int32_t GetCaret() const { return m_nCaretPos; }
    bool IsCaretShown() const { return m_bCaretShown; }
    UPoint GetAnchor() const { return UPoint { m_nAnchorX, m_nAnchorY }; }

    uint32_t m_nCaretBlink = 0;
    int32_t m_nCaretPos = -1;
    bool m_bCaretShown = false;
    int32_t m_nMaxWidth = 10000;
    char m_sText[TEXT_OVERLAY_LENGTH + 1];
    int32_t m_nFont = 0;
    UColor m_cColor;
    int32_t m_nAnchorX = 0;
    int32_t m_nAnchorY = 0;
    int32_t m_nShadowX = 1;
    int32_t m_nShadowY = 1;
    UColor m_cShadow;

private:
    void StartCaret();
};
