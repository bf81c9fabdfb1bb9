#pragma once

#include <cstdint>

#include "engine/UFileProfile.h"

// A profile whose sections may repeat: a section name made of a base and a
// number n ("UNIT3") addresses the n-th header named by the base ("[UNIT]").
// UNIT, UNIT0 and UNIT1 all mean the first one.
class UNumberedProfile : public UFileProfile
{
public:
    UNumberedProfile(const PPath& folder, const char* name);

    bool FindSection(const char* section) override;

protected:
    void ResetCaches() override;
    // Counts headers named base from a header on; the index of the one at
    // which the count reaches occurrence, or -1.
    int CountHeaders(int fromHeader, int count, const char* base, size_t baseLen, int occurrence) const;

    char m_sNumberedBase[PROFILE_SECTION_LENGTH];
    int32_t m_nNumberedOcc = 0;
};
