#include "engine/PUserTree.h"

#include "engine/PPath.h"
#include "engine/UString.h"
#include "port/PortFile.h"
#include "port/PortPath.h"

#include <vector>

namespace PUserTree {

namespace {

std::string RootFolder(Root root)
{
    switch (root) {
    case USER_CONFIG:
        return port::ConfigFolder();
    case USER_CACHE:
        return port::CacheFolder();
    case USER_DATA:
    default:
        return port::DataFolder();
    }
}

// Appends the components of a relative path, refusing the ones that would
// leave the tree. Empty components and "." are skipped.
bool AppendRelative(std::string& path, const std::string& relative)
{
    size_t start = 0;
    bool any = false;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        std::string part = relative.substr(start, end - start);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".") {
            path += '/';
            path += part;
            any = true;
        }
        start = end + 1;
    }
    return any;
}

// The components of an absolute path with "." and ".." worked out, or false
// for a path that is not absolute.
bool SplitAbsolute(const std::string& path, std::vector<std::string>& parts)
{
    parts.clear();
    std::string full;
    const std::string text = port::NormaliseSlashes(path);
    if (text.empty() || text[0] != '/' || !port::FullPath(text, full))
        return false;
    size_t start = 1;
    while (start < full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        if (end > start)
            parts.push_back(full.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// The install tree: the folder above the program's home folder.
std::string InstallRoot()
{
    PPath root(g_pathHome);
    root.ToParent();
    return root.IsValid() ? std::string(root.GetText()) : std::string();
}

// The path of folder below root ("Sim/Scenarios/", "" for the root itself),
// components compared without regard to case as the disk is read; false
// when folder is not inside root.
bool BelowRoot(const std::string& root, const std::string& folder, std::string& out)
{
    std::vector<std::string> rootParts, parts;
    if (root.empty() || !SplitAbsolute(root, rootParts) || !SplitAbsolute(folder, parts)
        || parts.size() < rootParts.size())
        return false;
    for (size_t i = 0; i < rootParts.size(); ++i)
        if (StringCompareNoCase(rootParts[i].c_str(), parts[i].c_str()) != 0)
            return false;
    out.clear();
    for (size_t i = rootParts.size(); i < parts.size(); ++i)
        out += parts[i] + "/";
    return true;
}

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

bool GetPath(Root root, const char* relative, std::string& out)
{
    out.clear();
    if (!relative || !*relative)
        return false;
    std::string rel = port::NormaliseSlashes(std::string(relative));
    if (rel[0] == '/' || (rel.size() > 1 && rel[1] == ':'))
        return false;
    std::string path = RootFolder(root);
    if (!AppendRelative(path, rel))
        return false;
    if (rel.back() == '/')
        path += '/';
    out = path;
    return true;
}

bool PreparePath(Root root, const char* relative, std::string& out)
{
    if (!GetPath(root, relative, out))
        return false;
    std::string folder = out;
    if (folder.back() == '/')
        folder.pop_back();
    else
        folder = folder.substr(0, folder.rfind('/'));
    if (!port::MakeFolders(folder)) {
        out.clear();
        return false;
    }
    return true;
}

bool IsPlainFileName(const char* name)
{
    if (!name || !*name || name[0] == '.')
        return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        if (*p == '/' || *p == '\\' || *p < 0x20 || *p == 0x7F)
            return false;
    return true;
}

bool WriteFile(Root root, const char* relative, const void* data, size_t size)
{
    std::string path;
    if (!PreparePath(root, relative, path) || path.back() == '/')
        return false;
    return port::WriteFileAtomically(path.c_str(), data, size, root != USER_CACHE);
}

bool GameRelativeFolder(const char* folder, std::string& out)
{
    out.clear();
    if (!folder || !*folder)
        return false;
    std::string below;
    if (!BelowRoot(port::DataFolder(), folder, below) && !BelowRoot(InstallRoot(), folder, below))
        return false;
    // A folder such as "C:x" reads back as a drive, which FindGameFolder
    // refuses: such a folder keeps its full path, which it finds.
    if (below.size() > 1 && below[1] == ':')
        return false;
    // The root itself is kept as "./": an empty text would read as none.
    out = below.empty() ? std::string("./") : below;
    return true;
}

bool FindGameFolder(const char* kept, const char* fileName, std::string& folderOut)
{
    folderOut.clear();
    if (!kept || !*kept || !IsPlainFileName(fileName))
        return false;
    const std::string text = port::NormaliseSlashes(std::string(kept));
    if (text[0] == '/') {
        // An older save's absolute folder, which only the trees may hold.
        std::string below;
        if (!BelowRoot(port::DataFolder(), text, below) && !BelowRoot(InstallRoot(), text, below))
            return false;
        std::string full;
        if (!port::FullPath(text, full))
            return false;
        folderOut = WithSlash(full);
        return true;
    }
    if (text.size() > 1 && text[1] == ':')
        return false;
    // A kept text never climbs: "Sim/../../x" names nothing of the game.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    // The player's own copy first (the front end writes the campaign's
    // mission there), then the install tree's, where a file found in
    // neither then reads as missing.
    std::string candidates[2];
    int count = 0;
    for (const std::string& root : { port::DataFolder(), InstallRoot() }) {
        std::string full;
        if (!root.empty() && port::FullPath(WithSlash(root) + text, full))
            candidates[count++] = WithSlash(full);
    }
    if (count == 0)
        return false;
    folderOut = candidates[count - 1];
    for (int i = 0; i < count; ++i)
        if (port::PathExists((candidates[i] + fileName).c_str())) {
            folderOut = candidates[i];
            break;
        }
    return true;
}

} // namespace PUserTree
