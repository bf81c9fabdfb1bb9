/*
 * Builds a dialog's contents from a layout profile. The readers for images, texts, controls and
 * the like walk numbered sections such as IMAGE1 and IMAGE2 and stop at the first number that
 * lacks its required key, so a gap hides what follows. ReadElements fixes the order of the
 * readers, and ReadIncludes calls it again for nested layout files, so included elements are added
 * before the including file's own. The readers share g_pathCurrent, which EnterImageFolder sets
 * anew for a section, and m_nIncludes, which counts included files over the whole tree.
 */
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/PConfig.h"
#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "engine/UObjectRegistry.h"
#include "render/BEngine.h"
#include "ui/IBevel.h"
#include "ui/IButton.h"
#include "ui/IControl.h"
#include "ui/IDialStrip.h"
#include "ui/IDialog.h"
#include "ui/IImgOvly.h"
#include "ui/ILayoutValues.h"
#include "ui/IOverlay.h"
#include "ui/IRect.h"
#include "ui/ITxtOvly.h"

namespace {

// Include files nested deeper than this, or past this many in one layout,
// are not read (a file that includes itself would never end, and a few that
// include each other several times would multiply without end).
constexpr int INCLUDE_DEPTH_MAX = 8;
constexpr int INCLUDE_TOTAL_MAX = 64;
// Cursors one CURSORS section may describe.
constexpr int CURSOR_COUNT_MAX = 256;

// Matches the whole value and ignores case: "render" equals RENDER, "RENDERED" does not.
bool IsWord(const char* value, const char* word)
{
    return strcasecmp(value, word) == 0;
}

// Compares just as many characters as word has, ignoring case, so both "Left" and "LEFTWARD" match
// LEFT.
bool StartsWithWord(const char* value, const char* word)
{
    return strncasecmp(value, word, std::strlen(word)) == 0;
}

bool HasKey(UProfile& profile, const char* section, const char* key)
{
    // The value itself is thrown away; just the result of GetString counts.
    char value[PROFILE_VALUE_LENGTH];
    return profile.GetString(section, key, value, "", sizeof(value));
}

// The smallest of 4, 8, ..., 128 greater than a side of a render target, or
// 256 from 128 on.
int32_t RenderSide(int32_t side)
{
    // The test is strict, so a side that is already a power of two moves up: 64 gives 128, while
    // 60 gives 64 and 0 gives 4.
    for (int32_t size = 4; size <= 128; size *= 2)
        if (size > side)
            return size;
    return 256;
}

} // namespace

void IDialog::EnterImageFolder(UProfile& profile, const char* section, const PPath& images)
{
    // Starts from images again each time, so that the subfolder of the section before does not
    // pile up under this one's. g_pathCurrent is global and stays set after the return, while the
    // rest of the section is read.
    g_pathCurrent = images;
    char folder[PROFILE_VALUE_LENGTH];
    if (profile.GetString(section, "ImageFolder", folder, "", sizeof(folder)))
        g_pathCurrent.ToSubFolder(folder);
}

void IDialog::ReadPrompt(UProfile& profile, const char* section, int32_t id)
{
    // Sections without an ID key arrive here with 0, so 0 means "no id" and gets no prompt.
    if (id == 0)
        return;
    char text[PROFILE_VALUE_LENGTH];
    if (profile.GetString(section, "Prompt", text, "", sizeof(text)))
        AddOverlayPrompt(id, text);
}

void IDialog::ReadElements(UNumberedProfile& profile, const PPath& images, const PPath& layouts, int depth)
{
    // Running the includes first decides who wins a clash. This file's OKAY and CANCEL entries and
    // its cursor set replace those of an included layout. For an overlay prompt id used twice it
    // is the other way round: AddOverlayPrompt appends, so the included prompt is found first.
    ReadIncludes(profile, images, layouts, depth);
    ReadImages(profile, images);
    ReadRectangles(profile);
    ReadBevels(profile);
    ReadTexts(profile, images);
    ReadMenus(profile, images);
    ReadControls(profile, images);
    ReadDials(profile, images);
    ReadCursors(profile, images);
    ReadToolTips(profile);
    ReadStrings(profile);
}

void IDialog::ReadIncludes(UNumberedProfile& profile, const PPath& images, const PPath& layouts, int depth)
{
    char section[32];
    char file[PROFILE_VALUE_LENGTH];
    for (int n = 1;; ++n) {
        std::snprintf(section, sizeof(section), "INCLUDE%d", n);
        if (!profile.GetString(section, "File", file, "", sizeof(file)))
            break;
        // Reaching a limit skips the file but not the loop, so further INCLUDE sections are still
        // visited and logged. m_nIncludes is not lowered when a file is finished, so it bounds the
        // layout as a whole, while depth bounds a single chain.
        if (depth >= INCLUDE_DEPTH_MAX || m_nIncludes >= INCLUDE_TOTAL_MAX) {
            LogPrintf("IDialog: %s has too many or too deep includes at %s\n", m_sName, file);
            continue;
        }
        // Counted before Open, so a file that cannot be opened uses up one of the places too.
        ++m_nIncludes;
        UNumberedProfile included(layouts, file);
        if (!included.Open())
            continue;
        // The included file numbers its sections from 1 again. It gets the same images and layouts
        // folders as its parent, not folders relative to itself.
        ReadElements(included, images, layouts, depth + 1);
        included.Close();
    }
}

void IDialog::ReadImages(UNumberedProfile& profile, const PPath& images)
{
    char section[32];
    char name[PROFILE_VALUE_LENGTH];
    char text[PROFILE_VALUE_LENGTH];
    for (int n = 1;; ++n) {
        std::snprintf(section, sizeof(section), "IMAGE%d", n);
        if (!profile.GetString(section, "Image", name, "", sizeof(name)))
            break;
        EnterImageFolder(profile, section, images);
        bool transparent = false, filter = false, clickable = true;
        profile.GetBool(section, "Transparent", &transparent, false);
        profile.GetBool(section, "Filter", &filter, false);
        profile.GetBool(section, "Clickable", &clickable, true);
        URect dest;
        // Bounds goes first; without it Location and Size make the rectangle, so 10,20 and 100,50
        // give 10,20,110,70. A width of zero is filled in from ImageUV further down.
        if (!GetLayoutRect(profile, section, "Bounds", &dest, 1.0f)) {
            UPoint location = { 0, 0 }, size = { 0, 0 };
            GetLayoutPoint(profile, section, "Location", &location);
            GetLayoutPoint(profile, section, "Size", &size);
            dest.Set(location.x, location.y, location.x + size.x, location.y + size.y);
        }
        BImage* image = nullptr;
        bool known = false;
        // An image already registered under this name is reused instead of loaded. known remembers
        // the hit even if TextureOnly then turns it into null.
        if (g_pObjectRegistry != nullptr) {
            image = static_cast<BImage*>(g_pObjectRegistry->GetObject(name, BImageSignature));
            known = image != nullptr;
            image = IButton::TextureOnly(image);
        }
        // The name is taken by an image that TextureOnly turned down, so the section is skipped
        // rather than loaded again under that name.
        if (known && image == nullptr)
            continue;
        if (image == nullptr && g_pEngine != nullptr) {
            // Transparent picks the default use and a word from the table overrides it; an unknown
            // ImageUse word changes nothing. The overlay still gets the transparent flag as read.
            int32_t use = transparent ? INTERFACE_MASKED : INTERFACE;
            if (profile.GetString(section, "ImageUse", text, "", sizeof(text))) {
                static const struct
                {
                    const char* word;
                    int32_t use;
                } uses[] = { { "LIGHT_MAP", LIGHT_MAP }, { "COLOR_LIGHT_MAP", COLOR_LIGHT_MAP },
                    { "TEXTURE_ALPHA", TEXTURE_ALPHA }, { "LUMINANCE_ALPHA", LUMINANCE_ALPHA },
                    { "SPRITE", SPRITE }, { "PARTICLE", PARTICLE } };
                for (const auto& u : uses)
                    if (IsWord(text, u.word))
                        use = u.use;
            }
            bool flipBook = false;
            profile.GetBool(section, "FlipBook", &flipBook, false);
            const uint32_t flags = flipBook ? IMAGE_FLAG_FLIPBOOK : 0;
            // RENDER is no file name: it asks for a new image to draw into, with its sides rounded
            // up by RenderSide. A dest with sides of 100 and 60 gets an image of 128 by 64. Such
            // an image is not put in the registry, so the next RENDER section makes one of its
            // own.
            if (IsWord(name, "RENDER")) {
                image = g_pEngine->CreateImage(
                    RenderSide(dest.Width()), RenderSide(dest.Height()), use, 3, IMAGE_FLAG_TARGET, 0, 1);
                if (image == nullptr)
                    FatalError(-1, "pImage == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
            } else {
                image = IButton::TextureOnly(g_pEngine->LoadImage(nullptr, name, use, 0, flags, 0));
                if (image == nullptr)
                    continue;
                // Lets later sections with the same name share the image. An entry that the
                // registry already holds under this name is left alone.
                if (g_pObjectRegistry != nullptr
                    && g_pObjectRegistry->GetObject(name, BImageSignature) == nullptr)
                    g_pObjectRegistry->AddObject(name, image, BImageSignature);
            }
        }
        // Reached with null when there is no engine to load the image and the registry did not
        // supply one.
        if (image == nullptr)
            continue;
        int priority = 2;
        GetLayoutInt(profile, section, "Priority", &priority, 2);
        UColor color(255, 255, 255, 255);
        profile.GetColor(section, "Color", &color);
        // Without a HitTest key, transparent images are hit-tested by pixel and opaque ones are
        // not. The value matters for IImgOvly alone, not for the EndCaps branch.
        bool hitTest = transparent;
        profile.GetBool(section, "HitTest", &hitTest, transparent);
        URect source;
        if (GetLayoutRect(profile, section, "ImageUV", &source, 1.0f)) {
            // Just the width is tested, but both sides are taken from the source: with a dest at
            // 10,20 and an ImageUV of 64 by 32, the corner lands at 74,52. Without ImageUV the
            // source is the whole image and dest keeps its size.
            if (dest.Width() == 0) {
                dest.right = dest.left + source.Width();
                dest.bottom = dest.top + source.Height();
            }
        } else {
            source.Set(0, 0, image->m_nWidth, image->m_nHeight);
        }
        IOverlay* overlay = nullptr;
        // The mere presence of EndCaps selects ITexImage, and the Rot90, WrapU and WrapV keys are
        // then not read. Its word and that of EndCapUVs are added up into one mode value.
        if (profile.GetString(section, "EndCaps", text, "", sizeof(text))) {
            uint32_t mode = IsWord(text, "HORIZONTAL") ? TEXIMAGE_HORIZONTAL : 2;
            char uvs[PROFILE_VALUE_LENGTH];
            profile.GetString(section, "EndCapUVs", uvs, "HORIZONTAL", sizeof(uvs));
            mode += IsWord(uvs, "VERTICAL") ? TEXIMAGE_STACKED : TEXIMAGE_SIDE_BY_SIDE;
            overlay = new ITexImage(dest, image, priority, source, transparent, mode, &color, nullptr);
        } else {
            IImgOvly* imageOverlay
                = new IImgOvly(dest, image, source, priority, transparent, &color, nullptr);
            imageOverlay->SetPixelHitTest(hitTest);
            bool on = false;
            profile.GetBool(section, "Rot90", &on, false);
            imageOverlay->SetFlag(IMAGE_OVERLAY_ROT90, on);
            profile.GetBool(section, "WrapU", &on, false);
            imageOverlay->SetFlag(IMAGE_OVERLAY_WRAP_U, on);
            profile.GetBool(section, "WrapV", &on, false);
            imageOverlay->SetFlag(IMAGE_OVERLAY_WRAP_V, on);
            overlay = imageOverlay;
        }
        overlay->SetFlag(IMAGE_OVERLAY_FILTER, filter);
        overlay->SetClickable(clickable);
        // Added before the id is set, and the id before the prompt is read, since ReadPrompt files
        // the text under that id.
        AddOverlay(overlay);
        int id = 0;
        GetLayoutInt(profile, section, "ID", &id, 0);
        overlay->SetId(id);
        ReadPrompt(profile, section, id);
        ReadOverlayKeyCmd(profile, section, overlay);
    }
}

void IDialog::ReadRectangles(UNumberedProfile& profile)
{
    char section[32];
    char text[PROFILE_VALUE_LENGTH];
    for (int n = 1;; ++n) {
        std::snprintf(section, sizeof(section), "RECTANGLE%d", n);
        URect rect;
        if (!GetLayoutRect(profile, section, "Bounds", &rect, 1.0f)) {
            UPoint origin;
            // A section needs Bounds or Origin; the first number with neither ends the loop.
            if (!GetLayoutPoint(profile, section, "Origin", &origin))
                break;
            int width = -1, height = -1;
            GetLayoutInt(profile, section, "Width", &width, -1);
            GetLayoutInt(profile, section, "Height", &height, -1);
            // right and bottom are inclusive here: Origin 5,5 with Width 10 and Height 4 gives
            // 5,5,14,8. ReadImages adds its Size without the minus one.
            rect.Set(origin.x, origin.y, origin.x + width - 1, origin.y + height - 1);
        }
        UColor color(0u);
        profile.GetColor(section, "Color", &color);
        int priority = 2;
        GetLayoutInt(profile, section, "Priority", &priority, 2);
        bool outline = false, hidden = false;
        profile.GetBool(section, "Outline", &outline, false);
        profile.GetBool(section, "Hidden", &hidden, false);
        IOverlay* overlay = nullptr;
        UColor sunburst;
        // A hidden rectangle becomes a plain IOverlay. It can still carry an id, a prompt and a
        // key command, but its color, outline and gradient settings have no effect.
        if (hidden) {
            overlay = new IOverlay(rect, priority, nullptr, true);
        } else {
            const bool isSunburst = profile.GetColor(section, "SunburstColor", &sunburst);
            // SunburstColor goes before Gradient, which is not even looked up when a sunburst is
            // found. Otherwise text keeps the direction word for the branch below.
            const bool isGradient
                = !isSunburst && profile.GetString(section, "Gradient", text, "", sizeof(text));
            if (isSunburst || isGradient) {
                // The outline takes the fill color unless Outline is on and OutlineColor gives
                // another. A plain rectangle does not read OutlineColor.
                UColor outlineColor = color;
                if (outline)
                    profile.GetColor(section, "OutlineColor", &outlineColor);
                if (isSunburst) {
                    overlay = new IRect(rect, color, outlineColor, sunburst, priority, outline, nullptr);
                } else {
                    UColor gradient(0u);
                    profile.GetColor(section, "GradientColor", &gradient);
                    // DOWN has no test of its own: a word that starts with none of the four below
                    // keeps this value.
                    int32_t kind = GRADIENT_DOWN;
                    if (StartsWithWord(text, "UP"))
                        kind = GRADIENT_UP;
                    else if (StartsWithWord(text, "LEFT"))
                        kind = GRADIENT_LEFT;
                    else if (StartsWithWord(text, "RIGHT"))
                        kind = GRADIENT_RIGHT;
                    else if (StartsWithWord(text, "CENTER"))
                        kind = GRADIENT_CENTER;
                    overlay
                        = new IRect(rect, kind, color, outlineColor, gradient, priority, outline, nullptr);
                }
            } else {
                overlay = new IRect(rect, color, priority, outline, nullptr);
            }
        }
        // A wash laid over a control takes no clicks of its own when the
        // layout says so: the control beneath it gets them.
        bool clickable = true;
        profile.GetBool(section, "Clickable", &clickable, true);
        if (!clickable)
            overlay->SetClickable(false);
        AddOverlay(overlay);
        int id = 0;
        GetLayoutInt(profile, section, "ID", &id, 0);
        overlay->SetId(id);
        ReadPrompt(profile, section, id);
        ReadOverlayKeyCmd(profile, section, overlay);
    }
}

void IDialog::ReadBevels(UNumberedProfile& profile)
{
    // The position of a key is the index of its color in the array given to IBevel, so the order
    // must not change. The loop below fills 8 entries, so BEVEL_COLOR_COUNT must not fall under 8.
    static const char* const keys[8] = { "ColorLeftLeft", "ColorLeftRight", "ColorTopTop", "ColorTopBottom",
        "ColorRightLeft", "ColorRightRight", "ColorBottomTop", "ColorBottomBottom" };
    char section[32];
    for (int n = 1;; ++n) {
        std::snprintf(section, sizeof(section), "BEVEL%d", n);
        URect rect;
        if (!GetLayoutRect(profile, section, "Bounds", &rect, 1.0f))
            break;
        int priority = 1;
        GetLayoutInt(profile, section, "BevelPriority", &priority, 1);
        UColor colors[BEVEL_COLOR_COUNT];
        for (UColor& c : colors)
            c = UColor(0u);
        for (int i = 0; i < 8; ++i)
            profile.GetColor(section, keys[i], &colors[i]);
        IBevel* bevel = new IBevel(rect, colors, priority, nullptr, true);
        AddOverlay(bevel);
        int id = 0;
        GetLayoutInt(profile, section, "ID", &id, 0);
        bevel->SetId(id);
        ReadPrompt(profile, section, id);
    }
}

void IDialog::ReadTexts(UNumberedProfile& profile, const PPath& images)
{
    char section[32];
    char text[PROFILE_VALUE_LENGTH];
    char value[PROFILE_VALUE_LENGTH];
    for (int n = 1;; ++n) {
        std::snprintf(section, sizeof(section), "TEXT%d", n);
        UPoint location;
        // Location, not Text, marks that the section exists. A section without Text still makes an
        // overlay, with a single blank in it.
        if (!GetLayoutPoint(profile, section, "Location", &location))
            break;
        // Comes before LoadLayoutFont, so that g_pathCurrent already names this section's folder
        // when the font is loaded.
        EnterImageFolder(profile, section, images);
        profile.GetString(section, "Text", text, " ", sizeof(text));
        int32_t font = g_nDefaultFont;
        if (profile.GetString(section, "Font", value, "", sizeof(value)))
            font = LoadLayoutFont(value);
        // A missing or unknown word leaves either value at 0.
        uint32_t rotation = 0, justify = 0;
        if (profile.GetString(section, "Rotate", value, "", sizeof(value))) {
            if (IsWord(value, "90CW"))
                rotation = TEXT_ROTATE_90CW;
            else if (IsWord(value, "90CCW"))
                rotation = TEXT_ROTATE_90CCW;
            else if (IsWord(value, "180"))
                rotation = TEXT_ROTATE_180;
        }
        if (profile.GetString(section, "Justify", value, "", sizeof(value))) {
            if (IsWord(value, "RIGHT"))
                justify = TEXT_JUSTIFY_RIGHT;
            else if (IsWord(value, "CENTER"))
                justify = TEXT_JUSTIFY_CENTER;
        }
        int priority = 3;
        GetLayoutInt(profile, section, "Priority", &priority, 3);
        UColor color(255, 255, 255, 255);
        profile.GetColor(section, "Color", &color);
        int maxLength = 10000;
        GetLayoutInt(profile, section, "MaxLength", &maxLength, 10000);
        int id = 0;
        GetLayoutInt(profile, section, "ID", &id, 0);
        ITxtOvly* overlay
            = new ITxtOvly(location, text, font, color, priority, nullptr, rotation, justify, maxLength);
        overlay->SetId(id);
        bool clickable = true;
        profile.GetBool(section, "Clickable", &clickable, true);
        overlay->SetClickable(clickable);
        UColor shadow;
        // The presence of ShadowColor turns the shadow on; ShadowOffset alone does nothing.
        if (profile.GetColor(section, "ShadowColor", &shadow)) {
            UPoint offset = { 1, 1 };
            GetLayoutPoint(profile, section, "ShadowOffset", &offset);
            overlay->SetShadow(offset, shadow);
        }
        AddOverlay(overlay);
        ReadPrompt(profile, section, id);
    }
}

void IDialog::ReadMenus(UNumberedProfile& profile, const PPath& images)
{
    char section[32];
    for (int n = 1;; ++n) {
        std::snprintf(section, sizeof(section), "MENU%d", n);
        // ID is the required key, so a menu without one ends the loop. When c_pMenuReader is null,
        // the sections are walked but nothing is made.
        if (!HasKey(profile, section, "ID"))
            break;
        EnterImageFolder(profile, section, images);
        if (c_pMenuReader != nullptr)
            c_pMenuReader(this, profile, section);
    }
    // Every menu opens a layer of its own; the dialog's comes back on top.
    BringToFront();
}

void IDialog::ReadControls(UNumberedProfile& profile, const PPath& images)
{
    char section[32];
    char type[PROFILE_VALUE_LENGTH];
    for (int n = 1;; ++n) {
        std::snprintf(section, sizeof(section), "CONTROL%d", n);
        if (!profile.GetString(section, "Type", type, "", sizeof(type)))
            break;
        EnterImageFolder(profile, section, images);
        UPoint location = { 0, 0 };
        GetLayoutPoint(profile, section, "Location", &location);
        bool transparent = false;
        profile.GetBool(section, "Transparent", &transparent, false);
        int id = 0, group = 0, priority = 4;
        GetLayoutInt(profile, section, "ID", &id, 0);
        GetLayoutInt(profile, section, "Group", &group, 0);
        GetLayoutInt(profile, section, "Priority", &priority, 4);
        if (IsWord(type, "BUTTON") || IsWord(type, "CHECK") || IsWord(type, "RADIO")) {
            // A button section without an Image makes no button, though its prompts are still read
            // below.
            if (HasKey(profile, section, "Image")) {
                IButton* button = new IButton(profile, section, true);
                AddControl(button);
                if (button->GetFocusOverlay() != nullptr)
                    button->GetFocusOverlay()->Show(false);
                // The button is already in the dialog at this point, and the id comes from the
                // button itself rather than from the local id.
                InitControlState(profile, section, button->GetId());
                ReadControlKeyCmd(profile, section, button);
            }
        } else if (IsWord(type, "TEXTBOX")) {
            // Only its prompts.
        } else if (IsWord(type, "MOVIE")) {
            // A movie needs a name: the dialog's own, else the section's.
            char movie[PROFILE_VALUE_LENGTH];
            // The section's Movie key is read just when GetMovieName returns false. The name
            // serves this test alone: the creator gets the profile and section, not the buffer.
            if (GetMovieName(movie) || profile.GetString(section, "Movie", movie, "", sizeof(movie)))
                if (IControlCreator creator = FindControlType(type))
                    creator(this, profile, section);
        } else if (IsWord(type, "CUSTOM")) {
            CreateCustomControl(profile, section, location, transparent, id, group);
        } else if (IControlCreator creator = FindControlType(type)) {
            // A type that FindControlType does not know is passed over without an error, and the
            // loop goes on.
            creator(this, profile, section);
        }
        // Prompts, also for a section that made nothing.
        char text[PROFILE_VALUE_LENGTH];
        // A plain Prompt is filed under the control's id and rules out the numbered ones. Unlike
        // ReadPrompt, this also stores prompts for id 0.
        if (profile.GetString(section, "Prompt", text, "", sizeof(text))) {
            AddControlPrompt(id, text);
        } else {
            for (int k = 1; k < 0x10000; ++k) {
                char key[32];
                std::snprintf(key, sizeof(key), "Prompt%d", k);
                if (!profile.GetString(section, key, text, "", sizeof(text)))
                    break;
                // The low 16 bits hold the prompt number and the bits above hold the id: id 5 with
                // Prompt2 gives 5 * 65536 + 2 = 327682. The loop bound keeps k within its 16 bits,
                // and the unsigned product wraps for large ids where a signed one would overflow.
                AddControlPrompt(static_cast<int32_t>(static_cast<uint32_t>(id) * 0x10000u + k), text);
            }
        }
    }
}

void IDialog::ReadDials(UNumberedProfile& profile, const PPath& images)
{
    char section[32];
    char type[PROFILE_VALUE_LENGTH];
    for (int n = 1;; ++n) {
        std::snprintf(section, sizeof(section), "DIAL%d", n);
        // Image marks the section as present; Type is optional.
        if (!HasKey(profile, section, "Image"))
            break;
        EnterImageFolder(profile, section, images);
        int priority = 2;
        GetLayoutInt(profile, section, "Priority", &priority, 2);
        IOverlay* dial = nullptr;
        if (profile.GetString(section, "Type", type, "", sizeof(type))) {
            if (IsWord(type, "STRIP"))
                dial = new IDialStrip(profile, section, priority);
            else if (IsWord(type, "LINEAR"))
                dial = new IDialLinear(profile, section, priority);
            else if (IsWord(type, "BIGSTRIP"))
                dial = new IDialBigStrip(profile, section, priority);
        }
        // The fallback serves both a missing Type and an unknown word.
        if (dial == nullptr)
            dial = new IRotImage(profile, section, priority);
        AddOverlay(dial);
        int id = 0;
        GetLayoutInt(profile, section, "ID", &id, 0);
        dial->SetId(id);
        ReadPrompt(profile, section, id);
    }
}

void IDialog::ReadCursors(UNumberedProfile& profile, const PPath& images)
{
    char name[PROFILE_VALUE_LENGTH];
    if (!profile.GetString("CURSORS", "Image", name, "", sizeof(name)) || g_pEngine == nullptr)
        return;
    EnterImageFolder(profile, "CURSORS", images);
    BImage* loaded = g_pEngine->LoadImage(nullptr, name, INTERFACE_MASKED, 0, 0, 0);
    BImage* image = IButton::TextureOnly(loaded);
    // An image of that name made for another use belongs to its holder.
    if (loaded != image)
        return;
    // Held from here on: a set read before (an included layout's) may hold
    // the same image and goes first.
    TPtr<BImage> hold;
    hold = image;
    int count = 0;
    GetLayoutInt(profile, "CURSORS", "CursorCnt", &count, 0);
    // Leaves before the old set is touched, so a CURSORS section without cursors keeps the set of
    // an included layout.
    if (image == nullptr || count <= 0)
        return;
    if (count > CURSOR_COUNT_MAX)
        count = CURSOR_COUNT_MAX;
    // The set is deselected before it is freed, since ICmpsitr would otherwise still point at it.
    // The array goes before the set, because the set holds the only pointer to it used here.
    if (m_pCursorSet != nullptr) {
        if (ICmpsitr::GetCursorSet() == m_pCursorSet)
            ICmpsitr::SelectCursorSet(nullptr);
        delete[] m_pCursorSet->cursors;
        delete m_pCursorSet;
        m_pCursorSet = nullptr;
    }
    m_pCursorSet = new ICmpsitr::CursorSet;
    m_pCursorSet->image = image;
    m_pCursorSet->cursors = new ICmpsitr::Cursor[static_cast<size_t>(count)];
    m_pCursorSet->count = count;
    for (int i = 0; i < count; ++i) {
        ICmpsitr::Cursor& cursor = m_pCursorSet->cursors[i];
        cursor.m_spImage = image;
        // Image and uv are filled in before Read runs on the cursor. Cursors are numbered from 1
        // in the profile, so index 0 reads number 1.
        cursor.uv.Set(0, 0, image->m_nWidth, image->m_nHeight);
        cursor.Read(profile, "CURSORS", i + 1);
    }
    ICmpsitr::SelectCursorSet(m_pCursorSet);
    int selected = 0;
    GetLayoutInt(profile, "CURSORS", "Default", &selected, 0);
    // Without a cursor on the screen there is no set to choose from.
    if (ICmpsitr::GetCursorSet() == m_pCursorSet)
        ICmpsitr::SelectCursor(selected);
}

void IDialog::ReadToolTips(UNumberedProfile& profile)
{
    // Without a config object, tooltips count as switched on.
    const bool hotText = g_pConfig == nullptr || g_pConfig->m_bUIHotText;
    char name[PROFILE_VALUE_LENGTH];
    if (!hotText || !profile.GetString("TOOLTIPS", "Font", name, "", sizeof(name)))
        return;
    const int32_t font = LoadLayoutFont(name);
    int time = 5000, delay = 0;
    GetLayoutInt(profile, "TOOLTIPS", "Time", &time, 5000);
    GetLayoutInt(profile, "TOOLTIPS", "Delay", &delay, 0);
    UColor text(0, 0, 0, 255), back(255, 255, 255, 255);
    profile.GetColor("TOOLTIPS", "TextColor", &text);
    profile.GetColor("TOOLTIPS", "BackgroundColor", &back);
    // Negative values are raised to 0 before the cast, because -1 would turn into 4294967295 as an
    // unsigned number.
    CreateToolTips(font, static_cast<uint32_t>(time < 0 ? 0 : time), text, back,
        static_cast<uint32_t>(delay < 0 ? 0 : delay));
}

void IDialog::ReadStrings(UNumberedProfile& profile)
{
    char key[32];
    char text[PROFILE_VALUE_LENGTH];
    // A gap in the numbers ends the list. Strings of included layouts are already in m_Strings by
    // now: after one include with three strings, this file's String1 is added fourth.
    for (int n = 1;; ++n) {
        std::snprintf(key, sizeof(key), "String%d", n);
        if (!profile.GetString("STRINGS", key, text, "", sizeof(text)))
            break;
        m_Strings.Add(text);
    }
}
