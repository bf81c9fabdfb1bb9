#pragma once

#include "engine/UString.h"

// Sets the string case switch for one test and restores it.
class CaseSwitch
{
public:
    explicit CaseSwitch(bool on)
        : m_saved(g_bStringCaseSensitive)
    {
        g_bStringCaseSensitive = on;
    }
    ~CaseSwitch() { g_bStringCaseSensitive = m_saved; }
    CaseSwitch(const CaseSwitch&) = delete;
    CaseSwitch& operator=(const CaseSwitch&) = delete;

private:
    bool m_saved;
};
