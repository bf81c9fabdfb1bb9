// The configuration writer that only the front end's options screens use.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/PConfig.h"
#include "port/KeyStore.h"

int PConfig::Save()
{
    char key[256];
    KeyPath(key, sizeof(key));

    // Both keys must already exist: the installation and the configuration
    // program made them.
    std::string machinePath = port::MachineKeyFile();
    std::string userPath = port::UserKeyFile();
    port::KeyStore machine;
    port::KeyStore user;
    if (machine.Load(machinePath) != port::KeyStoreStatus::Ok || !machine.HasKey(key))
        return CONFIG_WRITE_FAILED;
    if (user.Load(userPath) != port::KeyStoreStatus::Ok || !user.HasKey(key))
        return CONFIG_WRITE_FAILED;

    auto flag = [](bool b) { return b ? 1u : 0u; };
    // The machine file is the installation's and may be read-only: it is
    // written only when one of its values changed.
    bool machineChanged = false;
    auto machineText = [&](const char* name, const char* text) {
        char old[256];
        if (!machine.GetText(key, name, old, sizeof(old)) || std::strcmp(old, text) != 0) {
            machine.SetText(key, name, text);
            machineChanged = true;
        }
    };
    auto machineNumber = [&](const char* name, int32_t value) {
        int32_t old = 0;
        if (!machine.GetNumber(key, name, &old) || old != value) {
            machine.SetNumber(key, name, static_cast<uint32_t>(value));
            machineChanged = true;
        }
    };
    machineText("DDrawDevice", m_sDDrawDevice);
    user.SetNumber(key, "DDrawWidth", static_cast<uint32_t>(m_nDDrawWidth));
    user.SetNumber(key, "DDrawHeight", static_cast<uint32_t>(m_nDDrawHeight));
    user.SetNumber(key, "DDrawDepth", static_cast<uint32_t>(m_nDDrawDepth));
    machineNumber("DSoundDevice", m_nDSoundDevice);
    machineNumber("DSoundChan2D", m_nDSoundChan2D);
    machineNumber("DSoundChan3D", m_nDSoundChan3D);
    user.SetNumber(key, "DSoundMaster", static_cast<uint32_t>(m_nDSoundMaster));
    user.SetNumber(key, "DSoundEffects", static_cast<uint32_t>(m_nDSoundEffects));
    user.SetNumber(key, "DSoundMusic", static_cast<uint32_t>(m_nDSoundMusic));
    user.SetNumber(key, "DSoundVoice", static_cast<uint32_t>(m_nDSoundVoice));
    user.SetNumber(key, "DSoundMovies", static_cast<uint32_t>(m_nDSoundMovies));
    user.SetNumber(key, "LODFog", flag(m_bLODFog));
    user.SetNumber(key, "LODMipMapFilter", flag(m_bLODMipMapFilter));
    user.SetNumber(key, "LODRangeFog", flag(m_bLODRangeFog));
    user.SetNumber(key, "LODTableFog", flag(m_bLODTableFog));
    user.SetNumber(key, "LODEnviroMap", flag(m_bLODEnviroMap));
    user.SetNumber(key, "LODCubicMap", flag(m_bLODCubicMap));
    user.SetNumber(key, "LODBumpMap", flag(m_bLODBumpMap));
    user.SetNumber(key, "LODNormalMap", flag(m_bLODNormalMap));
    user.SetNumber(key, "LODSpecular", flag(m_bLODSpecular));
    user.SetNumber(key, "LODBias", static_cast<uint32_t>(m_nLODBias));
    user.SetNumber(key, "LODLocalSmoke", flag(m_bLODLocalSmoke));
    user.SetNumber(key, "UIHotText", flag(m_bUIHotText));

    // Each hive's file is replaced whole; the machine values come first in
    // the write order, so they stay written when the user's file fails.
    if (machineChanged && machine.Save(machinePath) != port::KeyStoreStatus::Ok)
        return CONFIG_WRITE_FAILED;
    if (user.Save(userPath) != port::KeyStoreStatus::Ok)
        return CONFIG_WRITE_FAILED;
    return CONFIG_SUCCESS;
}
