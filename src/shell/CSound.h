#pragma once

#include <cstdint>

#include "shell/CKVWind.h"

class PSound;

// The sound screen: five levels of the settings, each heard at once, kept on
// OK and put back on Cancel.
class CSound : public CKVWind
{
public:
    explicit CSound(const char* dsfName);
    ~CSound() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoControlActuate(int32_t controlId) override;

    // The levels as the screen found them.
    int32_t m_nMaster = 0;
    int32_t m_nEffects = 0;
    int32_t m_nMusic = 0;
    int32_t m_nVoice = 0;
    int32_t m_nMovies = 0;
    // The samples: a depth charge, a sonar ping and the chief's voice.
    PSound* m_pExplosion = nullptr;
    PSound* m_pPing = nullptr;
    PSound* m_pChief = nullptr;

private:
    void DeleteSamples();
    // The sample at full volume, then at the level.
    void PlaySample(PSound* sound, int32_t level);
};
