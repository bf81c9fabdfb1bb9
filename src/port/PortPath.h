#pragma once

#include <cstddef>
#include <string>

// Folders, path texts and file searches on POSIX.
namespace port {

// Room for one file name with its terminator, what a search hands out.
constexpr size_t PORT_NAME_LENGTH = 256;

// Turns every backslash into '/'.
void NormaliseSlashes(char* text);
std::string NormaliseSlashes(const std::string& text);

// Finds the path as it is spelled on disk: each component that does not exist
// as written is matched against its folder's entries without regard to case.
// Components past the first missing one are kept as given. Returns whether the
// whole path exists.
bool ResolvePath(const std::string& path, std::string& resolved);

// An absolute path from a relative one (against the current directory), with
// "." and ".." components and doubled separators taken out; the path need not
// exist. A trailing '/' is kept. False when the current directory is unknown.
bool FullPath(const std::string& path, std::string& full);

bool IsFolder(const std::string& path);
// Creates one folder (its parent must exist).
bool MakeFolder(const std::string& path);
// Creates a folder and every missing parent.
bool MakeFolders(const std::string& path);

bool GetCurrentFolder(std::string& path);
bool SetCurrentFolder(const std::string& path);

// The full path of the running program (/proc/self/exe).
bool GetExecutablePath(std::string& path);

// The user's folders for this game, without a trailing '/':
// $XDG_CONFIG_HOME/kelvane (default ~/.config/kelvane), $XDG_CACHE_HOME/kelvane
// (~/.cache), $XDG_STATE_HOME/kelvane (~/.local/state), $XDG_DATA_HOME/kelvane
// (~/.local/share). The environment is read on every call; the folders are not
// created here (see MakeFolders).
std::string ConfigFolder();
std::string CacheFolder();
std::string StateFolder();
std::string DataFolder();

// Wildcard match of a file name: '*' any run, '?' one character, letters
// compared without regard to case. A pattern ending in ".*" also matches names
// without that extension ("*.*" matches every name).
bool MatchWildcard(const char* pattern, const char* name);

// A running search for the entries of one folder that match a pattern. "."
// and ".." are never reported.
class DirSearch
{
public:
    DirSearch() = default;
    ~DirSearch();
    DirSearch(const DirSearch&) = delete;
    DirSearch& operator=(const DirSearch&) = delete;

    // Starts a search; the folder is resolved without regard to case. False
    // when the folder cannot be read or nothing matches; name receives the
    // first match (at most PORT_NAME_LENGTH bytes with the terminator).
    bool First(const std::string& folder, const std::string& pattern, char* name);
    // The next match; false (and the search ends) when there is none.
    bool Next(char* name);
    void End();
    bool IsRunning() const { return m_pDir != nullptr; }

private:
    void* m_pDir = nullptr; // DIR*, kept opaque
    std::string m_sPattern;
};

} // namespace port
