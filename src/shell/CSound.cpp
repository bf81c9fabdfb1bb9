/*
 * Lets the player hear a level while setting it. Opening copies the five configured levels into
 * members and loads three samples; an actuated slider writes straight into g_pConfig and plays a
 * sample or adjusts the music. OK saves that already changed configuration, while Cancel writes
 * the member copies back, so those copies must stay untouched while the screen is open.
 */
#include "shell/CSound.h"

#include "engine/PConfig.h"
#include "engine/PLog.h"
#include "engine/PSound.h"
#include "engine/PSoundMgr.h"
#include "ui/IControl.h"
#include "ui/ISlider.h"

namespace {

constexpr int32_t ID_MASTER = 9501;
constexpr int32_t ID_EFFECTS = 9502;
constexpr int32_t ID_MUSIC = 9503;
constexpr int32_t ID_VOICE = 9504;
constexpr int32_t ID_MOVIES = 9505;
constexpr int32_t ID_CANCEL = 9513;
constexpr int32_t ID_OK = 9514;
constexpr int32_t LEVEL_MAX = 255;
constexpr int32_t FULL_VOLUME = 256;
constexpr int32_t SAMPLE_PRIORITY = 5;
// The play id of the music stream.
constexpr int32_t MUSIC_STREAM_ID = 0x7FFFFFFF;
// ErrDlg.DSF's string for a settings file that cannot be written.
constexpr int32_t TEXT_SETTINGS_NOT_SAVED = 2;

PPath SoundFolder(const char* sub)
{
    PPath folder(g_pathHome);
    folder.ToParent();
    folder.ToSubFolder("Sim");
    folder.ToSubFolder("SFX");
    folder.ToSubFolder(sub);
    return folder;
}

PSound* LoadSample(const char* sub, const char* name)
{
    // PSound is given only a name, so the folder is passed through g_pathCurrent, which other code
    // shares and which is therefore put back straight after construction.
    const PPath saved = g_pathCurrent;
    g_pathCurrent = SoundFolder(sub);
    PSound* sound = new PSound(name, false);
    g_pathCurrent = saved;
    return sound;
}

} // namespace

CSound::CSound(const char* dsfName)
    : CKVWind(dsfName)
{
}

CSound::~CSound()
{
    DeleteSamples();
}

// Runs from both DoDestroyInterface and the destructor; the nulled pointers leave a second run
// nothing to delete.
void CSound::DeleteSamples()
{
    delete m_pExplosion;
    m_pExplosion = nullptr;
    delete m_pPing;
    m_pPing = nullptr;
    delete m_pChief;
    m_pChief = nullptr;
}

bool CSound::DoCreateInterface()
{
    if (!CKVWind::DoCreateInterface())
        return false;
    if (g_pConfig == nullptr)
        return false;
    m_nMaster = g_pConfig->m_nDSoundMaster;
    m_nEffects = g_pConfig->m_nDSoundEffects;
    m_nMusic = g_pConfig->m_nDSoundMusic;
    m_nVoice = g_pConfig->m_nDSoundVoice;
    m_nMovies = g_pConfig->m_nDSoundMovies;
    const int32_t levels[] = { m_nMaster, m_nEffects, m_nMusic, m_nVoice, m_nMovies };
    // The slider ids run on from ID_MASTER in the same order as levels: i = 3 gives 9504, the
    // voice slider, and m_nVoice. A slider the layout lacks is skipped.
    for (int32_t i = 0; i < 5; ++i) {
        if (auto* slider = dynamic_cast<ISlider*>(FindControl(ID_MASTER + i))) {
            slider->SetMin(0);
            slider->SetMax(LEVEL_MAX);
            slider->SetValue(levels[i]);
        }
    }
    m_pExplosion = LoadSample("fx", "ExplDC");
    m_pPing = LoadSample("fx", "sonarping_L");
    m_pChief = LoadSample("German", "Chief032");
    return true;
}

void CSound::DoDestroyInterface()
{
    CKVWind::DoDestroyInterface();
    DeleteSamples();
}

void CSound::PlaySample(PSound* sound, int32_t level)
{
    if (g_pSoundMgr == nullptr || sound == nullptr)
        return;
    const int32_t id = g_pSoundMgr->Play(sound, false, SAMPLE_PRIORITY, 0, FULL_VOLUME, 0);
    // The level goes to the id Play returned, so it applies to this playback and not to the music
    // stream.
    g_pSoundMgr->SetVolume(id, level);
}

void CSound::DoControlActuate(int32_t controlId)
{
    if (g_pConfig == nullptr)
        return;
    IControl* control = FindControl(controlId);
    // A control that is not found reads as 0, and a slider case would store that; the button cases
    // ignore the value.
    const int32_t value = control != nullptr ? control->GetState() : 0;
    switch (controlId) {
    case ID_MASTER:
        g_pConfig->m_nDSoundMaster = value;
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->SetMasterVolume(value);
            // The chief is played without a level of its own, because the new value already acts
            // through the master volume.
            if (m_pChief != nullptr)
                g_pSoundMgr->Play(m_pChief, false, SAMPLE_PRIORITY, 0, FULL_VOLUME, 0);
        }
        return;
    case ID_EFFECTS:
        g_pConfig->m_nDSoundEffects = value;
        PlaySample(m_pExplosion, value);
        return;
    case ID_VOICE:
        g_pConfig->m_nDSoundVoice = value;
        PlaySample(m_pChief, value);
        return;
    case ID_MOVIES:
        g_pConfig->m_nDSoundMovies = value;
        PlaySample(m_pPing, value);
        return;
    case ID_MUSIC:
        g_pConfig->m_nDSoundMusic = value;
        // Music needs no sample: the change is made on the running stream through its fixed id.
        if (g_pSoundMgr != nullptr)
            g_pSoundMgr->SetVolume(MUSIC_STREAM_ID, value);
        return;
    case ID_CANCEL:
        PostAction("Configuration", this);
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->SetMasterVolume(m_nMaster);
            g_pSoundMgr->SetVolume(MUSIC_STREAM_ID, m_nMusic);
        }
        g_pConfig->m_nDSoundMaster = m_nMaster;
        g_pConfig->m_nDSoundEffects = m_nEffects;
        g_pConfig->m_nDSoundMusic = m_nMusic;
        g_pConfig->m_nDSoundVoice = m_nVoice;
        g_pConfig->m_nDSoundMovies = m_nMovies;
        return;
    case ID_OK:
        // A settings file that cannot be written is told to the player; the
        // levels stay as they are for this run.
        if (g_pConfig->Save() != CONFIG_SUCCESS) {
            LogPrintf("CSound: the settings could not be saved\n");
            ShowErrorDialog(TEXT_SETTINGS_NOT_SAVED, 0);
            // Leaving without PostAction asks for no other screen, so OK can be pressed again or
            // Cancel used.
            return;
        }
        PostAction("Configuration", this);
        return;
    default:
        return;
    }
}
