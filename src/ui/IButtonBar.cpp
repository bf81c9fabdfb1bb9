/*
 * Builds a row or column of image buttons from one layout section and turns their clicks into a
 * single state. The constructor reads the section into a temporary template, then walks the button
 * index, moving the screen place and the picture rectangles along together and creating one
 * IButton per step. ChildId packs the bar's id and the button's number into each child id;
 * GetButton searches by it, and DoChildActuate unpacks it to learn which button was clicked.
 */
#include "ui/IButtonBar.h"
#include "ui/ILayoutValues.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "ui/IButton.h"

namespace {

// The bar's reading of its section, alive while it is built.
struct ButtonBarTemplate
{
    // 0 lays the buttons in a row, 1 in a column.
    int32_t orientation = 0;
    UPoint location = { 0, 0 };
    int32_t width = 32;
    int32_t height = 16;
    // Empty unless the section has Width1, in which case it holds one width per button.
    std::vector<int16_t> aWidthTable;
    int32_t count = 0;
    int32_t id = 0;
    int32_t priority = 2;
    bool transparent = false;
    TPtr<BImage> texture;
    URect rects[4] = {};
    UColor colors[4] = { UColor(255, 255, 255, 255), UColor(255, 255, 255, 255), UColor(255, 255, 255, 255),
        UColor(255, 255, 255, 255) };
};

// The order matches the first four EButtonState values and indexes the template's rects and
// colors.
const char* const c_aStates[4] = { "Up", "Down", "Hilite", "Disable" };

} // namespace

IButtonBar::IButtonBar(UProfile& profile, const char* section, bool show)
    : IControl(profile, section)
{
    ButtonBarTemplate tmpl;
    GetLayoutInt(profile, section, "ButtonCnt", &tmpl.count, 0);
    // Child ids keep n + 1 in 16 bits, so the last allowed index, 65534, gives 65535; one more
    // would spill into the bar's half of the id.
    if (tmpl.count > BUTTON_BAR_MAX) {
        LogPrintf("Button bar %d: %d buttons, %d kept\n", m_nId, tmpl.count, BUTTON_BAR_MAX);
        tmpl.count = BUTTON_BAR_MAX;
    }
    profile.GetBool(section, "Transparent", &tmpl.transparent, false);
    // Null outputs skip the section's "UV" and "Color", since the bar reads its own set for each
    // of four looks.
    IButton::ReadStateImage(profile, section, nullptr, tmpl.transparent, tmpl.texture, nullptr, nullptr);
    char text[PROFILE_VALUE_LENGTH];
    profile.GetString(section, "Orientation", text, "HORIZONTAL", sizeof(text));
    tmpl.orientation = strcasecmp(text, "VERTICAL") == 0 ? 1 : 0;
    GetLayoutPoint(profile, section, "Location", &tmpl.location);
    GetLayoutInt(profile, section, "Width", &tmpl.width, 32);
    GetLayoutInt(profile, section, "Height", &tmpl.height, 16);
    // Width1 alone switches the table on; later gaps take the common width. With three buttons,
    // Width 32, Width1 50 and Width3 20, the table is 50, 32, 20.
    if (tmpl.count > 0 && profile.GetString(section, "Width1", text, "", sizeof(text))) {
        tmpl.aWidthTable.resize(static_cast<size_t>(tmpl.count));
        for (int32_t n = 0; n < tmpl.count; ++n) {
            char key[32];
            std::snprintf(key, sizeof(key), "Width%d", n + 1);
            int width = tmpl.width;
            GetLayoutInt(profile, section, key, &width, tmpl.width);
            tmpl.aWidthTable[static_cast<size_t>(n)] = static_cast<int16_t>(width);
        }
    }
    GetLayoutInt(profile, section, "ID", &tmpl.id, 0);
    GetLayoutInt(profile, section, "Priority", &tmpl.priority, 2);
    for (int i = 0; i < 4; ++i) {
        GetLayoutRect(profile, section, c_aStates[i], &tmpl.rects[i], 1.0f);
        char key[32];
        std::snprintf(key, sizeof(key), "Color%s", c_aStates[i]);
        profile.GetColor(section, key, &tmpl.colors[i]);
    }
    int32_t type = 0;
    if (profile.GetString(section, "ButtonType", text, "", sizeof(text))) {
        for (char* c = text; *c; ++c)
            *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        if (std::strstr(text, "CHECK") != nullptr)
            type = static_cast<int32_t>(BUTTON_CHECK);
        else if (std::strstr(text, "RADIO") != nullptr)
            type = static_cast<int32_t>(BUTTON_RADIO);
    }
    // -1 means that no button has been chosen. A bar without an image or buttons stops here with a
    // count of 0 and no children.
    m_nState = -1;
    if (!tmpl.texture || tmpl.count <= 0)
        return;

    URect button
        = { tmpl.location.x, tmpl.location.y, tmpl.location.x + tmpl.width, tmpl.location.y + tmpl.height };
    IButtonDesc desc;
    desc.priority = tmpl.priority;
    desc.type = type;
    desc.group = 0;
    desc.texture = tmpl.texture;
    desc.transparent = tmpl.transparent;
    // Rectangles missing from the layout stay zero, so a width above 0 tells that the picture
    // exists. The same test decides how many columns a button takes in the image.
    const bool hilite = tmpl.rects[2].Width() > 0;
    const bool disable = tmpl.rects[3].Width() > 0;
    URect images[BUTTON_STATE_COUNT];
    images[BUTTON_UP] = tmpl.rects[0];
    images[BUTTON_DOWN] = tmpl.rects[1];
    images[BUTTON_HILITE] = hilite ? tmpl.rects[2] : tmpl.rects[0];
    images[BUTTON_DISABLE] = disable ? tmpl.rects[3] : tmpl.rects[1];
    for (int i = 0; i < 4; ++i) {
        // Check and radio buttons show the Down picture in every On look.
        images[i + 4] = type != 0 ? tmpl.rects[1] : images[i];
        desc.colors[i] = desc.colors[i + 4] = tmpl.colors[i];
    }
    // The bar carries its buttons' type in its own flags so that DoChildActuate can tell a radio
    // bar.
    if (type != 0)
        m_nFlags |= static_cast<uint32_t>(type);
    const int32_t perButton = 2 + (hilite ? 1 : 0) + (disable ? 1 : 0);
    const int32_t imageHeight = tmpl.texture->m_nHeight;
    const int32_t step = tmpl.rects[0].Height();
    m_nButtonCnt = tmpl.count;
    for (int32_t n = 0; n < tmpl.count; ++n) {
        desc.id = ChildId(n);
        const bool table = !tmpl.aWidthTable.empty();
        const int32_t width = table ? tmpl.aWidthTable[static_cast<size_t>(n)] : tmpl.width;
        desc.bounds = button;
        // With a table, each picture is cut to the button's own width from its left edge, so a 50
        // wide button shows 50 pixels of its row.
        if (table) {
            desc.bounds.right = desc.bounds.left + width;
            for (URect& r : images)
                r.right = r.left + width;
        }
        for (int i = 0; i < BUTTON_STATE_COUNT; ++i)
            desc.uv[i] = images[i];
        IButton* child = new IButton(desc, show);
        AddChild(child);
        if (table)
            button.Offset(width, 0);
        else if (tmpl.orientation == 0)
            button.Offset(tmpl.width, 0);
        if (tmpl.orientation == 1)
            button.Offset(0, tmpl.height);
        // The next button's pictures lie one row down, and past the foot of
        // the image at the top of the next block of columns.
        for (URect& r : images) {
            // Example: four pictures 16 high fill a 64 high image. The fifth button's rectangles
            // reach 64 to 80, past the foot, so they go back to top 0 and move right by one block,
            // which is 96 with three looks of width 32.
            r.Offset(0, step);
            if (r.bottom > imageHeight)
                r.Offset(perButton * tmpl.width, -r.top);
        }
    }
    if (show)
        m_nFlags |= CONTROL_SHOWN;
    m_nState = -1;
}

IButtonBar::~IButtonBar() = default;

int32_t IButtonBar::ChildId(int32_t n) const
{
    // Bar 3 gives its first button 3 * 65536 + 1 = 196609. The shift is done unsigned so that a
    // large bar id cannot overflow a signed value; only its low 16 bits survive.
    return static_cast<int32_t>((static_cast<uint32_t>(m_nId) << 16) | static_cast<uint32_t>(n + 1));
}

// An index that no child carries gives null, which EnableButton takes as nothing to do.
IControl* IButtonBar::GetButton(int32_t n) const
{
    const int32_t id = ChildId(n);
    for (IControl* child = m_pFirstChild; child != nullptr; child = child->m_pNextSibling)
        if (child->GetId() == id)
            return child;
    return nullptr;
}

void IButtonBar::EnableButton(int32_t n, bool enabled)
{
    if (IControl* child = GetButton(n))
        child->Enable(enabled);
}

void IButtonBar::DoChildActuate(int32_t childId)
{
    // Clearing the state first makes a second click on the same button a change again.
    m_nState = -1;
    // Undoes ChildId: 196609 has 1 in its low half, which gives index 0.
    SetState((childId & 0xFFFF) - 1, false);
    NotifyActuate();
    // The other radio buttons are switched off after the report, so a listener running inside
    // NotifyActuate can still find the previous one on.
    if (m_nFlags & BUTTON_RADIO)
        for (IControl* child = m_pFirstChild; child != nullptr; child = child->m_pNextSibling)
            if (child->GetId() != childId)
                child->SetState(0, false);
}
