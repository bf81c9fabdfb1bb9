#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "render/BImage.h"
#include "ui/IControl.h"

class IImgOvly;
class IOverlay;

// Button flags.
constexpr uint32_t BUTTON_CHECK = 0x0020;
constexpr uint32_t BUTTON_RADIO = 0x0040;
constexpr uint32_t BUTTON_CAPTURED = 0x0080;
constexpr uint32_t BUTTON_PRESSED = 0x0100;

// The state images of a button.
enum EButtonState : int32_t {
    BUTTON_UP = 0,
    BUTTON_DOWN,
    BUTTON_HILITE,
    BUTTON_DISABLE,
    BUTTON_UP_ON,
    BUTTON_DOWN_ON,
    BUTTON_HILITE_ON,
    BUTTON_DISABLE_ON,
    BUTTON_STATE_COUNT
};

// How long Press shows the pressed look (ms).
constexpr uint32_t BUTTON_PRESS_TIME = 180;

// What code gives to build a button without a layout section.
struct IButtonDesc
{
    URect bounds = { 0, 0, 0, 0 };
    int32_t id = 0;
    int32_t priority = 2;
    int32_t type = 0; // BUTTON_CHECK, BUTTON_RADIO, anything else a push button
    int32_t group = 0;
    TPtr<BImage> texture;
    URect uv[BUTTON_STATE_COUNT] = {};
    UColor colors[BUTTON_STATE_COUNT];
    bool transparent = false;
};

// The image button: push, check or radio, its looks cut from one image.
class IButton : public IControl
{
public:
    IButton(UProfile& profile, const char* section, bool show);
    IButton(const IButtonDesc& desc, bool show);
    ~IButton() override;

    void Move(const UPoint& offset) override;
    void MoveTo(const UPoint& pt) override;
    void Resize(int32_t width, int32_t height) override;
    void GetBounds(URect& out) override;
    int32_t GetLeft() override;
    int32_t GetTop() override;
    int32_t GetRight() override;
    int32_t GetBottom() override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    void DoEnable(bool enabled) override;
    void ShowOverlays(bool shown) override;
    void DoHilite(bool hilited) override;
    void DoFocus(bool focused) override;
    void DoStateChange(int32_t state) override;
    void Redraw() override;
    void Actuate() override;
    void DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    void DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl) override;
    bool DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl) override;

    virtual void Press(); // 54
    virtual void LayoutChanged(); // 55
    virtual void UpdateImage(); // 56

    int32_t GetStateImage() const;
    void SetPressed(bool on);
    IImgOvly* GetMainOverlay() const { return m_pMain; }
    IOverlay* GetFocusOverlay() const { return m_pFocus; }

    // One state image of a layout section: the image named by the key
    // prefix (or "Image"), shared from the registry or loaded; its "UV" and
    // "Color" after the prefix. False when there is no image.
    static bool ReadStateImage(UProfile& profile, const char* section, const char* prefix, bool transparent,
        TPtr<BImage>& image, URect* uv, UColor* color);
    // An image by name: shared from the object registry or loaded from the
    // current folder with the use and registered.
    static BImage* LoadSharedImage(const char* name, int32_t use, uint32_t flags);
    // The image when it can be drawn as a texture; null (and a log line) for
    // one of that name made for another use, such as a screen background.
    static BImage* TextureOnly(BImage* image);

    TPtr<BImage> m_spTexture;
    IImgOvly* m_pMain = nullptr;
    float m_aUV[BUTTON_STATE_COUNT][4];
    UColor m_aColors[BUTTON_STATE_COUNT];
    IOverlay* m_pFocus = nullptr;
    uint32_t m_nLastActuate = 0;
    uint32_t m_nRepeatInterval = 0;

private:
    void MakeMainOverlay(const URect& bounds, int32_t priority, bool transparent, bool show);
};
