#pragma once

#include <cstdint>

#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UStringList.h"
#include "render/BImage.h"
#include "ui/ICmpsitr.h"
#include "ui/IWindow.h"

class IControl;
class IMenu;
class IOverlay;
class IRect;
class ITxtOvly;
class UNumberedProfile;
class UProfile;
class UTokenTable;

// Scan codes of the keys a dialog binds.
constexpr uint32_t KEY_ENTER = 28;
constexpr uint32_t KEY_ESC = 1;
// Keys a dialog remembers as pressed while it was on top.
constexpr int DIALOG_PRESSED_KEYS = 4;
// Files a file list box of a layout shows at most.
constexpr int DIALOG_FILE_LIST_MAX = 128;

class IDialog;

// Builds a control of one layout Type keyword that the dialog itself does
// not know. The creator constructs the control from the section, adds it to
// the dialog and applies what its kind needs; it returns the control or null.
typedef IControl* (*IControlCreator)(IDialog* dialog, UNumberedProfile& profile, const char* section);
// One Type keyword with its creator.
struct IControlType
{
    const char* keyword;
    IControlCreator creator;
};
// Builds the pop-up menu of a MENU section for the dialog; and deletes the
// menus a dialog owns when it goes.
typedef void (*IMenuReader)(IDialog* dialog, UNumberedProfile& profile, const char* section);
typedef void (*IMenuDeleter)(IDialog* dialog);
typedef IMenu* (*IMenuFinder)(const IDialog* dialog, int32_t id);

// A window whose whole look comes from a layout file: images, rectangles,
// bevels, texts, dials, menus and controls by section, with the keys, prompts
// and actions that turn user input into named commands.
class IDialog : public IWindow
{
public:
    // One prompt: its text (owned), the overlay to show it in or null, the
    // overlay or control key, the next entry.
    struct Prompt
    {
        char* text = nullptr;
        ITxtOvly* target = nullptr;
        int32_t key = 0;
        Prompt* next = nullptr;
        ~Prompt();
    };

    explicit IDialog(const char* name);
    ~IDialog() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoControlHover(IControl* control, bool entering) override;
    void DoOverlayHover(IOverlay* overlay, bool entering) override;
    void DoControlChange(int32_t controlId) override;
    void DoControlActuate(int32_t controlId) override;
    void DoReleaseMessage(int32_t id, intptr_t param) override;

    virtual void DoReadScript(UNumberedProfile& profile); // 49
    virtual void CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
        bool transparent, int32_t id, int32_t group); // 50
    // out has PROFILE_VALUE_LENGTH bytes.
    virtual bool GetMovieName(char* out); // 51

    // The dialog's own overlays.
    void AddOverlay(IOverlay* overlay);
    void RemoveOverlay(IOverlay* overlay);
    IOverlay* FindOverlay(int32_t id) const;
    int32_t InitControlState(UProfile& profile, const char* section, int32_t id);
    static bool ParseBlend(UProfile& profile, const char* section, const char* key, int32_t* out);

    // Actions and bindings.
    void PostAction(const char* text, IHandler* source);
    void ReadControlKeyCmd(UProfile& profile, const char* section, IControl* control);
    void ReadOverlayKeyCmd(UProfile& profile, const char* section, IOverlay* overlay);
    void ReadNumberedKeyCmd(UProfile& profile, const char* section);

    // Prompts.
    void AddOverlayPrompt(int32_t id, const char* text);
    void AddControlPrompt(int32_t key, const char* text);
    void SetOverlayPrompt(int32_t id, const char* text);
    void SetControlPrompt(int32_t key, const char* text);
    const char* GetOverlayPrompt(int32_t id) const;
    const char* GetControlPrompt(int32_t key) const;
    void RemoveControlPrompt(int32_t key);

    // The meta handler of the preprocessor: the command looked up in the
    // dictionary.
    static void Translate(const char* context, const char* source, char* out);
    // The pop-up menu of the dialog with that menu id, open or not; null
    // when there is none (or no menus are built).
    IMenu* FindMenu(int32_t id) const;

    // The table of control Type keywords that other parts of the interface
    // fill; a later registration of the same keyword replaces the earlier.
    static void RegisterControlType(const char* keyword, IControlCreator creator);
    static IControlCreator FindControlType(const char* keyword);
    // The framework's own control types, ending in a null keyword; the
    // table starts with them.
    static const IControlType* StandardControlTypes();
    // Fills a list box of the files-from-folder kind from the section's
    // folder and suffix keys (see IDialogControls.cpp).
    void ReadFileList(UNumberedProfile& profile, const char* section, IControl* control);
    static IMenuReader c_pMenuReader;
    static IMenuDeleter c_pMenuDeleter;
    static IMenuFinder c_pMenuFinder;
    static UTokenTable* c_pDictionary;

    const char* GetName() const { return m_sName; }
    const UStringList& GetStrings() const { return m_Strings; }
    bool IsLoaded() const { return m_bLoaded; }

    char m_sName[32];
    UStringList m_Strings;
    TPtr<BImage> m_spBackgroundImage;
    IOverlay* m_pDlgBackground = nullptr;
    IRect* m_pTranslucentRect = nullptr;
    IOverlay* m_pOverlays = nullptr;
    int32_t m_anPressedKeys[DIALOG_PRESSED_KEYS] = { 0, 0, 0, 0 };
    ITxtOvly* m_pPromptText = nullptr;
    ICmpsitr::CursorSet* m_pCursorSet = nullptr;
    Prompt* m_pOverlayPrompts = nullptr;
    Prompt* m_pControlPrompts = nullptr;
    bool m_bLoaded = false;
    char m_sOkayAction[32];
    char m_sCancelAction[32];
    IControl* m_pOkControl = nullptr;
    IControl* m_pCancelControl = nullptr;
    IOverlay* m_pOkOverlay = nullptr;
    IOverlay* m_pCancelOverlay = nullptr;
    uint32_t m_nMemoryAtStart = 0;

private:
    int32_t m_nIncludes = 0; // files included while loading
    // Loading, one family of sections at a time.
    void ReadElements(UNumberedProfile& profile, const PPath& images, const PPath& layouts, int depth);
    void ReadIncludes(UNumberedProfile& profile, const PPath& images, const PPath& layouts, int depth);
    void ReadImages(UNumberedProfile& profile, const PPath& images);
    void ReadRectangles(UNumberedProfile& profile);
    void ReadBevels(UNumberedProfile& profile);
    void ReadTexts(UNumberedProfile& profile, const PPath& images);
    void ReadMenus(UNumberedProfile& profile, const PPath& images);
    void ReadControls(UNumberedProfile& profile, const PPath& images);
    void ReadDials(UNumberedProfile& profile, const PPath& images);
    void ReadCursors(UNumberedProfile& profile, const PPath& images);
    void ReadToolTips(UNumberedProfile& profile);
    void ReadStrings(UNumberedProfile& profile);
    void ReadDialogBackground(UNumberedProfile& profile);
    void ReadPrompt(UProfile& profile, const char* section, int32_t id);
    // The current folder: the image folder, or its subfolder the section names.
    static void EnterImageFolder(UProfile& profile, const char* section, const PPath& images);
    // Opens the layout, through its preprocessed copy when the layout asks
    // for one; false when the layout cannot be opened.
    bool OpenLayout(UNumberedProfile& profile, const PPath& layouts);
    bool ShowPrompt(Prompt* prompt);
    static Prompt* FindPrompt(Prompt* list, int32_t key);
    static void AppendPrompt(Prompt*& list, int32_t key, const char* text);
};

// A font by layout name: the render engine's, or the default font.
int32_t LoadLayoutFont(const char* name);
