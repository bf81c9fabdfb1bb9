/*
 * Maps paths written in any letter case, with either slash, onto the names that exist on disk, and
 * builds folder handling and searches on top of that. ResolvePath does the matching, one component
 * at a time, and SetCurrentFolder and DirSearch pass their folders through it. FullPath, by
 * contrast, works on the text alone apart from asking for the current folder. A DirSearch holds
 * one open directory stream from First until the entries run out, End is called or the object is
 * destroyed.
 */
#include "port/PortPath.h"
#include "port/PortText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace port {

void NormaliseSlashes(char* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        if (*text == '\\')
            *text = '/';
}

std::string NormaliseSlashes(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

namespace {

bool Exists(const std::string& path)
{
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Finds an entry of folder whose name equals name without regard to case.
bool FindEntryNoCase(const std::string& folder, const std::string& name, std::string& found)
{
    // An empty folder stands for the current one, which is what ResolvePath passes for the first
    // part of a relative path.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    bool ok = false;
    while (struct dirent* entry = ::readdir(dir)) {
        // If several names differ only in case, the first one the directory lists wins.
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            ok = true;
            break;
        }
    }
    ::closedir(dir);
    return ok;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    return "/tmp";
}

std::string XdgFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    std::string base;
    // The XDG rules ignore a relative path in these variables.
    if (value && value[0] == '/')
        base = value;
    else
        base = HomeFolder() + "/" + fallback;
    // Trailing slashes go so that the name can be joined with one; the size test keeps a lone "/"
    // from becoming empty.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/kelvane";
}

} // namespace

// Gives a usable path even when it returns false: the parts found carry their spelling on disk and
// the rest stays as written. With a folder "data" on disk, "Data/New.txt" gives "data/New.txt" and
// false, which lets a caller create the file in the right folder.
bool ResolvePath(const std::string& input, std::string& resolved)
{
    std::string path = NormaliseSlashes(input);
    // An exact match wins over names in other cases and saves reading any directory.
    if (Exists(path)) {
        resolved = path;
        return true;
    }
    // Walk the components, fixing the letter case of each one that does not
    // exist as written.
    std::string out;
    size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        out = "/";
        pos = 1;
    }
    // Once a part is missing nothing below it can exist, so later parts are appended without
    // looking at the disk.
    bool allFound = true;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (!part.empty()) {
            std::string candidate = out + part;
            if (allFound && !Exists(candidate)) {
                std::string found;
                if (part != "." && part != ".." && FindEntryNoCase(out, part, found))
                    candidate = out + found;
                else
                    allFound = false;
            }
            out = candidate;
        }
        if (slash == std::string::npos)
            break;
        // The slash is added only between parts, so doubled slashes collapse into one.
        if (!out.empty() && out.back() != '/')
            out += '/';
        pos = slash + 1;
    }
    resolved = out;
    return allFound && Exists(out);
}

// Makes a path absolute and folds "." and ".." by text, so "/a/./b/../c/" becomes "/a/c/". The
// path need not exist, letter case is kept, and symbolic links are not followed.
bool FullPath(const std::string& input, std::string& full)
{
    std::string path = NormaliseSlashes(input);
    if (path.empty() || path[0] != '/') {
        std::string cwd;
        if (!GetCurrentFolder(cwd))
            return false;
        path = cwd + "/" + path;
    }
    bool trailing = path.size() > 1 && path.back() == '/';
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped, so "/../a" gives "/a".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    full.clear();
    for (const std::string& part : parts)
        full += "/" + part;
    if (full.empty())
        full = "/";
    else if (trailing)
        full += "/";
    return true;
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolder(const std::string& path)
{
    // mkdir fails on a folder that already exists, and the second test turns that into success,
    // but not when a file has the name.
    return ::mkdir(path.c_str(), 0755) == 0 || IsFolder(path);
}

bool MakeFolders(const std::string& path)
{
    if (path.empty())
        return false;
    if (IsFolder(path))
        return true;
    // Starting at 1 skips a leading slash. For "a/b/c" the loop makes "a" and "a/b", and
    // MakeFolder then makes the whole path.
    for (size_t pos = 1; pos < path.size(); ++pos) {
        if (path[pos] == '/') {
            std::string part = path.substr(0, pos);
            // EEXIST is accepted because another program may make the folder between the test and
            // mkdir.
            if (!IsFolder(part) && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return MakeFolder(path);
}

bool GetCurrentFolder(std::string& path)
{
    char buffer[4096];
    if (!::getcwd(buffer, sizeof(buffer)))
        return false;
    path = buffer;
    return true;
}

bool SetCurrentFolder(const std::string& path)
{
    std::string resolved;
    // The result is not needed, since chdir fails by itself when the folder is missing.
    ResolvePath(path, resolved);
    return ::chdir(resolved.c_str()) == 0;
}

bool GetExecutablePath(std::string& path)
{
    char buffer[4096];
    // readlink writes no terminator, so one byte is held back for the one added below.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return false;
    buffer[n] = '\0';
    path = buffer;
    return true;
}

std::string ConfigFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}
std::string CacheFolder()
{
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}
std::string StateFolder()
{
    return XdgFolder("XDG_STATE_HOME", ".local/state");
}
std::string DataFolder()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

namespace {

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// On a mismatch the last '*' takes one more character and matching resumes after it. For "*ab"
// against "aab", the first try fails at the second 'a', the star then takes the first 'a', and
// "ab" matches the rest. Going back to the last star is enough, as earlier ones need never take
// more.
bool Match(const char* p, const char* n)
{
    // Iterative matcher with one backtrack point for the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' || (*p && Lower(*p) == Lower(*n))) {
            ++p;
            ++n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing, so "ab*" accepts "ab".
    while (*p == '*')
        ++p;
    return *p == '\0';
}

} // namespace

bool MatchWildcard(const char* pattern, const char* name)
{
    if (!pattern || !name)
        return false;
    if (Match(pattern, name))
        return true;
    // "name.*" also matches a name without any extension, as the original
    // platform's searches do ("*.*" lists every file).
    size_t len = std::strlen(pattern);
    // For "*.*" and "README" the plain match fails for want of a dot; the stem "*" then matches.
    if (len >= 2 && pattern[len - 2] == '.' && pattern[len - 1] == '*' && !std::strchr(name, '.')) {
        std::string stem(pattern, len - 2);
        return Match(stem.c_str(), name);
    }
    return false;
}

DirSearch::~DirSearch()
{
    End();
}

void DirSearch::End()
{
    if (m_pDir) {
        ::closedir(static_cast<DIR*>(m_pDir));
        m_pDir = nullptr;
    }
}

bool DirSearch::First(const std::string& folder, const std::string& pattern, char* name)
{
    // Closes a search still under way, so one object can be used again without leaking its
    // directory stream.
    End();
    std::string resolved;
    ResolvePath(folder.empty() ? std::string(".") : folder, resolved);
    DIR* dir = ::opendir(resolved.c_str());
    if (!dir)
        return false;
    m_pDir = dir;
    m_sPattern = NormaliseSlashes(pattern);
    return Next(name);
}

bool DirSearch::Next(char* name)
{
    if (!m_pDir)
        return false;
    DIR* dir = static_cast<DIR*>(m_pDir);
    while (struct dirent* entry = ::readdir(dir)) {
        const char* entryName = entry->d_name;
        if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0)
            continue;
        // Folders are returned as well as files, since only the name is tested.
        if (!MatchWildcard(m_sPattern.c_str(), entryName))
            continue;
        if (name) {
            CopyText(name, PORT_NAME_LENGTH, entryName);
        }
        return true;
    }
    // The stream closes itself after the last entry, and further calls to Next return false until
    // First is called again.
    End();
    return false;
}

} // namespace port
