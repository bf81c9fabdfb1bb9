#include "engine/PUserTree.h"

#include "port/PortFile.h"
#include "port/PortPath.h"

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

} // namespace PUserTree
