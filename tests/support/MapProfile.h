/*
 * Serves profile reads from a map by joining section and key into one lookup and converting the
 * text anew on each call. The single-value getters return whether the key exists, not whether its
 * text parsed, and write the caller's default when it is missing. The pair getter has no default
 * and succeeds only when both numbers parse.
 */
#pragma once

#include "engine/UProfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace kvtest {

// A definition held in memory: "SECTION/Key" to its text. Enough of a
// profile for the systems' definition steps.
class MapProfile : public UProfile
{
public:
    explicit MapProfile(std::map<std::string, std::string> values)
        : m_values(std::move(values))
    {
    }
    bool GetString(const char* section, const char* key, char* out, const char* def, int maxLen) override
    {
        const std::string* v = Find(section, key);
        // A null default becomes empty text. Longer text is cut to maxLen - 1 characters, still
        // with a true result.
        std::snprintf(out, (size_t)maxLen, "%s", v ? v->c_str() : (def ? def : ""));
        return v != nullptr;
    }
    bool GetInt(const char* section, const char* key, int* out, int def) override
    {
        const std::string* v = Find(section, key);
        *out = v ? (int)std::strtol(v->c_str(), nullptr, 10) : def;
        return v != nullptr;
    }
    bool GetFloat(const char* section, const char* key, float* out, float def) override
    {
        const std::string* v = Find(section, key);
        *out = v ? std::strtof(v->c_str(), nullptr) : def;
        return v != nullptr;
    }
    bool GetBool(const char* section, const char* key, bool* out, bool def) override
    {
        // The match is exact: "True" or "on" reads as false, yet the call returns true because the
        // key exists.
        const std::string* v = Find(section, key);
        *out = v ? (*v == "1" || *v == "true" || *v == "TRUE" || *v == "yes") : def;
        return v != nullptr;
    }
    bool GetFloatPair(const char* section, const char* key, float* a, float* b, float scale) override
    {
        const std::string* v = Find(section, key);
        // With "2,3" and scale 10 the outputs are 20 and 30. A missing key leaves both untouched.
        if (!v || std::sscanf(v->c_str(), "%f,%f", a, b) != 2)
            return false;
        *a *= scale;
        *b *= scale;
        return true;
    }

private:
    const std::string* Find(const char* section, const char* key) const
    {
        // Matching is case-sensitive, and the stored key must use the same slash.
        const auto it = m_values.find(std::string(section) + "/" + key);
        return it == m_values.end() ? nullptr : &it->second;
    }
    std::map<std::string, std::string> m_values;
};

} // namespace kvtest
