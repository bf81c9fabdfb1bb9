#pragma once

#include <cstdint>

#include "shell/CKVWind.h"

class ITxtOvly;

// The publisher's splash: its two lines of text after 4 s, the developer's
// splash after 8 s, sooner on Esc or a click.
class CQSSplash : public CKVWind
{
public:
    static constexpr uint32_t TEXT_TIME_MS = 4000;
    static constexpr uint32_t END_TIME_MS = 8001;

    explicit CQSSplash(const char* dsfName);

    bool DoCreateInterface() override;
    void DoUpdate() override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoControlActuate(int32_t controlId) override;

    uint32_t m_nStartTime = 0;
    ITxtOvly* m_pText1 = nullptr;
    ITxtOvly* m_pText2 = nullptr;
    bool m_bTextShown = false;

private:
    void MoveOn();
    bool m_bMovedOn = false;
};

// The developer's splash: the main menu after 7 s, sooner on Esc or a click.
class CSplash : public CKVWind
{
public:
    static constexpr uint32_t END_TIME_MS = 7000;

    explicit CSplash(const char* dsfName);

    bool DoCreateInterface() override;
    void DoUpdate() override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoControlActuate(int32_t controlId) override;

    uint32_t m_nStartTime = 0;

private:
    void MoveOn();
    bool m_bMovedOn = false;
};

// The milliseconds of the shell's clock.
uint32_t ShellClockMs();
