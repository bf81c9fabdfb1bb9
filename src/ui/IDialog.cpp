/*
 * Turns a layout file into a working dialog and takes it down again. Creation picks a layout
 * folder by screen width, opens the layout directly or through a cached preprocessed copy, then
 * reads the window, background and elements while the shared current folder points at the images.
 * The overlays a dialog adds for itself form a linked list it owns, while the background and
 * translucent rectangle are held apart from it. A saved-state store, when loaded, takes precedence
 * over the layout's default control states. The dictionary must be set before any translation is
 * asked for, since its texts become part of the preprocessed copy.
 */
#include "ui/IDialog.h"
#include "ui/ILayoutValues.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/PFile.h"
#include "engine/PLayoutModes.h"
#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "engine/UTokenTable.h"
#include "port/PortFile.h"
#include "render/BEngine.h"
#include "ui/IControl.h"
#include "ui/IDialogState.h"
#include "ui/IImgOvly.h"
#include "ui/IMenu.h"
#include "ui/IOverlay.h"
#include "ui/IRect.h"
#include "ui/ITxtOvly.h"

// Translate raises a fatal error while this is null. OpenLayout checks it first and installs no
// meta handler without a dictionary.
UTokenTable* IDialog::c_pDictionary = nullptr;
// The three menu hooks are replaceable pointers. The deleter and finder are tested for null before
// use here, so clearing them just turns those steps off.
IMenuReader IDialog::c_pMenuReader = IMenu::ReadForDialog;
IMenuDeleter IDialog::c_pMenuDeleter = IMenu::DeleteForDialog;
IMenuFinder IDialog::c_pMenuFinder = IMenu::FindForDialog;

namespace {

// Element of a message dialog that takes the message text.
constexpr int32_t MESSAGE_TEXT_ID = 66;

// The one table behind RegisterControlType and FindControlType. It is built on first use, so a
// registration made during static initialisation of another source file still finds the standard
// types in place.
std::vector<std::pair<std::string, IControlCreator>>& ControlTypes()
{
    static std::vector<std::pair<std::string, IControlCreator>> table = [] {
        std::vector<std::pair<std::string, IControlCreator>> standard;
        // The walk stops at the null keyword, so the standard list must keep that last entry.
        for (const IControlType* type = IDialog::StandardControlTypes(); type->keyword != nullptr; ++type)
            standard.emplace_back(type->keyword, type->creator);
        return standard;
    }();
    return table;
}

// Null becomes an empty string, and text longer than the buffer is cut but still terminated. The
// 32-byte dialog name therefore keeps at most 31 characters.
void CopyName(char* out, size_t size, const char* text)
{
    std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

// What identifies the contents of a file without reading it: size and time.
struct SourceStamp
{
    int64_t size = -1;
    int64_t time = 0;
};

// Fills the stamp and returns true only when both size and time could be read. On false the stamp
// may be partly filled, so callers must go by the result.
bool StampOf(const char* path, SourceStamp* out)
{
    port::FileHandle handle = port::FileOpen(path, port::FILE_ACCESS_READ);
    if (handle == port::NO_FILE)
        return false;
    out->size = port::FileSize(handle);
    const bool timed = port::FileLastWriteTime(handle, &out->time);
    port::FileClose(handle);
    return out->size >= 0 && timed;
}

// The preprocessor's meta handler: the command looked up in the dictionary.
void TranslateMeta(void* context, const char* command, char* result)
{
    (void)context;
    // Translate writes up to PROFILE_META_RESULT_SIZE bytes whatever it is given, so this buffer
    // must not be smaller.
    char text[PROFILE_META_RESULT_SIZE];
    IDialog::Translate(nullptr, command, text);
    CopyName(result, PROFILE_META_RESULT_SIZE, text);
}

} // namespace

// Deleting the head frees the whole list, each entry deleting the next. The recursion goes as deep
// as the list is long, and an entry taken out alone needs its next pointer cleared first.
IDialog::Prompt::~Prompt()
{
    delete[] text;
    delete next;
}

IDialog::IDialog(const char* name)
{
    m_nKind = 3;
    CopyName(m_sName, sizeof(m_sName), name);
    m_sOkayAction[0] = '\0';
    m_sCancelAction[0] = '\0';
    m_nMemoryAtStart = GetAvailablePhysicalMemory();
    LogPrintf("IDialog::IDialog( %s )\n", m_sName);
    LogMemoryStatus("IDialog::IDialog() ");
}

// The call to DoDestroyInterface is qualified because an override in a derived class is already
// gone at this point. The menu deleter can run twice for one dialog, so it has to cope with
// finding no menus left.
IDialog::~IDialog()
{
    // A dialog deleted without closing still lets go of what it made.
    if (m_pOverlays != nullptr || m_pDlgBackground != nullptr || m_pTranslucentRect != nullptr
        || m_pCursorSet != nullptr || m_pFirstControl != nullptr)
        IDialog::DoDestroyInterface();
    // Menus are kept on their own list: a dialog that made nothing else
    // still lets go of them.
    if (c_pMenuDeleter != nullptr)
        c_pMenuDeleter(this);
    // Measured after the interface is gone but before the strings and prompts are freed, so those
    // still count in the delta. The unsigned difference is read as signed: 1000 at the start and
    // 900 now logs -100.
    const uint32_t now = GetAvailablePhysicalMemory();
    LogMemoryStatus("IDialog::~IDialog() ");
    LogPrintf("IDialog::~Dialog() - Memory delta %d\n", static_cast<int32_t>(now - m_nMemoryAtStart));
    m_spBackgroundImage.Release();
    m_Strings.Clear();
    delete m_pOverlayPrompts;
    delete m_pControlPrompts;
    m_pOverlayPrompts = m_pControlPrompts = nullptr;
}

// Hook for derived dialogs, called once the elements have been read, with the profile still open
// and the image folder still current.
void IDialog::DoReadScript(UNumberedProfile& profile)
{
    (void)profile;
}

void IDialog::CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
    bool transparent, int32_t id, int32_t group)
{
    (void)profile, (void)section, (void)location, (void)transparent, (void)id, (void)group;
}

bool IDialog::GetMovieName(char* out)
{
    (void)out;
    return false;
}

IMenu* IDialog::FindMenu(int32_t id) const
{
    return c_pMenuFinder != nullptr ? c_pMenuFinder(this, id) : nullptr;
}

// ---- control types

void IDialog::RegisterControlType(const char* keyword, IControlCreator creator)
{
    if (keyword == nullptr)
        return;
    // Keywords match without regard to case, and a replaced creator keeps its place in the table.
    // This is how a standard type can be overridden.
    for (auto& entry : ControlTypes()) {
        if (strcasecmp(entry.first.c_str(), keyword) == 0) {
            entry.second = creator;
            return;
        }
    }
    ControlTypes().emplace_back(keyword, creator);
}

// Null means an unknown keyword, but also a keyword registered with a null creator; callers cannot
// tell the two apart.
IControlCreator IDialog::FindControlType(const char* keyword)
{
    if (keyword == nullptr)
        return nullptr;
    for (const auto& entry : ControlTypes())
        if (strcasecmp(entry.first.c_str(), keyword) == 0)
            return entry.second;
    return nullptr;
}

// ---- translation

void IDialog::Translate(const char* context, const char* source, char* out)
{
    (void)context;
    if (source == nullptr)
        FatalError(-1, "pSrc == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (out == nullptr)
        FatalError(-1, "pDst == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (c_pDictionary == nullptr)
        FatalError(-1, "IDialog::c_pDictionary == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // A term the dictionary lacks comes back unchanged, so untranslated text shows its source
    // wording. The output buffer must hold PROFILE_META_RESULT_SIZE bytes.
    const char* text = c_pDictionary->GetText(source, false);
    CopyName(out, PROFILE_META_RESULT_SIZE, text != nullptr ? text : source);
}

int32_t LoadLayoutFont(const char* name)
{
    if (name == nullptr || name[0] == '\0' || g_pEngine == nullptr)
        return g_nDefaultFont;
    // A negative result means the font could not be loaded. The caller then gets the default font,
    // so a layout with an unknown font name still shows its text.
    const int32_t font = g_pEngine->LoadFont(name);
    return font >= 0 ? font : g_nDefaultFont;
}

// ---- loading

namespace {

// A fingerprint of a dictionary's tokens and texts (FNV-1a); 0 for none.
uint64_t DictionaryPrint(const UTokenTable* dictionary)
{
    if (dictionary == nullptr)
        return 0;
    uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](const char* text) {
        for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
            h ^= static_cast<uint8_t>(*c);
            h *= 1099511628211ull;
        }
        // The extra byte marks the end of each string. Without it the pairs "ab", "c" and "a",
        // "bc" would feed the same bytes and give the same print.
        h ^= 0xFF;
        h *= 1099511628211ull;
    };
    for (int i = 0; i < dictionary->GetMax(); ++i) {
        const UTokenTable::Entry& e = dictionary->GetEntry(i);
        if (e.token == nullptr)
            continue;
        mix(e.token);
        mix(e.text);
    }
    // Zero is kept for "no dictionary", so a hash that happens to come out as zero is moved to 1.
    return h == 0 ? 1 : h;
}

} // namespace

// On true the profile is left open, on the layout itself or on its preprocessed copy, and the
// caller must close it. Only a layout whose PREPROCESS section sets Flag takes the longer way.
bool IDialog::OpenLayout(UNumberedProfile& profile, const PPath& layouts)
{
    if (!profile.Open())
        return false;
    bool preprocess = false;
    profile.GetBool("PREPROCESS", "Flag", &preprocess, false);
    if (!preprocess)
        return true;
    // With a name of at most 31 characters the copy name needs 33 bytes and the stamp name 39,
    // terminators included.
    char copyName[64];
    std::snprintf(copyName, sizeof(copyName), "~%s", m_sName);
    char stampName[80];
    std::snprintf(stampName, sizeof(stampName), "~%s.stamp", m_sName);
    PPath cache(PPath::EmptyTag {});
    const bool haveCache = UFileProfile::GetCacheFolder(layouts, &cache, true);
    // The copy is reused only while its source has the size and time it had
    // when the copy was made; any other source is preprocessed again.
    profile.Close();
    SourceStamp source;
    const PFile sourceFile(layouts, m_sName);
    const bool stamped = StampOf(sourceFile.GetPath(), &source);
    // The copy holds the dictionary's texts too: one made in another
    // language, or without a dictionary, is not this one.
    char stampText[96];
    // One line with size, time and dictionary print. It is compared as a whole, so a change in any
    // of the three makes the copy stale. At its longest it takes 60 bytes.
    std::snprintf(stampText, sizeof(stampText), "%lld %lld %016llx\n", static_cast<long long>(source.size),
        static_cast<long long>(source.time), static_cast<unsigned long long>(DictionaryPrint(c_pDictionary)));
    bool fresh = false;
    if (haveCache && stamped) {
        const PFile stampFile(cache, stampName);
        const PFile copyFile(cache, copyName);
        std::string recorded;
        fresh = port::PathExists(copyFile.GetPath()) && port::ReadWholeFile(stampFile.GetPath(), recorded)
            && recorded == stampText;
    }
    if (!fresh) {
        if (!profile.Open())
            return false;
        if (c_pDictionary != nullptr)
            profile.SetMetaHandler(TranslateMeta, nullptr);
        profile.WritePreprocessed(layouts, copyName);
        profile.Close();
        // The stamp follows the copy. If the source has changed and the run stops in between, the
        // recorded stamp still does not match and the next load preprocesses again.
        if (haveCache && stamped) {
            const PFile stampFile(cache, stampName);
            port::WriteFileAtomically(stampFile.GetPath(), stampText, std::strlen(stampText), false);
        }
    }
    // Folder and name must stay the same pair that WritePreprocessed was given above.
    profile.SetFileName(layouts, copyName);
    if (profile.Open())
        return true;
    // Without a copy (no cache to write to) the layout is read as written.
    LogPrintf("IDialog: no preprocessed copy of %s, reading it as written\n", m_sName);
    profile.SetFileName(layouts, m_sName);
    return profile.Open();
}

namespace {

// The layouts of a screen width are in DSF/800 and DSF/1024 for the sizes
// they are made for, and in DSF itself for any other width. A layout
// missing there (a width the game has no layouts for, a folder the install
// lacks) is taken from the first folder that has it: the layout folders as
// wide as the screen or narrower, widest first, then DSF, then the wider
// ones, narrowest first. It is logged, as the dialog may not fill the
// screen or may reach past it. With the layout nowhere, the width's own
// folder (the load then fails as for any missing layout).
PPath LayoutFolder(const char* name, int32_t width)
{
    PPath dsf = g_pathHome;
    dsf.ToSubFolder("DSF");
    auto sized = [&dsf](int32_t folderWidth) {
        // Width 0 stands for the DSF folder itself, both here and in the search order below.
        PPath folder = dsf;
        if (folderWidth > 0)
            folder.ToSubFolder(std::to_string(folderWidth).c_str());
        return folder;
    };
    int32_t own = 0;
    for (const PLayoutSize& size : LAYOUT_SIZES)
        if (size.width == width)
            own = width;
    // The order depends on LAYOUT_SIZES running from narrow to wide. With widths 800 and 1024, a
    // screen 1280 wide gives 0, 1024, 800, 0, and a screen 800 wide gives 800, 800, 0, 1024. A
    // repeated folder only costs a second look, as it already failed the first time.
    std::vector<int32_t> order { own };
    for (int32_t i = LAYOUT_SIZE_CNT - 1; i >= 0; --i)
        if (LAYOUT_SIZES[i].width <= width)
            order.push_back(LAYOUT_SIZES[i].width);
    order.push_back(0);
    for (const PLayoutSize& size : LAYOUT_SIZES)
        if (size.width > width)
            order.push_back(size.width);
    for (size_t i = 0; i < order.size(); ++i) {
        const PPath folder = sized(order[i]);
        if (!PFile(folder, name).Exists())
            continue;
        if (order[i] != own)
            LogPrintf("IDialog: no %s for a screen %d wide in %s; using the one in %s\n", name, width,
                sized(own).GetText(), folder.GetText());
        return folder;
    }
    return sized(own);
}

} // namespace

// Returns false only when the layout cannot be opened. The order matters: saved state before
// controls, bounds before background, and elements before the script hook and the final move.
bool IDialog::DoCreateInterface()
{
    const PPath layouts = LayoutFolder(m_sName, g_pEngine != nullptr ? g_pEngine->m_nWidth : 0);
    PPath images = g_pathHome;
    images.ToSubFolder("Art");
    // The current folder is global, so each way out of this method must put it back.
    const PPath saved = g_pathCurrent;

    m_nIncludes = 0;
    UNumberedProfile profile(layouts, m_sName);
    if (!OpenLayout(profile, layouts)) {
        g_pathCurrent = saved;
        // Set on failure too: the flag tells that loading has ended, not that it succeeded.
        m_bLoaded = true;
        return false;
    }
    char text[PROFILE_VALUE_LENGTH];
    // Loaded ahead of the elements, because InitControlState asks the store for each control's
    // state as the control is set up.
    if (profile.GetString("DIALOG", "SavedState", text, "", sizeof(text)) && g_pDialogState != nullptr)
        g_pDialogState->Load(text, &g_pathHome, true);
    if (profile.GetString("DIALOG", "ImageFolder", text, "", sizeof(text)))
        images.ToSubFolder(text);
    g_pathCurrent = images;

    ReadWindowSection(profile);
    // Only a dialog on layer 0 becomes the handler of LAYER_FIRST and takes bounds and background
    // from the DIALOG section.
    if (m_nLayer == 0) {
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->SetLayerHandler(LAYER_FIRST, this);
        URect bounds;
        if (GetLayoutRect(profile, "DIALOG", "Bounds", &bounds, 1.0f))
            m_rBounds = bounds;
        ReadDialogBackground(profile);
    }
    ReadElements(profile, images, layouts, 0);
    DoReadScript(profile);
    UPoint to;
    if (GetLayoutPoint(profile, "WINDOW", "MoveTo", &to))
        MoveTo(to);
    profile.Close();
    m_bLoaded = true;
    g_pathCurrent = saved;
    return true;
}

// Makes the background from an image or, when no Background key exists, from a plain colour.
// "NONE" or an image that fails to load ends here without trying the colour. Relies on m_rBounds
// being set already.
void IDialog::ReadDialogBackground(UNumberedProfile& profile)
{
    char name[PROFILE_VALUE_LENGTH];
    if (profile.GetString("DIALOG", "Background", name, "", sizeof(name))) {
        if (strcasecmp(name, "NONE") == 0 || g_pEngine == nullptr)
            return;
        BImage* image = g_pEngine->LoadImage(nullptr, name, IMAGE_USE_OFFSCREEN, 0, 0, 0);
        if (image == nullptr)
            return;
        m_spBackgroundImage = image;
        int priority = -127;
        GetLayoutInt(profile, "DIALOG", "Priority", &priority, -127);
        URect area;
        // The image keeps its own size and takes only its corner from the bounds: a 640 by 480
        // image at 100, 50 reaches to 740, 530.
        area.Set(m_rBounds.left, m_rBounds.top, m_rBounds.left + image->m_nWidth,
            m_rBounds.top + image->m_nHeight);
        IImageElement* element = new IImageElement(area, UColor(0, 0, 0, 255), image, priority);
        bool flag = false;
        if (profile.GetBool("DIALOG", "BackgroundTrans", &flag, false))
            element->SetFlag(IMAGE_OVERLAY_ALPHA, flag);
        if (profile.GetBool("DIALOG", "BackgroundClickable", &flag, false))
            element->SetClickable(flag);
        m_pDlgBackground = element;
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->AddOverlay(element);
        element->Show(true);
        bool translucent = false;
        if (profile.GetBool("DIALOG", "Translucent", &translucent, false) && translucent) {
            UColor color(128, 128, 128, 128);
            profile.GetColor("DIALOG", "Color", &color);
            bool bevel = false;
            profile.GetBool("DIALOG", "Bevel", &bevel, false); // read, without effect
            // This rectangle covers the dialog's bounds rather than the image's area, so the two
            // can differ in size.
            m_pTranslucentRect = new IRect(m_rBounds, color, 1, false, nullptr);
            if (g_pCmpsitr != nullptr)
                g_pCmpsitr->AddOverlay(m_pTranslucentRect);
            m_pTranslucentRect->Show(true);
        }
        return;
    }
    UColor color;
    if (!profile.GetColor("DIALOG", "Color", &color))
        return;
    IImageElement* element = new IImageElement(m_rBounds, color, nullptr, -127);
    m_pDlgBackground = element;
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(element);
    element->Show(true);
}

void IDialog::DoDestroyInterface()
{
    // Another dialog may have taken over the layer since; its handler must then stay.
    if (m_nLayer == 0 && g_pCmpsitr != nullptr && g_pCmpsitr->GetLayerHandler(LAYER_FIRST) == this)
        g_pCmpsitr->SetLayerHandler(LAYER_FIRST, nullptr);
    if (c_pMenuDeleter != nullptr)
        c_pMenuDeleter(this);
    while (m_pOverlays != nullptr) {
        IOverlay* overlay = m_pOverlays;
        // The head moves on before the delete, so the list never holds an overlay that is being
        // destroyed.
        m_pOverlays = overlay->m_pNextOfOwner;
        overlay->m_pNextOfOwner = nullptr;
        delete overlay;
    }
    // The background was given straight to the compositor and is not on the overlay list, so the
    // loop above did not reach it.
    delete m_pDlgBackground;
    m_pDlgBackground = nullptr;
    m_spBackgroundImage.Release();
    delete m_pTranslucentRect;
    m_pTranslucentRect = nullptr;
    // These refer to elements without owning them, so they are cleared and not deleted.
    m_pOkControl = m_pCancelControl = nullptr;
    m_pOkOverlay = m_pCancelOverlay = nullptr;
    IWindow::DoDestroyInterface();
    if (m_pCursorSet != nullptr) {
        if (ICmpsitr::GetCursorSet() == m_pCursorSet)
            ICmpsitr::SelectCursorSet(nullptr);
        // Without a cursor overlay the set was never selected; it still
        // must not be pointed to once deleted.
        if (ICmpsitr::GetCursorSet() == m_pCursorSet)
            ICmpsitr::SelectCursorSet(nullptr);
        delete[] m_pCursorSet->cursors;
        delete m_pCursorSet;
        m_pCursorSet = nullptr;
    }
}

// ---- the dialog's own overlays

void IDialog::AddOverlay(IOverlay* overlay)
{
    if (overlay == nullptr)
        return;
    // Walking the links rather than the overlays lets an empty list need no special case. The
    // overlay goes to the end, and one already listed returns early, before it could reach the
    // compositor twice.
    IOverlay** link = &m_pOverlays;
    for (; *link != nullptr; link = &(*link)->m_pNextOfOwner)
        if (*link == overlay)
            return;
    *link = overlay;
    overlay->m_pNextOfOwner = nullptr;
    overlay->m_pHandler = this;
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(overlay);
    overlay->Show(true);
}

// Unlinks without deleting: the dialog no longer frees the overlay, and its handler and place in
// the compositor stay as they were. An overlay not on the list is ignored.
void IDialog::RemoveOverlay(IOverlay* overlay)
{
    for (IOverlay** link = &m_pOverlays; *link != nullptr; link = &(*link)->m_pNextOfOwner) {
        if (*link == overlay) {
            *link = overlay->m_pNextOfOwner;
            overlay->m_pNextOfOwner = nullptr;
            return;
        }
    }
}

IOverlay* IDialog::FindOverlay(int32_t id) const
{
    // With duplicate ids the overlay added first wins.
    for (IOverlay* overlay = m_pOverlays; overlay != nullptr; overlay = overlay->m_pNextOfOwner)
        if (overlay->m_nId == id)
            return overlay;
    return nullptr;
}

// The control must have been added to the dialog already, as it is looked up by id. Returns the
// state applied, -1 without a control, or DIALOG_STATE_NONE when the store has none, in which case
// the control is left alone.
int32_t IDialog::InitControlState(UProfile& profile, const char* section, int32_t id)
{
    IControl* control = FindControl(id);
    if (control == nullptr)
        return -1;
    if (g_pDialogState == nullptr || !g_pDialogState->m_bLoaded) {
        // Layouts count from 1 and states from 0: a Default of 3 selects state 2, and a missing
        // key selects state 0.
        int def = 1;
        GetLayoutInt(profile, section, "Default", &def, 1);
        control->SetState(def - 1, false);
        return def - 1;
    }
    const int32_t state = g_pDialogState->GetIntById(id, 0);
    if (state == DIALOG_STATE_NONE)
        return DIALOG_STATE_NONE;
    control->SetState(state, false);
    return state;
}

bool IDialog::ParseBlend(UProfile& profile, const char* section, const char* key, int32_t* out)
{
    char text[PROFILE_VALUE_LENGTH];
    if (!profile.GetString(section, key, text, "", sizeof(text)))
        return false;
    // The position in this list is the value returned, so SRC_ALPHA gives 4. Changing the order
    // changes the result, and the loop's limit must match the length.
    static const char* const names[] = { "ZERO", "ONE", "SRC_COLOR", "INVERSE_SRC_COLOR", "SRC_ALPHA",
        "INVERSE_SRC_ALPHA", "DEST_COLOR", "INVERSE_DEST_COLOR", "DEST_ALPHA", "INVERSE_DEST_ALPHA" };
    // An unknown name counts as ONE and still returns true; false means only that the key is
    // missing, with out untouched.
    int32_t value = 1;
    for (int32_t i = 0; i < 10; ++i)
        if (strcasecmp(text, names[i]) == 0)
            value = i;
    if (out != nullptr)
        *out = value;
    return true;
}

// ---- the message dialog of the application

IHandler* IHandler::OpenMessageDialog(const char* dialogFile, const char* text, bool* opened)
{
    // The caller receives the dialog even when creation failed and must look at opened to know.
    IDialog* dialog = new IDialog(dialogFile);
    const bool ok = dialog->Create(nullptr);
    if (ok && text != nullptr) {
        // The text element comes from the layout, so it exists only after creation. A layout
        // without one sends the message to the log, so it is not lost.
        ITxtOvly* overlay = dynamic_cast<ITxtOvly*>(dialog->FindOverlay(MESSAGE_TEXT_ID));
        if (overlay != nullptr)
            overlay->SetText(text);
        else
            LogPrintf(
                "Message dialog %s has no text element %d: %s\n", dialog->GetName(), MESSAGE_TEXT_ID, text);
    }
    if (opened != nullptr)
        *opened = ok;
    return dialog;
}
