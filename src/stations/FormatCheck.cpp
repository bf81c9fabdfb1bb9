/*
 * Checks a printf format read from a layout against the arguments the code will pass.
 * CheckedFormat asks FormatTakes, which reduces each conversion to a letter through KindOf and
 * matches the letters in order.
 */
#include "stations/FormatCheck.h"

#include <cstring>

#include "engine/PLog.h"

namespace {

char KindOf(char conversion)
{
    switch (conversion) {
    case 's':
        return 's';
    case 'd':
    case 'i':
        return 'd';
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
        return 'f';
    default:
        // Matches none of the letters s, d and f, so %x, %u, %ld and %*d are refused.
        return '?';
    }
}

} // namespace

bool FormatTakes(const char* format, const char* kinds)
{
    if (format == nullptr || kinds == nullptr)
        return false;
    // Example: "%5.1f kn %s" passes with "fs", but with "f" the %s finds no letter left and fails.
    const char* want = kinds;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // Flags, a fixed width and precision; '*' would take an argument of
        // its own and a length modifier would change the argument's type.
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr)
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        if (*p == '\0' || *want == '\0' || KindOf(*p) != *want)
            return false;
        ++want;
    }
    // Letters left over mean the text takes too few arguments.
    return *want == '\0';
}

const char* CheckedFormat(const char* format, const char* kinds, const char* fallback, const char* where)
{
    if (FormatTakes(format, kinds))
        return format;
    LogPrintf("%s: text \"%s\" is not a format of the station's values; its own text is used\n",
        where != nullptr ? where : "Layout", format != nullptr ? format : "");
    // The fallback is returned unchecked, so the caller must pass one that fits kinds.
    return fallback;
}
