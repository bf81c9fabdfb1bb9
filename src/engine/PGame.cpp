/*
 * Builds the engine-wide singletons, drives them from one loop and takes them apart again.
 * Initialize goes step by step from the pointer table to input and sound, and leaves the
 * subclass's own Create for last. Run then repeats a pass of frame, input poll, Idle and at most
 * one window message, which WndProc turns into calls on g_pGame. State is shared through globals,
 * many of them tested for null before use because they may not exist yet. Terminate must come
 * after the loop, since it deletes what the frames use.
 */
#include "engine/PGame.h"

#include <string>

#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PJoystick.h"
#include "engine/PKeyboard.h"
#include "engine/PLog.h"
#include "engine/PMain.h"
#include "engine/PMouse.h"
#include "engine/PNetwork.h"
#include "engine/PPath.h"
#include "engine/PSoundMgr.h"
#include "engine/PUserTree.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "port/CrtRandom.h"
#include "port/PortTime.h"
#include "port/Window.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "scene/RMaterialLibrary.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialogState.h"

PGame* g_pGame = nullptr;
PPath g_pathMusic { PPath::EmptyTag {} };
PPath g_pathMovies { PPath::EmptyTag {} };
bool g_bWindowClosed = false;

PGame::PGame()
{
    LogMemoryStatus("PGame::PGame()");

    // The compositor is the bottom of the handler stack, the application the
    // handler right above it.
    g_pCmpsitr = new ICmpsitr;
    g_pTopHandler = g_pCmpsitr;
    Push(false);

    // A registry that already exists is kept with its contents; the store and the joystick are
    // made anew here.
    if (g_pObjectRegistry == nullptr)
        g_pObjectRegistry = new UObjectRegistry;
    g_pObjectStore = new UObjectStore;
    g_pJoystick = new PJoystick;

    // Both stay null until Initialize creates them.
    g_pClock = nullptr;
    g_pDialogState = nullptr;
}

// Frees none of the singletons; Terminate does that.
PGame::~PGame()
{
    // Lines logged after this reopen the log and append to it.
    g_fileLog.Close();
    LogMemoryStatus("PGame::~PGame()");
}

bool PGame::DoQueryQuit()
{
    return true;
}

// ---- start-up and tear-down

bool PGame::Initialize()
{
    // Each failure below returns at once and leaves the objects made so far in their globals.
    // Terminate can clear such a partial start, because a null pointer is either skipped or
    // deleted without effect.
    CreatePtrMgr();
    g_pClock = new PClock;
    g_pDialogState = new IDialogState;
    port::CrtSeedRandom(PClock::GetStartSeed());

    // The base InitDisplay answers false, so start-up gets past this point only in a subclass that
    // overrides it.
    if (!InitDisplay()) {
        LogPrintf("PGame::Initialize() - Display initialization failed\n");
        return false;
    }
    g_pDirectInput = port::InputCreateSystem();
    if (g_pDirectInput == nullptr) {
        LogPrintf("PGame::Initialize() - DirectInput initialization failed\n");
        return false;
    }
    g_pKeyboard = new PKeyboard;
    if (!g_pKeyboard->Initialize()) {
        LogPrintf("PGame::Initialize() - Keyboard initialization failed\n");
        return false;
    }
    g_pMouse = new PMouse;
    if (!g_pMouse->Initialize()) {
        LogPrintf("PGame::Initialize() - Mouse initialization failed\n");
        return false;
    }
    // The channel counts come from the configuration.
    g_pSoundMgr = new PSoundMgr(0, 0);
    if (g_pSoundMgr->IsReady()) {
        g_pSoundMgr->StartPrimary();
    } else {
        LogPrintf("Sound manager initialization failed\n");
        // Deleted and set to null here, so that neither DoFrame nor Terminate touches it again.
        delete g_pSoundMgr;
        g_pSoundMgr = nullptr;
        return false;
    }
    // Runs last so that the subclass finds display, input and sound ready.
    if (!Create(nullptr)) {
        LogPrintf("PGame::Initialize() - Subclass initialization failed\n");
        return false;
    }
    return true;
}

void PGame::Terminate()
{
    // The handlers end first, while the singletons they may use still exist.
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoTerminate();
    // The scenes are gone: nothing holds the shared default material now.
    RMaterialLibrary::ReleaseDefaultMaterial();

    delete g_pCmpsitr;
    g_pCmpsitr = nullptr;
    delete g_pClock;
    g_pClock = nullptr;
    if (g_pDialogState != nullptr) {
        g_pDialogState->Clear();
        delete g_pDialogState;
        g_pDialogState = nullptr;
    }
    delete g_pEngine;
    g_pEngine = nullptr;
    // The window goes with the display, also when the engine did not own it.
    port::DestroyMainWindow();
    delete g_pObjectStore;
    g_pObjectStore = nullptr;
    delete g_pNetwork;
    g_pNetwork = nullptr;
    delete g_pKeyboard;
    g_pKeyboard = nullptr;
    delete g_pMouse;
    g_pMouse = nullptr;
    // Released after the keyboard and the mouse, the reverse of the order in Initialize.
    if (g_pDirectInput != nullptr) {
        port::InputReleaseSystem(g_pDirectInput);
        g_pDirectInput = nullptr;
    }
    delete g_pSoundMgr;
    g_pSoundMgr = nullptr;
    delete g_pJoystick;
    g_pJoystick = nullptr;
    delete g_pConfig;
    g_pConfig = nullptr;

    // Comes after the window, input and sound have been given up, so the next program does not
    // start while this one holds them.
    LaunchPending();
}

bool PGame::InitDisplay()
{
    return false;
}

// May be called repeatedly: an existing table is kept, and Terminate does not delete it.
void PGame::CreatePtrMgr()
{
    // One table for the whole process: images and models made before it
    // hold references into it.
    if (g_pPtrMgr == nullptr)
        g_pPtrMgr = new TPtrMgr(512);
}

void PGame::OnClose() { }

bool PGame::InitNetwork()
{
    return true;
}

void PGame::Idle() { }

// ---- message dialog

bool PGame::ShowMessage(const char* dialogFile, const char* text)
{
    // Closes an earlier dialog first, so its pointer is not overwritten and lost.
    HideMessage();
    bool opened = false;
    m_pMessageDlg = IHandler::OpenMessageDialog(dialogFile, text, &opened);
    return opened;
}

void PGame::HideMessage()
{
    // With no dialog open this does nothing, which lets ShowMessage call it every time.
    if (m_pMessageDlg == nullptr)
        return;
    m_pMessageDlg->Close();
    delete m_pMessageDlg;
    m_pMessageDlg = nullptr;
}

// ---- main loop

int PGame::Run()
{
    m_bRunning = true;
    // While the program is inactive, frames and polling stop but Idle and the messages go on;
    // otherwise the Activate message could not arrive.
    while (m_bRunning) {
        if (m_bActive) {
            DoFrame();
            // Tested again because the frame itself may have led to Deactivate, which has already
            // done its own last poll.
            if (m_bActive)
                PollInput();
        }
        Idle();
        port::WindowMessage message;
        // One message at most is taken per pass, so five waiting messages are spread over five
        // passes. Quit returns from here directly and does not reach WndProc.
        if (port::PeekWindowMessage(message)) {
            if (message.kind == port::WindowMessageKind::Quit)
                return message.exitCode;
            WndProc(message);
        }
    }
    return 0;
}

void PGame::DoFrame()
{
    // Posted messages go first; the top handler is read only afterwards, so a handler they put on
    // top gets this frame's update.
    IHandler::DispatchMessages();
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoUpdate();
    if (g_pSoundMgr != nullptr)
        g_pSoundMgr->Update();
}

void PGame::PollInput()
{
    if (g_pKeyboard != nullptr) {
        g_pKeyboard->Poll();
        g_bShift = g_pKeyboard->m_bShift;
        g_bControl = g_pKeyboard->m_bControl;
        g_bCapsLock = g_pKeyboard->m_bCapsLock;
        g_bNumLock = g_pKeyboard->m_bNumLock;
        g_bScrollLock = g_pKeyboard->m_bScrollLock;
    }
    if (g_pMouse != nullptr)
        g_pMouse->Poll();
}

void PGame::FlushKeyboard()
{
    if (g_pKeyboard != nullptr)
        g_pKeyboard->Flush();
}

void PGame::Activate()
{
    // Surfaces are restored before the handlers hear of the activation, so they can draw again.
    // The old dirty areas are then dropped, since the whole screen is marked for redrawing anyway.
    m_bActive = true;
    if (g_pEngine != nullptr)
        g_pEngine->RestoreSurfaces();
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoActivate();
    if (g_pCmpsitr != nullptr) {
        g_pCmpsitr->ClearDirty();
        g_pCmpsitr->InvalidateAll();
    }
    FlushKeyboard();
}

void PGame::Deactivate()
{
    // Cleared first so that Run starts no further frame; the poll then brings the key states up to
    // date once more before WndProc gives up the devices.
    m_bActive = false;
    PollInput();
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoDeactivate();
}

bool PGame::RequestQuit()
{
    // After one agreed request the flag is already false, so a second request is answered with
    // false.
    if (!m_bRunning)
        return false;
    // Without a handler nobody can object, which counts as agreement. Clearing the flag does not
    // break off the current pass; Run notices it at the next loop test.
    const bool agreed = g_pTopHandler != nullptr ? g_pTopHandler->DoQueryQuit() : true;
    if (agreed)
        m_bRunning = false;
    return agreed;
}

void PGame::HandleClose()
{
    OnClose();
    m_bRunning = false;
}

// ---- the window procedure's share

void WndProc(const port::WindowMessage& message)
{
    switch (message.kind) {
    case port::WindowMessageKind::Activate:
        // The devices are acquired before Activate, which ends by flushing the keyboard.
        AcquireInputDevice(g_pMouse, true);
        AcquireInputDevice(g_pKeyboard, true);
        if (g_pGame != nullptr)
            g_pGame->Activate();
        break;
    case port::WindowMessageKind::Deactivate:
        // The reverse order of activation: Deactivate polls once more and needs the devices still
        // acquired.
        if (g_pGame != nullptr)
            g_pGame->Deactivate();
        AcquireInputDevice(g_pMouse, false);
        AcquireInputDevice(g_pKeyboard, false);
        break;
    case port::WindowMessageKind::Close:
        // A close that arrives before both engine and game exist is ignored, and g_bWindowClosed
        // stays false.
        if (g_pEngine != nullptr && g_pGame != nullptr) {
            g_pGame->HandleClose();
            g_bWindowClosed = true;
        }
        break;
    case port::WindowMessageKind::Move:
        // The platform layer keeps the client position current itself.
        break;
    // Run returns on Quit by itself, so nothing is left to do here.
    case port::WindowMessageKind::Quit:
        break;
    }
}

void PGame::SaveScreenCapture(int32_t width, int32_t height, const char* userFolder,
    const std::function<void(const PPath& folder, char* name, size_t size)>& pickName)
{
    if (g_pEngine == nullptr)
        return;
    BImage* image = g_pEngine->CreateImage(width, height, IMAGE_USE_TEXTURE_MAP, PIXFMT_R5G6B5, 0x80, 0, 1);
    if (image == nullptr)
        return;
    LogPrintf("Saving screen: %d %d %d\n", image->m_nWidth, image->m_nHeight, 16);
    g_pEngine->GetFrameBuffer(image, nullptr, nullptr);
    std::string folderPath;
    // If the folder cannot be prepared or set, nothing is saved, but the image is still deleted
    // below.
    if (PUserTree::PreparePath(PUserTree::USER_DATA, userFolder, folderPath)) {
        PPath folder;
        if (folder.Set(folderPath.c_str(), nullptr)) {
            char name[32];
            // The name must fit in 32 bytes with its terminator, so pickName may write 31
            // characters at most.
            pickName(folder, name, sizeof(name));
            // SaveBMP gets only a name, so the current folder is switched to the target for the
            // call and put back afterwards; other code relies on g_pathCurrent.
            const PPath saved = g_pathCurrent;
            g_pathCurrent = folder;
            image->SaveBMP(name);
            g_pathCurrent = saved;
        }
    }
    delete image;
}
