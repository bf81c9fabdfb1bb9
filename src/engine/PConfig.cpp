/*
 * Reads the programs' settings from two key stores, machine and user, into the fields of one
 * PConfig object, and reads or writes single text values of the user store. Load opens the machine
 * store first, then the user store, and fills the fields in a fixed order, stopping at the first
 * required value it can't get; its result tells how far it came. OpenKey stands between Load and
 * the stores: it reports unreadable files to the player and has damaged ones mended before any
 * value is taken. The two string methods keep clear of the loaded fields and open the user's file
 * afresh on each call.
 */
#include "engine/PConfig.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/PLog.h"
#include "engine/PMain.h"
#include "port/KeyStore.h"
#include "port/PortText.h"

PConfig* g_pConfig = nullptr;

namespace {

// Ends in a backslash so that KeyPath can append the product key directly.
const char kKeyRoot[] = "SOFTWARE\\Vantrell\\";

// A damaged user settings file loses nothing: the values that still read
// are kept, the damaged file is kept beside it under a dated name, and the
// file is written anew with what was kept (the configuration program then
// adds defaults for what is missing). The machine settings belong to the
// install tree, which the programs never write; what reads of them is used.
void MendStore(
    port::KeyStore& store, port::Hive hive, const std::string& path, const std::vector<int>& damaged)
{
    const std::string lines = port::DamagedLinesText(damaged);
    if (hive == port::Hive::Machine) {
        ReportToPlayer("Settings file %s is damaged at %s; using the values that still read.\n", path.c_str(),
            lines.c_str());
        return;
    }
    // The copy must come before Save, which writes to the same path: once that has run, the
    // damaged text can no longer be copied.
    const std::string backup = port::BackUpDamagedFile(path, false);
    if (backup.empty()) {
        ReportToPlayer(
            "Settings file %s is damaged at %s; no copy of it could be made, so it is left as it is.\n",
            path.c_str(), lines.c_str());
        return;
    }
    // A failure here costs only the repair on disk. The store in memory still holds the salvaged
    // values, and OpenKey goes on with them whatever happens in this function.
    if (store.Save(path) != port::KeyStoreStatus::Ok) {
        ReportToPlayer("Settings file %s is damaged at %s; a copy is kept as %s, but the file cannot be "
                       "written anew.\n",
            path.c_str(), lines.c_str(), backup.c_str());
        return;
    }
    ReportToPlayer("Settings file %s was damaged at %s; the values that still read are kept, and the "
                   "damaged file is kept as %s\n",
        path.c_str(), lines.c_str(), backup.c_str());
}

// Opens one hive's key for reading: false when the store or the key is missing.
bool OpenKey(port::KeyStore& store, port::Hive hive, const char* key)
{
    const std::string path = port::HiveFile(hive);
    std::vector<int> damaged;
    // A damaged file can still come back as Ok, with its bad lines listed in damaged, so the
    // status alone doesn't show that the file was whole.
    const port::KeyStoreStatus status = store.LoadSalvaging(path, damaged);
    if (status != port::KeyStoreStatus::Ok) {
        // A missing file isn't reported to the player; the caller's result code covers it.
        if (status != port::KeyStoreStatus::Missing)
            ReportToPlayer("Settings file %s: %s.\n", path.c_str(), port::KeyStoreStatusText(status));
        return false;
    }
    if (!damaged.empty())
        MendStore(store, hive, path, damaged);
    // Asked last, of what was salvaged: if the damage took the key itself, the store counts as not
    // opened.
    return store.HasKey(key);
}

// The C library's integer conversion, without its undefined overflow.
int32_t ToInt(const std::string& text)
{
    // Text without leading digits gives 0, and strtol stops at the first character that isn't part
    // of the number. Where long is wider than 32 bits, the checks below clamp the rest:
    // "3000000000" becomes 2147483647.
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// One row of the table that Load walks: which store holds the value and which PConfig field takes
// it. The member pointers let one loop fill both integer and bool fields.
struct NumberValue
{
    const char* name;
    port::Hive hive;
    int32_t PConfig::*number; // one of the two is set
    bool PConfig::*flag;
};

// Values 8 to 27 of the load order.
const NumberValue s_aLaterValues[] = {
    { "DSoundDevice", port::Hive::Machine, &PConfig::m_nDSoundDevice, nullptr },
    { "DSoundChan2D", port::Hive::Machine, &PConfig::m_nDSoundChan2D, nullptr },
    { "DSoundChan3D", port::Hive::Machine, &PConfig::m_nDSoundChan3D, nullptr },
    { "DSoundMaster", port::Hive::User, &PConfig::m_nDSoundMaster, nullptr },
    { "DSoundEffects", port::Hive::User, &PConfig::m_nDSoundEffects, nullptr },
    { "DSoundMusic", port::Hive::User, &PConfig::m_nDSoundMusic, nullptr },
    { "DSoundVoice", port::Hive::User, &PConfig::m_nDSoundVoice, nullptr },
    { "DSoundMovies", port::Hive::User, &PConfig::m_nDSoundMovies, nullptr },
    { "LODFog", port::Hive::User, nullptr, &PConfig::m_bLODFog },
    { "LODMipMapFilter", port::Hive::User, nullptr, &PConfig::m_bLODMipMapFilter },
    { "LODRangeFog", port::Hive::User, nullptr, &PConfig::m_bLODRangeFog },
    { "LODTableFog", port::Hive::User, nullptr, &PConfig::m_bLODTableFog },
    { "LODEnviroMap", port::Hive::User, nullptr, &PConfig::m_bLODEnviroMap },
    { "LODCubicMap", port::Hive::User, nullptr, &PConfig::m_bLODCubicMap },
    { "LODBumpMap", port::Hive::User, nullptr, &PConfig::m_bLODBumpMap },
    { "LODNormalMap", port::Hive::User, nullptr, &PConfig::m_bLODNormalMap },
    { "LODSpecular", port::Hive::User, nullptr, &PConfig::m_bLODSpecular },
    { "LODBias", port::Hive::User, &PConfig::m_nLODBias, nullptr },
    { "LODLocalSmoke", port::Hive::User, nullptr, &PConfig::m_bLODLocalSmoke },
    { "UIHotText", port::Hive::User, nullptr, &PConfig::m_bUIHotText },
};

} // namespace

// Sets every field, so the object can be used before Load or after a Load that stopped halfway.
// Without a product key the name stays empty and KeyPath yields the bare root.
PConfig::PConfig(const char* productKey)
{
    std::memset(m_sProductKey, 0, sizeof(m_sProductKey));
    if (productKey)
        port::CopyText(m_sProductKey, sizeof(m_sProductKey), productKey);
    std::memset(m_sInstallation, 0, sizeof(m_sInstallation));
    std::memset(m_sLanguage, 0, sizeof(m_sLanguage));
    std::memset(m_sDDrawDevice, 0, sizeof(m_sDDrawDevice));
    m_nDDrawWidth = 0;
    m_nDDrawHeight = 0;
    m_nDDrawDepth = 0;
    std::memset(m_aModes, 0, sizeof(m_aModes));
    m_nModeCnt = 0;
    m_nDSoundDevice = 0;
    m_nDSoundChan2D = 0;
    m_nDSoundChan3D = 0;
    m_nDSoundMaster = 0;
    m_nDSoundEffects = 0;
    m_nDSoundMusic = 0;
    m_nDSoundVoice = 0;
    m_nDSoundMovies = 0;
    m_bLODFog = false;
    m_bLODMipMapFilter = false;
    m_bLODRangeFog = false;
    m_bLODTableFog = false;
    m_bLODEnviroMap = false;
    m_bLODCubicMap = false;
    m_bLODBumpMap = false;
    m_bLODNormalMap = false;
    m_bLODSpecular = false;
    m_nLODBias = 0;
    m_bLODLocalSmoke = true;
    m_bUIHotText = true;
    // This default counts even after a successful Load, since UIKeyCodes is the one value that may
    // be absent from the store.
    m_bUIKeyCodes = false;
}

// With the 128-byte product key field the result fits the 256-byte buffers the callers pass;
// snprintf would cut a longer one short.
void PConfig::KeyPath(char* out, uint32_t size) const
{
    std::snprintf(out, size, "%s%s", kKeyRoot, m_sProductKey);
}

// Fields are filled as the values are read, so on an early return those already read keep their
// new contents and the later ones their former contents.
int PConfig::Load()
{
    char key[256];
    KeyPath(key, sizeof(key));
    LogPrintf("Loading configuration:\n");

    port::KeyStore machine;
    if (!OpenKey(machine, port::Hive::Machine, key))
        return CONFIG_NOT_INSTALLED;
    LogPrintf("  Got HKEY_LOCAL_MACHINE\\%s\n", key);

    if (!machine.GetText(key, "Installation", m_sInstallation, sizeof(m_sInstallation)))
        return CONFIG_NOT_INSTALLED;
    LogPrintf("  Installation: %s\n", m_sInstallation);
    if (!machine.GetText(key, "Language", m_sLanguage, sizeof(m_sLanguage)))
        return CONFIG_NOT_INSTALLED;
    LogPrintf("  Language: %s\n", m_sLanguage);

    port::KeyStore user;
    if (!OpenKey(user, port::Hive::User, key))
        return CONFIG_INCOMPLETE;
    LogPrintf("  Got HKEY_CURRENT_USER\\%s\n", key);

    // A machine value, yet its absence means incomplete, not uninstalled: only the key,
    // Installation and Language decide that.
    if (!machine.GetText(key, "DDrawDevice", m_sDDrawDevice, sizeof(m_sDDrawDevice)))
        return CONFIG_INCOMPLETE;
    LogPrintf("  DDrawDevice: %s\n", m_sDDrawDevice);
    if (!user.GetNumber(key, "DDrawWidth", &m_nDDrawWidth))
        return CONFIG_INCOMPLETE;
    LogPrintf("  DDrawWidth: %d\n", m_nDDrawWidth);
    if (!user.GetNumber(key, "DDrawHeight", &m_nDDrawHeight))
        return CONFIG_INCOMPLETE;
    LogPrintf("  DDrawHeight: %d\n", m_nDDrawHeight);
    if (!user.GetNumber(key, "DDrawDepth", &m_nDDrawDepth))
        return CONFIG_INCOMPLETE;
    LogPrintf("  DDrawDepth: %d\n", m_nDDrawDepth);

    // Names count from 1 and slots from 0, so Mode1 lands in slot 0. The first missing name ends
    // the list: with Mode1, Mode2 and Mode4 stored, only two are read.
    for (int n = 1; m_nModeCnt < CONFIG_MODE_MAX; ++n) {
        char name[32];
        char text[128];
        std::snprintf(name, sizeof(name), "Mode%d", n);
        if (!machine.GetText(key, name, text, sizeof(text)))
            break;
        // Width, height and depth joined by the letter x; a missing piece is 0.
        int32_t piece[3] = { 0, 0, 0 };
        // "800x600x16" gives 800, 600 and 16. "800x600" finds no second x, so the loop ends after
        // 600 and the depth stays 0.
        std::string rest = text;
        for (int i = 0; i < 3; ++i) {
            size_t x = rest.find('x');
            piece[i] = ToInt(rest.substr(0, x));
            if (x == std::string::npos)
                break;
            rest = rest.substr(x + 1);
        }
        Mode& mode = m_aModes[m_nModeCnt];
        mode.m_nWidth = piece[0];
        mode.m_nHeight = piece[1];
        mode.m_nDepth = piece[2];
        LogPrintf("  Mode %d: %dx%dx%d\n", m_nModeCnt, mode.m_nWidth, mode.m_nHeight, mode.m_nDepth);
        ++m_nModeCnt;
    }
    if (m_nModeCnt < 1)
        return CONFIG_INCOMPLETE;

    // Each row is required, so the table's order decides which fields are already set when a
    // missing value ends the load.
    for (const NumberValue& value : s_aLaterValues) {
        const port::KeyStore& store = value.hive == port::Hive::Machine ? machine : user;
        int32_t number = value.number ? this->*value.number : 0;
        if (!store.GetNumber(key, value.name, &number))
            return CONFIG_INCOMPLETE;
        if (value.number)
            this->*value.number = number;
        else
            this->*value.flag = number != 0;
        LogPrintf("  %s: %d\n", value.name, number);
    }

    int32_t keyCodes = 0;
    if (user.GetNumber(key, "UIKeyCodes", &keyCodes))
        m_bUIKeyCodes = keyCodes != 0;
    else
        keyCodes = m_bUIKeyCodes ? 1 : 0;
    // With the value absent, keyCodes was set from the field, so the log shows the setting in
    // force.
    LogPrintf("  UIKeyCodes: %d\n", keyCodes);
    return CONFIG_SUCCESS;
}

// Changes only the fields in memory. An index outside the loaded list leaves the current mode as
// it was.
void PConfig::SelectMode(int n)
{
    if (n < 0 || n >= m_nModeCnt || n >= CONFIG_MODE_MAX)
        return;
    m_nDDrawWidth = m_aModes[n].m_nWidth;
    m_nDDrawHeight = m_aModes[n].m_nHeight;
    m_nDDrawDepth = m_aModes[n].m_nDepth;
}

// Loads the whole file, changes one value and saves it all again, so the other settings survive.
// It won't create the file or the product's key: both must exist already.
bool PConfig::WriteUserString(const char* name, const char* text)
{
    if (!name || !text)
        return false;
    char key[256];
    KeyPath(key, sizeof(key));
    port::KeyStore user;
    std::string path = port::UserKeyFile();
    if (user.Load(path) != port::KeyStoreStatus::Ok || !user.HasKey(key))
        return false;
    user.SetText(key, name, text);
    return user.Save(path) == port::KeyStoreStatus::Ok;
}

// The size of out isn't passed in, so the caller must provide the full 256 bytes given to GetText
// below.
bool PConfig::ReadUserString(const char* name, char* out)
{
    if (!name || !out)
        return false;
    char key[256];
    KeyPath(key, sizeof(key));
    port::KeyStore user;
    if (user.Load(port::UserKeyFile()) != port::KeyStoreStatus::Ok || !user.HasKey(key))
        return false;
    return user.GetText(key, name, out, 256);
}
