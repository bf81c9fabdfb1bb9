#pragma once

#include <cstdint>

// Results of PConfig::Load and PConfig::Save.
constexpr int CONFIG_SUCCESS = 0;
constexpr int CONFIG_NOT_INSTALLED = 1; // machine key, "Installation" or "Language" missing
constexpr int CONFIG_INCOMPLETE = 2; // user key or a later required value missing
constexpr int CONFIG_WRITE_FAILED = 3; // Save: a key could not be opened or a value written

constexpr int CONFIG_MODE_MAX = 32;

// The display, sound and detail settings of both programs, read from the
// machine and user hives of the key store under "SOFTWARE\Vantrell\" and the
// product key.
class PConfig
{
public:
    struct Mode
    {
        int32_t m_nWidth;
        int32_t m_nHeight;
        int32_t m_nDepth;
    };

    explicit PConfig(const char* productKey = nullptr);

    int Load();
    // Writes the values the front end's options change; both keys must exist.
    int Save();
    // Makes display mode n the current display mode when it exists.
    void SelectMode(int n);

    // Text values under the user's key ("MPName", "MPHostName"); out has 256 bytes.
    bool WriteUserString(const char* name, const char* text);
    bool ReadUserString(const char* name, char* out);

    char m_sProductKey[128];
    char m_sInstallation[64];
    char m_sLanguage[64];
    char m_sDDrawDevice[256];
    int32_t m_nDDrawWidth;
    int32_t m_nDDrawHeight;
    int32_t m_nDDrawDepth;
    Mode m_aModes[CONFIG_MODE_MAX];
    int32_t m_nModeCnt;
    int32_t m_nDSoundDevice;
    int32_t m_nDSoundChan2D;
    int32_t m_nDSoundChan3D;
    int32_t m_nDSoundMaster;
    int32_t m_nDSoundEffects;
    int32_t m_nDSoundMusic;
    int32_t m_nDSoundVoice;
    int32_t m_nDSoundMovies;
    bool m_bLODFog;
    bool m_bLODMipMapFilter;
    bool m_bLODRangeFog;
    bool m_bLODTableFog;
    bool m_bLODEnviroMap;
    bool m_bLODCubicMap;
    bool m_bLODBumpMap;
    bool m_bLODNormalMap;
    bool m_bLODSpecular;
    int32_t m_nLODBias;
    bool m_bLODLocalSmoke;
    bool m_bUIHotText;
    bool m_bUIKeyCodes;

private:
    void KeyPath(char* out, uint32_t size) const;
};

extern PConfig* g_pConfig;
