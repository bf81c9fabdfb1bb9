/*
 * Writes small layouts, images and saved-state files into a scratch home folder, opens dialogs on
 * them and checks the overlays, controls, prompts, cursors and posted actions that result. The
 * Dialogs fixture points the engine's global paths, state store and reader callbacks at its own
 * data and puts them back afterwards. Panel and the two callbacks append to one shared log, whose
 * order the tests compare. A typical test writes its layouts first, then calls Create, looks at
 * the elements and calls Close while the Panel object still exists.
 */
#include <gtest/gtest.h>

#include "engine/UTokenTable.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/PPath.h"
#include "engine/UNumberedProfile.h"
#include "engine/UStringList.h"
#include "support/RenderTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/UiScene.h"
#include "ui/IBevel.h"
#include "ui/IButton.h"
#include "ui/IDialStrip.h"
#include "ui/IDialog.h"
#include "ui/IDialogState.h"
#include "ui/IImgOvly.h"
#include "ui/IRect.h"

namespace {

using kvtest::UiScene;

// Shared by Panel and the two free callbacks, which have no object of their own to write to. It
// outlives each test, so the fixture's constructor empties it.
std::vector<std::string> g_aHooks;

// Makes an opaque picture whose colour bytes hold the column number, so column 16 is the grey
// 16,16,16 in every row. The widths used here stay at 64 or less; a column above 255 would not fit
// in a byte.
std::vector<uint8_t> Picture(int w, int h)
{
    return kvtest::Targa(w, h, 32, true, [](int x, int, int b) { return b == 3 ? 255 : x; });
}

// A dialog that writes down its hooks and the messages it gets.
class Panel : public IDialog
{
public:
    explicit Panel(const char* name)
        : IDialog(name)
    {
    }
    // Logs the numbered section name, the id and the place, and adds no control to the dialog.
    void CreateCustomControl(
        UNumberedProfile&, const char* section, const UPoint& location, bool, int32_t id, int32_t) override
    {
        g_aHooks.push_back(std::string("custom ") + section + " " + std::to_string(id) + " at "
            + std::to_string(location.x) + "," + std::to_string(location.y));
    }
    void DoReadScript(UNumberedProfile&) override { g_aHooks.push_back("script"); }
    void DoMessage(intptr_t, int32_t id, intptr_t param, intptr_t) override
    {
        // For this id param is a pointer to the action's text. The text is copied into the log,
        // because the posted one is freed after delivery.
        if (id == HANDLER_MSG_ACTION)
            g_aHooks.push_back(std::string("action ") + reinterpret_cast<const char*>(param));
    }
};

// The maker registered for Type=SLIDER. It reads the id from the section itself, 0 if there is
// none, and both adds the new control to the dialog and returns it; nothing here deletes it.
IControl* MadeSlider(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    int id = 0;
    profile.GetInt(section, "ID", &id, 0);
    g_aHooks.push_back(std::string("slider ") + section + " " + std::to_string(id));
    IControl* control = new IControl(id);
    dialog->AddControl(control);
    return control;
}

// Logs the section and builds nothing, so [MENU] leaves a trace in the log but no overlay.
void ReadMenu(IDialog*, UNumberedProfile&, const char* section)
{
    g_aHooks.push_back(std::string("menu ") + section);
}

using kvtest::RectText;

// Sections of one name are numbered in reading order: the fourth [CONTROL] is reported as CONTROL4
// and the slider after it as CONTROL5. A control inserted ahead of them changes the expected log,
// and a new overlay section changes the expected list of ids. Some sections are incomplete or name
// things that do not exist, to show that reading goes on past them.
const char* const c_sLayout = R"([DIALOG]
SavedState=Panel
Color=10,20,30

[WINDOW]
Bounds=0,0,800,600
Modal=TRUE

[INCLUDE]
File=Common.dsf

[IMAGE]
Image=Panel
Location=5,5
ImageUV=0,0,64,32
ID=11
Prompt=The panel
KeyCmd=CANCEL

[IMAGE]
Image=RENDER
Bounds=0,0,100,300

[IMAGE]
Image=Missing

[RECTANGLE]
Origin=10,20
Width=5
Height=3
Color=255,0,0

[RECTANGLE]
Bounds=0,0,50,50
Gradient=up
GradientColor=0,0,255
ID=12

[RECTANGLE]
Bounds=60,60,70,70
Hidden=TRUE
ID=13

[BEVEL]
Bounds=10,10,50,30
ColorTopTop=1,2,3
ID=14

[TEXT]
Location=200,50
Justify=right
Text=Hello
ID=15
Prompt=Greeting

[TEXT]
Rotate=90cw

[TEXT]
Location=1,1
Text=Never made

[MENU]
ID=1

[CONTROL]
Type=BUTTON
Image=Buttons
Location=300,300
UVUp=0,0,16,16
UVDown=16,0,32,16
ID=21
Action=Quit the game at once, without asking anybody
KeyCmd=OKAY

[CONTROL]
Type=Check
Image=Buttons
Bounds=320,300,336,316
ID=22
Prompt1=First
Prompt2=Second

[CONTROL]
Type=TEXTBOX
ID=23
Prompt=Only a prompt

[CONTROL]
Type=CUSTOM
ID=24
Location=7,8

[CONTROL]
Type=SLIDER
ID=25

[CONTROL]
Type=NOSUCHTHING
ID=26

[DIAL]
Image=Buttons
Type=Strip
Bounds=400,400,420,440
UV=0,0,16,32
Orientation=Vertical
Value=0.5

[DIAL]
Image=Buttons
Center=500,500
Width=16
Height=16
HitRadius=10
ID=31

[CURSORS]
Image=Cursors
CursorCnt=2
UV1=0,0,16,16
HotPt2=3,4
UV2=16,0,32,16
Default=1

[TOOLTIPS]
Font=NoSuchFont
Time=2000

[STRINGS]
String1=One
String2=Two
)";

// Gives each test an empty log, a scratch home with folders for layouts and pictures, and a state
// store of its own. The pictures are named as the layouts name them, without the extension. Since
// the globals point into this object, a dialog must be closed before the fixture goes.
class Dialogs : public testing::Test
{
protected:
    Dialogs()
    {
        g_aHooks.clear();
        m_savedHome = g_pathHome;
        g_pathHome = m_home.Path();
        m_savedCurrent = g_pathCurrent;
        // The global points at a member, so the destructor has to clear it before m_state is
        // destroyed.
        g_pDialogState = &m_state;
        std::filesystem::create_directories(m_home.File("DSF/800"));
        std::filesystem::create_directories(m_home.File("Art"));
        m_home.Write("Art/Panel.tga", Picture(64, 32));
        m_home.Write("Art/Buttons.tga", Picture(64, 32));
        m_home.Write("Art/Cursors.tga", Picture(32, 16));
        m_home.Write("Art/Arrow.tga", Picture(8, 8));
        // The control types and the menu reader belong to the class IDialog, not to one dialog, so
        // they stay in force until the destructor sets them back to null.
        IDialog::RegisterControlType("SLIDER", MadeSlider);
        IDialog::c_pMenuReader = ReadMenu;
    }
    // The body runs before the members are destroyed: the globals let go of m_state and of the
    // scratch folder's path while both still exist.
    ~Dialogs() override
    {
        IDialog::RegisterControlType("SLIDER", nullptr);
        IDialog::c_pMenuReader = nullptr;
        g_pDialogState = nullptr;
        g_pathHome = m_savedHome;
        g_pathCurrent = m_savedCurrent;
    }
    // Puts the layout in the folder that a screen 800 wide looks in first.
    void Layout(const std::string& name, const std::string& text) { m_home.Write("DSF/800/" + name, text); }

    // Declared first and so destroyed last: the state store and the scratch folder go while the
    // scene is still there.
    UiScene m_ui;
    kvtest::ScratchFolder m_home;
    IDialogState m_state;
    PPath m_savedHome { PPath::EmptyTag {} };
    PPath m_savedCurrent { PPath::EmptyTag {} };
};

} // namespace

TEST_F(Dialogs, ALayoutWithEverySectionBuildsItsElements)
{
    Layout("Panel.dsf", c_sLayout);
    // The included file has a [DIALOG] section of its own besides the text, so an include can
    // bring in more than overlays.
    Layout("Common.dsf", "[TEXT]\nLocation=3,4\nText=Included\nID=16\n[DIALOG]\nColor=1,1,1\n");
    // SavedState=Panel in the layout names this file; its one entry sets control 22 to state 1.
    m_home.Write("Panel.css", "22 = 1\n");
    PPath art = m_home.Path();
    art.ToSubFolder("Art");
    // There has to be a plain cursor before the dialog brings its own set, so that Close has one
    // to go back to.
    ICmpsitr::CreateCursor(g_pEngine->LoadImage(&art, "Arrow", INTERFACE_MASKED, 0, 0, 0), 1, 1, nullptr);

    Panel panel("Panel.dsf");
    ASSERT_TRUE(panel.Create(nullptr));
    EXPECT_TRUE(panel.IsLoaded());
    EXPECT_EQ(g_pTopHandler, &panel);
    // A whole-screen window: layer 0, so Modal is not read.
    EXPECT_EQ(panel.GetLayer(), 0);
    EXPECT_FALSE(panel.IsModal());
    EXPECT_EQ(g_pCmpsitr->GetLayerHandler(LAYER_FIRST), &panel);
    EXPECT_NE(panel.m_pDlgBackground, nullptr);
    // The menu and the controls are logged as their sections are read; the script hook comes after
    // them. The button, the check, the text box and the unknown type leave no entry.
    EXPECT_EQ(g_aHooks,
        (std::vector<std::string> {
            "menu MENU1", "custom CONTROL4 24 at 7,8", "slider CONTROL5 25", "script" }));

    // The dialog's own overlays in reading order: the included text first.
    std::vector<int32_t> ids;
    for (IOverlay* o = panel.m_pOverlays; o != nullptr; o = o->m_pNextOfOwner)
        ids.push_back(o->GetId());
    // The zeros are the RENDER image, the rectangle given by Origin and the strip dial, which have
    // no ID. The missing image and the two incomplete-looking texts add nothing, and the controls'
    // overlays are not in this list.
    EXPECT_EQ(ids, (std::vector<int32_t> { 16, 11, 0, 0, 12, 13, 14, 15, 0, 31 }));
    IOverlay* image = panel.FindOverlay(11);
    // With a Location and no Bounds the size comes from ImageUV: 5 + 64 = 69 and 5 + 32 = 37.
    EXPECT_EQ(RectText(image->Bounds()), "5,5,69,37");
    IOverlay* render = panel.FindOverlay(11)->m_pNextOfOwner;
    ASSERT_NE(dynamic_cast<IImgOvly*>(render), nullptr);
    // The image does not take the size of its bounds, 100 by 300. Each side is a power of two: 100
    // goes up to 128, but 300 comes down to 256.
    EXPECT_EQ(dynamic_cast<IImgOvly*>(render)->GetImage()->m_nWidth, 128);
    EXPECT_EQ(dynamic_cast<IImgOvly*>(render)->GetImage()->m_nHeight, 256);
    // Origin with Width and Height gives an inclusive right and bottom edge: 10 + 5 - 1 = 14 and
    // 20 + 3 - 1 = 22. The image above has no such minus one.
    EXPECT_EQ(RectText(render->m_pNextOfOwner->Bounds()), "10,20,14,22");
    EXPECT_EQ(dynamic_cast<IRect*>(panel.FindOverlay(12))->m_nGradient, GRADIENT_UP);
    IOverlay* hidden = panel.FindOverlay(13);
    // Hidden=TRUE does not mean an invisible overlay: the element is no IRect, yet it counts as
    // visible and takes clicks, so it serves as a hot area with nothing of a rectangle to draw.
    EXPECT_EQ(dynamic_cast<IRect*>(hidden), nullptr);
    EXPECT_TRUE(hidden->IsVisible() && hidden->IsClickable());
    EXPECT_NE(dynamic_cast<IBevel*>(panel.FindOverlay(14)), nullptr);
    // Right-justified text ends at its Location: the five letters take 40 pixels, so the left edge
    // is 200 - 40 = 160.
    EXPECT_EQ(RectText(panel.FindOverlay(15)->Bounds()), "160,50,200,60");
    IDialStrip* strip = nullptr;
    // The strip dial has no ID, so it is found by its type.
    for (IOverlay* o = panel.m_pOverlays; o != nullptr; o = o->m_pNextOfOwner)
        if (dynamic_cast<IDialStrip*>(o) != nullptr)
            strip = dynamic_cast<IDialStrip*>(o);
    ASSERT_NE(strip, nullptr);
    // Value=0.5 of the 32 rows in UV starts the source at row 16. From there it spans the size of
    // the bounds, 20 by 40, which gives 56 as the bottom.
    EXPECT_EQ(RectText(strip->m_rSource1), "0,16,20,56");
    IOverlay* needle = panel.FindOverlay(31);
    // The hit area is a circle round 500,500, not the 16 by 16 box. At 7,7 from the centre the
    // squared distance is 98, within 10 x 10 = 100; at 8,7 it is 113 and misses.
    EXPECT_TRUE(needle->HitTest(UPoint { 507, 507 }));
    EXPECT_FALSE(needle->HitTest(UPoint { 508, 507 }));

    // Controls: the check took its state from the saved state; the action
    // text keeps 31 characters.
    IButton* button = dynamic_cast<IButton*>(panel.FindControl(21));
    IButton* check = dynamic_cast<IButton*>(panel.FindControl(22));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(RectText(check->GetMainOverlay()->Bounds()), "320,300,336,316");
    // The button has only a Location and takes its size from UVUp, 16 by 16.
    EXPECT_EQ(RectText(button->GetMainOverlay()->Bounds()), "300,300,316,316");
    EXPECT_EQ(check->GetState(), 1);
    // The 31 characters include the space after "without"; a 32nd would be the "a" of "asking".
    EXPECT_EQ(std::string(button->GetAction()), "Quit the game at once, without ");
    EXPECT_EQ(panel.FindControl(26), nullptr);

    // Prompts, strings, tooltips and cursors.
    EXPECT_STREQ(panel.GetOverlayPrompt(11), "The panel");
    EXPECT_STREQ(panel.GetOverlayPrompt(15), "Greeting");
    // A numbered prompt is looked up with the control's id in the upper 16 bits and the prompt's
    // number in the lower: 22 * 65536 + 2 is Prompt2 of control 22. A plain Prompt, as on control
    // 23, is found by the bare id.
    EXPECT_STREQ(panel.GetControlPrompt(22 * 65536 + 2), "Second");
    EXPECT_STREQ(panel.GetControlPrompt(23), "Only a prompt");
    EXPECT_EQ(panel.GetStrings().GetCount(), 2);
    // Strings are indexed from 0, so String2 is number 1.
    EXPECT_STREQ(panel.GetStrings().GetString(1), "Two");
    // The font named in [TOOLTIPS] does not exist, and the window is made all the same.
    EXPECT_NE(panel.pToolTipWnd, nullptr);
    EXPECT_EQ(panel.m_nToolTipDuration, 2000u);
    ASSERT_EQ(ICmpsitr::GetCursorSet(), panel.m_pCursorSet);
    URect uv;
    ICmpsitr::GetCursorOverlay()->GetUVPixels(uv);
    // Default counts from 0, so Default=1 shows the cursor of UV2. That its HotPt2 stands before
    // UV2 in the layout does not matter.
    EXPECT_EQ(RectText(uv), "16,0,32,16");
    // Reading the layout, its include and its pictures must leave the current path as it was.
    EXPECT_STREQ(g_pathCurrent.GetText(), m_savedCurrent.GetText());

    // Closing takes everything down and gives back the arrow.
    panel.Close();
    // Close empties the dialog but does not delete it, so its members can still be read here.
    EXPECT_EQ(panel.m_pOverlays, nullptr);
    EXPECT_EQ(panel.FindControl(21), nullptr);
    EXPECT_EQ(ICmpsitr::GetCursorSet(), nullptr);
    EXPECT_EQ(g_pCmpsitr->GetLayerHandler(LAYER_FIRST), nullptr);
}

// A wash laid over a control can leave the clicks to it; a rectangle takes
// them otherwise, as before.
TEST_F(Dialogs, ARectangleTakesClicksUnlessItsLayoutSaysNot)
{
    // Rectangle 5 says Clickable=FALSE and rectangle 6 says nothing, so the second one shows the
    // default.
    Layout("Wash.dsf",
        "[WINDOW]\nBounds=0,0,300,200\n[RECTANGLE]\nBounds=0,0,300,200\nColor=233,223,197,28\n"
        "Clickable=FALSE\nID=5\n[RECTANGLE]\nBounds=0,0,20,20\nID=6\n");
    Panel panel("Wash.dsf");
    ASSERT_TRUE(panel.Create(nullptr));
    ASSERT_NE(panel.FindOverlay(5), nullptr);
    ASSERT_NE(panel.FindOverlay(6), nullptr);
    EXPECT_FALSE(panel.FindOverlay(5)->IsClickable());
    EXPECT_TRUE(panel.FindOverlay(6)->IsClickable());
    panel.Close();
}

// A key press is only remembered in m_anPressedKeys; the release looks for it there and then
// actuates the element whose KeyCmd matches. Actions go through the message queue, so they reach
// DoMessage on DispatchMessages and not at once.
TEST_F(Dialogs, EnterAndEscActOnReleaseAndActionsArePosted)
{
    Layout("Keys.dsf",
        "[WINDOW]\nBounds=100,100,300,200\nModal=TRUE\n[CONTROL]\nType=BUTTON\nImage=Buttons\n"
        "Location=0,0\nUVUp=0,0,16,16\nID=21\nAction=Quit\nKeyCmd=OKAY\n"
        "[RECTANGLE]\nBounds=50,0,60,10\nID=40\nKeyCmd=cancel\n");
    Panel panel("Keys.dsf");
    ASSERT_TRUE(panel.Create(nullptr));
    // This window does not fill the screen, so it gets a layer above 0 and its Modal line counts,
    // unlike in the whole-screen layout.
    EXPECT_NE(panel.GetLayer(), 0);
    EXPECT_TRUE(panel.IsModal());

    // Enter goes down and up while the dialog is on top: the bound button
    // is actuated and its action posted, then delivered and freed.
    panel.DoKeyDown(KEY_ENTER, false, false);
    panel.DoKeyUp(KEY_ENTER, false, false);
    // The action is still waiting in the queue here; the log gets it with the dispatch below.
    EXPECT_EQ(IHandler::GetMessageCount(), 1);
    IHandler::DispatchMessages();
    EXPECT_EQ(g_aHooks, (std::vector<std::string> { "script", "action Quit" }));

    // A release without its press is ignored.
    g_aHooks.clear();
    panel.DoKeyUp(KEY_ENTER, false, false);
    EXPECT_EQ(IHandler::GetMessageCount(), 0);
    // Disabled, the button is passed over.
    panel.FindControl(21)->Enable(false);
    panel.DoKeyDown(KEY_ENTER, false, false);
    panel.DoKeyUp(KEY_ENTER, false, false);
    EXPECT_EQ(IHandler::GetMessageCount(), 0);

    // Five keys down together: the fifth takes the first one's slot.
    for (uint32_t key : { KEY_ESC, 2u, 3u, 4u, 5u })
        panel.DoKeyDown(key, false, false);
    // There are four slots, so the fifth key has overwritten Esc in slot 0. The release of Esc
    // finds no press of its own and must leave the 5 alone.
    panel.DoKeyUp(KEY_ESC, false, false);
    EXPECT_EQ(panel.m_anPressedKeys[0], 5);

    // A control actuated below the top still has its action posted.
    panel.FindControl(21)->Enable(true);
    // The button was disabled above and would be passed over otherwise.
    IWindow cover;
    cover.Push(false);
    panel.DoControlActuate(21);
    EXPECT_EQ(IHandler::GetMessageCount(), 1);
    // Delivered to a top that is no dialog, the text is freed all the same.
    IHandler::DispatchMessages();
    // The cover lives on the stack, so it is taken out of the handlers before the test ends.
    cover.Unlink();
    panel.Close();
}

TEST_F(Dialogs, TheStateStoreReadsWholeLinesUpToTheFirstBlankOne)
{
    const std::string longValue = std::string(90, '7');
    // Six lines come before the blank one, which ends the reading, so the entry for 10 is never
    // seen. Key 5 stands there twice on purpose.
    m_home.Write("Saved.css",
        "5 = 2\r\n5 = 7\r\n6=1\r\n7 = 3 4\r\n8 = " + longValue + "\r\n9 = -12x\r\n\r\n10 = 1\r\n");
    PPath folder = m_home.Path();
    EXPECT_EQ(m_state.Load("Saved", &folder, true), 6);
    EXPECT_TRUE(m_state.m_bLoaded);
    // The occurrence counts from 0, so 5 has a value for 0 and 1 and none for 2. Without blanks
    // round the sign the whole of "6=1" is the key, with the value 0, and "6" is not found. A
    // number ends at the first character that cannot belong to it: "3 4" gives 3 and "-12x" gives
    // -12.
    const struct
    {
        const char* key;
        int occurrence;
        int value;
    } cases[] = { { "5", 0, 2 }, { "5", 1, 7 }, { "5", 2, DIALOG_STATE_NONE }, { "6", 0, DIALOG_STATE_NONE },
        { "6=1", 0, 0 }, { "7", 0, 3 }, { "9", 0, -12 }, { "10", 0, DIALOG_STATE_NONE } };
    for (const auto& c : cases)
        EXPECT_EQ(m_state.GetInt(c.key, c.occurrence), c.value) << c.key << " " << c.occurrence;
    // The long line is one entry: its value is not cut into a second line.
    EXPECT_STREQ(m_state.m_pValues->GetString(m_state.FindKey("8", 0)), longValue.c_str());
    EXPECT_EQ(m_state.GetIntById(5, 1), 7);

    // Keeping the entries adds the file's again; a missing file is made.
    EXPECT_EQ(m_state.Load("Saved", nullptr, false), 12);
    EXPECT_EQ(m_state.Load("Absent", nullptr, true), 0);
    EXPECT_EQ(m_home.Read("Absent.css"), "");
    EXPECT_TRUE(m_state.m_bLoaded);
    EXPECT_EQ(m_state.Load(nullptr, nullptr, true), 0);
}

TEST_F(Dialogs, APreprocessedCopyIsReusedOnlyWhileItsSourceIsUnchanged)
{
    // WORD is replaced by the preprocessor, so the text shown tells which version of the source
    // the dialog was built from.
    auto source = [](const char* text) {
        return std::string("[PREPROCESS]\nFlag=TRUE\n#define WORD ") + text
            + "\n[TEXT]\nLocation=0,0\nText=WORD\nID=1\n";
    };
    // Opens a new dialog each time, so the layout is read from disk again. The text is copied
    // before Close, which takes the overlay down.
    auto shown = [&] {
        Panel panel("Pre.dsf");
        EXPECT_TRUE(panel.Create(nullptr));
        const std::string text = dynamic_cast<ITxtOvly*>(panel.FindOverlay(1))->GetText();
        panel.Close();
        return text;
    };
    Layout("Pre.dsf", source("alpha"));
    EXPECT_EQ(shown(), "alpha");
    // A changed source is preprocessed again, even one of the same size.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // "alpha" and "gamma" have the same length, so the file's size does not give the change away.
    // The pause before this write lets the two file times differ.
    Layout("Pre.dsf", source("gamma"));
    EXPECT_EQ(shown(), "gamma");

    // While the source stays as recorded the copy is read as it is.
    PPath layouts = m_home.Path();
    layouts.ToSubFolder("DSF");
    layouts.ToSubFolder("800");
    PPath cache(PPath::EmptyTag {});
    ASSERT_TRUE(UFileProfile::GetCacheFolder(layouts, &cache, false));
    // The copy has the layout's name with a ~ in front. Only the copy says "copy", so that text on
    // the screen proves where it was read from. The stream is a temporary and is closed at the end
    // of this statement, before the dialog reads the file.
    std::ofstream(std::string(cache.GetText()) + "~Pre.dsf") << "[TEXT]\nLocation=0,0\nText=copy\nID=1\n";
    EXPECT_EQ(shown(), "copy");
}

// The copy holds the dictionary's texts: a copy made without the
// dictionary, or with another language's, is made again.
TEST_F(Dialogs, APreprocessedCopyFollowsTheDictionaryItWasMadeWith)
{
    Layout("Words.dsf", "[PREPROCESS]\nFlag=TRUE\n[TEXT]\nLocation=0,0\nText=#{TITLE}#\nID=1\n");
    auto shown = [&] {
        Panel panel("Words.dsf");
        EXPECT_TRUE(panel.Create(nullptr));
        const std::string text = dynamic_cast<ITxtOvly*>(panel.FindOverlay(1))->GetText();
        panel.Close();
        return text;
    };
    // The dictionary pointer is set to these local tables below, so it has to be put back before
    // they go.
    UTokenTable english(16), german(16);
    english.Add("TITLE", "Paused");
    german.Add("TITLE", "Angehalten");
    UTokenTable* const saved = IDialog::c_pDictionary;
    IDialog::c_pDictionary = nullptr;
    // Leaves a copy on disk that was made with no dictionary, which the English run must not
    // reuse.
    const std::string bare = shown();
    IDialog::c_pDictionary = &english;
    EXPECT_EQ(shown(), "Paused") << "not the copy made without the dictionary (" << bare << ")";
    IDialog::c_pDictionary = &german;
    EXPECT_EQ(shown(), "Angehalten");
    // Going back to English needs a new copy once more, as the last one holds the German text.
    IDialog::c_pDictionary = &english;
    EXPECT_EQ(shown(), "Paused");
    IDialog::c_pDictionary = saved;
}

// A screen's layouts are in DSF/800 or DSF/1024 for the sizes they are made
// for and in DSF itself for any other width; a layout missing there comes
// from the folder that has it, the widest no wider than the screen first,
// and the log says so.
TEST_F(Dialogs, ALayoutMissingForTheScreenWidthComesFromAFolderThatHasIt)
{
    // One screen width, the folders that hold the layout, the folder it must come from and whether
    // the log must mention the replacement.
    struct Case
    {
        int32_t width;
        std::vector<std::string> folders; // "" is DSF itself
        const char* used;
        bool logged;
    };
    // For 640 the proper folder is DSF, so finding it there is not logged. With only 800 and 1024
    // present neither is narrow enough, and 800, the nearer one, is taken. For 1024 with 800 and
    // DSF present, 800 goes before DSF.
    const Case cases[] = {
        { 800, { "800", "1024", "" }, "800", false },
        { 1024, { "800", "1024", "" }, "1024", false },
        { 640, { "800", "1024", "" }, "", false },
        { 1280, { "800", "1024" }, "1024", true },
        { 1920, { "800" }, "800", true },
        { 800, { "1024" }, "1024", true },
        { 1024, { "800", "" }, "800", true },
        { 800, { "" }, "", true },
        { 640, { "1024", "800" }, "800", true },
    };
    const int32_t savedWidth = g_pEngine->m_nWidth;
    std::filesystem::create_directories(m_home.File("DSF/1024"));
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each case keeps the files of earlier cases from being found.
        const std::string name = "Probe" + std::to_string(++n) + ".dsf";
        for (const std::string& folder : c.folders)
            m_home.Write("DSF/" + (folder.empty() ? "" : folder + "/") + name,
                "[TEXT]\nLocation=0,0\nText=from " + (folder.empty() ? "DSF" : folder) + "\nID=1\n");
        g_pEngine->m_nWidth = c.width;
        kvtest::LogCapture log;
        Panel panel(name.c_str());
        ASSERT_TRUE(panel.Create(nullptr)) << name;
        auto* text = dynamic_cast<ITxtOvly*>(panel.FindOverlay(1));
        ASSERT_NE(text, nullptr) << name;
        EXPECT_EQ(std::string(text->GetText()), std::string("from ") + (*c.used ? c.used : "DSF"))
            << c.width << " " << name;
        panel.Close();
        // Compares the presence of the line with the expected flag, so a message logged without
        // need fails as well.
        EXPECT_EQ(
            log.Text().find("IDialog: no " + name + " for a screen " + std::to_string(c.width) + " wide")
                != std::string::npos,
            c.logged)
            << c.width << " " << name << "\n"
            << log.Text();
    }
    g_pEngine->m_nWidth = savedWidth;
}

TEST_F(Dialogs, AMessageDialogShowsItsTextInElement66)
{
    Layout("MError.dsf", "[TEXT]\nLocation=10,10\nID=66\nText=x\n");
    bool opened = false;
    // The text replaces the "x" of the layout's element 66. The caller owns the handler it gets
    // back: it closes it and then deletes it.
    IHandler* dialog
        = IHandler::OpenMessageDialog("MError.dsf", "Error Creating DirectPlay Engine.", &opened);
    EXPECT_TRUE(opened);
    EXPECT_EQ(g_pTopHandler, dialog);
    EXPECT_STREQ(
        dynamic_cast<ITxtOvly*>(g_pCmpsitr->FindOverlay(66))->GetText(), "Error Creating DirectPlay Engine.");
    dialog->Close();
    delete dialog;
    // A missing layout opens nothing and leaves the stack as it was.
    dialog = IHandler::OpenMessageDialog("Nothing.dsf", "text", &opened);
    // The flag was still true from the first call, so this shows that a failure writes it too.
    EXPECT_FALSE(opened);
    EXPECT_EQ(g_pTopHandler, g_pCmpsitr);
    delete dialog;
}

TEST_F(Dialogs, ACursorSectionReadTwiceKeepsItsImage)
{
    // The included layout's cursors come first and give way to the dialog's
    // own, made from the same image.
    const std::string cursors = "[CURSORS]\nImage=Cursors\nCursorCnt=2\nUV2=16,0,32,16\n";
    Layout("Cur.dsf", cursors);
    Layout("Twice.dsf", "[INCLUDE]\nFile=Cur.dsf\n" + cursors + "Default=1\n");
    PPath art = m_home.Path();
    art.ToSubFolder("Art");
    ICmpsitr::CreateCursor(g_pEngine->LoadImage(&art, "Arrow", INTERFACE_MASKED, 0, 0, 0), 1, 1, nullptr);
    Panel panel("Twice.dsf");
    ASSERT_TRUE(panel.Create(nullptr));
    ASSERT_NE(panel.m_pCursorSet, nullptr);
    EXPECT_EQ(panel.m_pCursorSet->image->m_nWidth, 32);
    // Compares pointers, not pixels: the cursor has to use the very image its set holds, although
    // the first set made from that image has been replaced.
    EXPECT_EQ(panel.m_pCursorSet->cursors[1].m_spImage.Get(), panel.m_pCursorSet->image.Get());
    EXPECT_EQ(ICmpsitr::GetCursorOverlay()->GetImage(), panel.m_pCursorSet->image.Get());
    panel.Close();
}

TEST_F(Dialogs, HoverShowsPromptsInTheTooltipOrThePromptText)
{
    const std::string body
        = "[CONTROL]\nType=BUTTON\nImage=Buttons\nBounds=100,100,116,116\nUVUp=0,0,16,16\nID=4\n"
          "Prompt=Fire one\n[RECTANGLE]\nBounds=200,200,220,220\nColor=1,1,1\nID=9\nPrompt=Range\n";
    // The two layouts differ only in the [TOOLTIPS] section, which decides where a prompt goes.
    Layout("Tips.dsf", body + "[TOOLTIPS]\nFont=StdFont\nTextColor=1,2,3\n");
    Layout("Plain.dsf", body);
    ICmpsitr::EnableCursor(true);
    {
        Panel panel("Tips.dsf");
        ASSERT_TRUE(panel.Create(nullptr));
        ASSERT_NE(panel.pToolTipWnd, nullptr);
        ICmpsitr::MoveCursor(UPoint { 105, 105 }, false, false);
        EXPECT_TRUE(panel.pToolTipWnd->m_bVisible);
        EXPECT_STREQ(panel.pToolTipText->GetText(), "Fire one");
        ICmpsitr::MoveCursor(UPoint { 205, 205 }, false, false);
        EXPECT_STREQ(panel.pToolTipText->GetText(), "Range");
        panel.Close();
    }
    {
        // Without tooltips the prompt goes to the dialog's prompt text.
        Panel panel("Plain.dsf");
        ASSERT_TRUE(panel.Create(nullptr));
        ITxtOvly prompt(UPoint { 0, 580 }, "", g_nDefaultFont, 3, nullptr, 0, 0, 10000);
        panel.m_pPromptText = &prompt;
        ICmpsitr::MoveCursor(UPoint { 106, 106 }, false, false);
        EXPECT_STREQ(prompt.GetText(), "Fire one");
        ICmpsitr::MoveCursor(UPoint { 206, 206 }, false, false);
        EXPECT_STREQ(prompt.GetText(), "Range");
        // The prompt text is a local made after the panel and is destroyed before it, so the
        // dialog must not keep the pointer.
        panel.m_pPromptText = nullptr;
        panel.Close();
    }
    ICmpsitr::EnableCursor(false);
}
