// Configure: sets up the settings both programs read at start-up. The
// installation runs it with --defaults; the sim and the front end start it
// (with their own program path as argument) when a user setting is missing.
//
// Machine values go to <game>/Common/machine.keys (found from this program's
// own path, <game>/Configure/Configure), user values to
// $XDG_CONFIG_HOME/kelvane/user.keys.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/PLayoutModes.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "port/DesktopModes.h"
#include "port/KeyStore.h"
#include "port/MessageBox.h"
#include "port/PortPath.h"

namespace {

const char kCaption[] = "KelvaneII";

// What Configure has to say goes to stderr and to its log
// ($XDG_STATE_HOME/kelvane/Configure/OrvexLog.txt).
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...)
{
    char text[2 * FULL_PATH_LENGTH];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::fprintf(stderr, "Configure: %s", text);
    LogPrintf("%s", text);
}
const char kKey[] = "SOFTWARE\\Vantrell\\KelvaneII";
constexpr int kModeMax = 32;

std::string ModeText(const port::DesktopMode& mode)
{
    return std::to_string(mode.width) + "x" + std::to_string(mode.height) + "x" + std::to_string(mode.depth);
}

struct Settings
{
    port::DesktopMode current { 1024, 768, 32 };
    std::vector<port::DesktopMode> modes;
};

// The modes the game has screens for that this desktop can show, and the
// largest of them as the player's.
Settings DefaultSettings()
{
    port::DesktopMode desktop;
    std::vector<port::DesktopMode> modes;
    const bool display = port::QueryDesktopModes(desktop, modes);
    const PModeTable table = LayoutModeTable(display ? &desktop : nullptr, modes);
    Settings settings;
    settings.current = table.chosen;
    settings.modes = table.modes;
    if (settings.modes.size() > static_cast<size_t>(kModeMax))
        settings.modes.resize(kModeMax);
    return settings;
}

// Loads a hive; a missing file is an empty store. A damaged one keeps every
// value that still reads and is kept beside under a dated name before it is
// written anew; one far too large to be settings is moved aside. False (with
// a message) when the file must not be overwritten.
bool LoadHive(port::KeyStore& store, const std::string& path, std::string& note)
{
    std::vector<int> damaged;
    const port::KeyStoreStatus status = store.LoadSalvaging(path, damaged);
    switch (status) {
    case port::KeyStoreStatus::Ok:
        if (!damaged.empty()) {
            const std::string lines = port::DamagedLinesText(damaged);
            const std::string backup = port::BackUpDamagedFile(path, false);
            if (backup.empty()) {
                Say("%s is damaged at %s, and no copy of it can be made; left unchanged.\n", path.c_str(),
                    lines.c_str());
                return false;
            }
            note += path + " was damaged at " + lines
                + "; the values that still read are kept and the damaged file is kept as " + backup + ".\n";
            Say("%s is damaged at %s; keeping the values that still read, the damaged file is "
                "kept as %s\n",
                path.c_str(), lines.c_str(), backup.c_str());
        }
        return true;
    case port::KeyStoreStatus::Missing:
        return true;
    case port::KeyStoreStatus::TooLarge: {
        const std::string backup = port::BackUpDamagedFile(path, true);
        if (backup.empty()) {
            Say("%s is larger than 1 MB and cannot be moved aside; left unchanged.\n", path.c_str());
            return false;
        }
        note += path + " was larger than 1 MB and is kept as " + backup + ".\n";
        Say("%s is larger than 1 MB, not settings; moved it to %s and writing it anew.\n", path.c_str(),
            backup.c_str());
        store = port::KeyStore();
        return true;
    }
    default:
        Say("%s: %s; left unchanged.\n", path.c_str(), port::KeyStoreStatusText(status));
        return false;
    }
}

// Whether the machine settings the programs need are all there.
bool MachineComplete(const port::KeyStore& machine)
{
    for (const char* name : { "Installation", "Language", "DDrawDevice", "Mode1", "DSoundDevice",
             "DSoundChan2D", "DSoundChan3D" })
        if (!machine.Find(kKey, name))
            return false;
    return true;
}

void PutText(port::KeyStore& store, bool overwrite, const char* name, const char* text)
{
    if (overwrite || !store.Find(kKey, name))
        store.SetText(kKey, name, text);
}

void PutNumber(port::KeyStore& store, bool overwrite, const char* name, int32_t value)
{
    if (overwrite || !store.Find(kKey, name))
        store.SetNumber(kKey, name, static_cast<uint32_t>(value));
}

void FillMachine(port::KeyStore& machine, const Settings& settings, bool overwrite)
{
    machine.CreateKey(kKey);
    PutText(machine, overwrite, "Installation", "Full");
    PutText(machine, overwrite, "Language", "English");
    PutText(machine, overwrite, "DDrawDevice", "Primary Display Driver");
    if (overwrite || !machine.Find(kKey, "Mode1")) {
        for (int n = 1; n <= kModeMax + 1; ++n)
            machine.Remove(kKey, "Mode" + std::to_string(n));
        int n = 1;
        for (const port::DesktopMode& mode : settings.modes)
            machine.SetText(kKey, "Mode" + std::to_string(n++), ModeText(mode).c_str());
    }
    PutNumber(machine, overwrite, "DSoundDevice", 0);
    PutNumber(machine, overwrite, "DSoundChan2D", 8);
    PutNumber(machine, overwrite, "DSoundChan3D", 8);
}

void FillUser(port::KeyStore& user, const Settings& settings, bool overwrite)
{
    user.CreateKey(kKey);
    PutNumber(user, overwrite, "DDrawWidth", settings.current.width);
    PutNumber(user, overwrite, "DDrawHeight", settings.current.height);
    PutNumber(user, overwrite, "DDrawDepth", settings.current.depth);
    for (const char* name : { "DSoundMaster", "DSoundEffects", "DSoundMusic", "DSoundVoice", "DSoundMovies" })
        PutNumber(user, overwrite, name, 200);
    for (const char* name : { "LODFog", "LODMipMapFilter", "LODRangeFog", "LODTableFog", "LODEnviroMap",
             "LODCubicMap", "LODBumpMap", "LODNormalMap", "LODSpecular" })
        PutNumber(user, overwrite, name, 1);
    PutNumber(user, overwrite, "LODBias", 0);
    PutNumber(user, overwrite, "LODLocalSmoke", 1);
    PutNumber(user, overwrite, "UIHotText", 1);
    PutNumber(user, overwrite, "UIKeyCodes", 0);
}

void Usage()
{
    std::printf("Usage: Configure [--defaults] [program path]\n"
                "  --defaults  write the default settings without asking, replacing those set before\n"
                "Without --defaults, settings that are missing are added and the others kept.\n");
}

} // namespace

int Configure(int argc, char** argv);

int main(int argc, char** argv)
{
    // The log goes beside the programs' own, named after this program's folder.
    std::string exe;
    if (port::GetExecutablePath(exe))
        PPath::InitHomeFromProgram(exe.c_str());
    const int result = Configure(argc, argv);
    CloseLog();
    return result;
}

int Configure(int argc, char** argv)
{
    bool defaults = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--defaults") == 0) {
            defaults = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage();
            return 0;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            Say("unknown option %s\n", argv[i]);
            Usage();
            return 2;
        }
        // Anything else is the path of the program that started us; it only
        // tells us why we run.
    }

    // The two hives are independent: the machine settings live in the
    // install tree, which may be read-only (a packaged install, or another
    // user's), while the user settings are always this player's own.
    const std::string machinePath = port::MachineKeyFile();
    const std::string userPath = port::UserKeyFile();
    std::string note;
    port::KeyStore machine;
    port::KeyStore user;
    const bool machineLoaded = LoadHive(machine, machinePath, note);
    const bool userLoaded = LoadHive(user, userPath, note);
    if (!userLoaded)
        return 1;
    const port::KeyStore machineOnDisk = machine;

    Settings settings = DefaultSettings();
    if (!defaults) {
        char question[512];
        std::snprintf(question, sizeof(question),
            "Kelvane II needs its display, sound and detail settings.\n"
            "Write the missing ones now (display %dx%dx%d, sound levels 200, all details on)?",
            settings.current.width, settings.current.height, settings.current.depth);
        if (port::AskYesNo(kCaption, question) == port::Answer::No)
            return 1;
    }

    FillUser(user, settings, defaults);
    if (user.Save(userPath) != port::KeyStoreStatus::Ok) {
        Say("cannot write %s\n", userPath.c_str());
        return 1;
    }

    bool machineReady = machineLoaded && MachineComplete(machineOnDisk);
    if (machineLoaded) {
        FillMachine(machine, settings, defaults);
        // Complete machine settings that nothing changed are left alone.
        const bool unchanged = machineReady && machine.Format() == machineOnDisk.Format();
        if (!unchanged && machine.Save(machinePath) == port::KeyStoreStatus::Ok) {
            machineReady = true;
        } else if (!unchanged && machineReady) {
            // A read-only install tree keeps the machine settings it was
            // installed with; they are complete, so the game starts.
            Say("cannot write %s; the install's own machine settings stay in use.\n", machinePath.c_str());
        } else if (!unchanged) {
            Say("cannot write %s\n", machinePath.c_str());
        }
    }
    if (!machineReady) {
        Say("the user settings are written, but the machine settings in %s are incomplete; the "
            "installation must write them.\n",
            machinePath.c_str());
        if (!defaults)
            port::ShowMessageBox(kCaption, ("The machine settings are incomplete:\n" + machinePath).c_str());
        return 1;
    }
    if (!defaults)
        port::ShowMessageBox(
            kCaption, (note + "The settings are written. Start the game again to play.").c_str());
    return 0;
}
