/*
 * Finds the n-th header of a given base name by counting matching headers in file order.
 * FindSection splits the requested name into base and number, then lets CountHeaders scan the
 * header list. The last hit is remembered as name, base, occurrence and header index, so that
 * walking through the sections in rising order doesn't restart from the top each time.
 */
#include "engine/UNumberedProfile.h"

#include <climits>
#include <cstring>

#include "engine/PFile.h"

UNumberedProfile::UNumberedProfile(const PPath& folder, const char* name)
    : UFileProfile(folder, name)
{
    m_sNumberedBase[0] = '\0';
    m_nNumberedOcc = 0;
}

void UNumberedProfile::ResetCaches()
{
    UFileProfile::ResetCaches();
    m_sNumberedBase[0] = '\0';
    m_nNumberedOcc = 0;
}

// The count passed in is the number of matches before fromHeader. Because the test is for
// equality, a count that already starts at occurrence or above never matches, and the scan ends
// with -1.
int UNumberedProfile::CountHeaders(
    int fromHeader, int count, const char* base, size_t baseLen, int occurrence) const
{
    for (int h = fromHeader < 0 ? 0 : fromHeader; h < (int)m_aHeaders.size(); ++h) {
        const SHeader& header = m_aHeaders[(size_t)h];
        if (header.nNameLen == (int32_t)baseLen
            && std::memcmp(LineText(header.nLine) + 1, base, baseLen) == 0)
            if (++count == occurrence)
                return h;
    }
    return -1;
}

bool UNumberedProfile::FindSection(const char* section)
{
    if (!section)
        return false;
    // The base runs to the first digit; the number that starts there is the occurrence.
    size_t len = std::strlen(section);
    size_t baseLen = 0;
    while (baseLen < len && !(section[baseLen] >= '0' && section[baseLen] <= '9'))
        ++baseLen;
    long long number = 0;
    // Accumulation stops once the value passes INT_MAX, so a long digit string can't overflow; it
    // is clamped below. Text behind the digits is ignored.
    for (size_t i = baseLen; i < len && section[i] >= '0' && section[i] <= '9'; ++i)
        if (number <= INT_MAX)
            number = number * 10 + (section[i] - '0');
    int occurrence = number <= 0 ? 1 : (number > INT_MAX ? INT_MAX : (int)number);

    if (!m_pFile || !m_pFile->IsOpen())
        return false;

    size_t cachedLen = std::strlen(m_sSectionName);
    size_t cachedBaseLen = std::strlen(m_sNumberedBase);
    int found = -1;
    // As in UFileProfile, only names spelled as cached use the cache.
    if (len == cachedLen && std::memcmp(section, m_sSectionName, len) == 0 && m_nSectionPos >= 0) {
        // Starting one short at the cached header makes that header itself the match.
        found = CountHeaders(m_nSectionPos, occurrence - 1, section, baseLen, occurrence);
    } else if (baseLen == cachedBaseLen && std::memcmp(section, m_sNumberedBase, baseLen) == 0
        && m_nSectionPos >= 0) {
        // After UNIT3, a request for UNIT5 starts behind the third header with count 3 and stops
        // at the second match. UNIT2 can't be reached that way, hence the rescan from the top.
        found = CountHeaders(m_nSectionPos + 1, m_nNumberedOcc, section, baseLen, occurrence);
        if (found < 0)
            found = CountHeaders(0, 0, section, baseLen, occurrence);
    } else {
        found = CountHeaders(0, 0, section, baseLen, occurrence);
    }
    // A miss leaves the cache and the cursor as they were.
    if (found < 0)
        return false;

    if (len < (size_t)PROFILE_SECTION_LENGTH) {
        std::memcpy(m_sSectionName, section, len + 1);
        std::memcpy(m_sNumberedBase, section, baseLen);
        m_sNumberedBase[baseLen] = '\0';
        m_nNumberedOcc = occurrence;
        m_nSectionPos = found;
    } else {
        ResetCaches();
    }
    m_nCursor = m_aHeaders[(size_t)found].nLine + 1;
    return true;
}
