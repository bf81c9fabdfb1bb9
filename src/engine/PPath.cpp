/*
 * Keeps a folder as text in a fixed buffer with a flag that tells whether it was found usable, and
 * moves, creates and searches folders from there. Text from callers has its slashes normalised and
 * is then resolved against the disk before it is stored as valid. One of the two InitHome
 * functions must run first, since it fills g_pathHome, which default-made paths copy, and
 * g_pathCurrent. Each object holds one search at a time, and giving it a new path through Set or
 * assignment ends that search.
 */
#include "engine/PPath.h"

#include <cstring>
#include <string>

#include "engine/PLog.h"
#include "engine/UString.h"
#include "port/PortFile.h"
#include "port/PortPath.h"
#include "port/PortText.h"

// The tag keeps these two from the default constructor, which copies g_pathHome itself. Both stay
// empty and invalid until a home folder is set.
PPath g_pathHome(PPath::EmptyTag {});
PPath g_pathCurrent(PPath::EmptyTag {});

namespace {

// The buffer behind out must have room for FULL_PATH_LENGTH characters.
void CopyText(char* out, const char* text)
{
    port::CopyText(out, FULL_PATH_LENGTH, text);
}

// A name that would lead out of the folder it is appended to.
bool LeavesFolder(const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return true;
    size_t pos = 0;
    // Checks whole parts only: "Maps/../x" is refused, while "..x" is an ordinary name. A trailing
    // slash gives one last empty part, which passes.
    while (pos <= name.size()) {
        size_t slash = name.find('/', pos);
        std::string part = name.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (part == "..")
            return true;
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    return false;
}

// Copies a path's text; one that was not valid where it came from becomes
// valid when it names a full path here. Returns whether the copy is valid.
bool CopyPath(char* out, const char* text, bool valid)
{
    CopyText(out, text);
    if (valid || !out[0])
        return valid;
    std::string full;
    // On failure the plain copy stays in out, marked invalid.
    if (!port::FullPath(out, full) || full.size() >= FULL_PATH_LENGTH)
        return false;
    CopyText(out, full.c_str());
    return true;
}

std::string WithSlash(std::string path)
{
    // An empty path stays empty, since a lone slash would turn it into the root folder.
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// The text of a sub-folder: the folder with its '/' (base) and the name behind
// it (text). Names come from data files too: one that leads out of the folder,
// or that does not fit, is never a sub-folder.
bool SubFolderText(const char* folder, const char* name, std::string& base, std::string& text)
{
    std::string sub = port::NormaliseSlashes(name ? name : "");
    // Filled in even when the name is refused, because CreateSubFolder falls back to it.
    base = WithSlash(folder);
    text = base + sub;
    // The extra 1 leaves room for the closing slash that callers add, besides the terminator.
    return !LeavesFolder(sub) && text.size() + 1 < FULL_PATH_LENGTH;
}

} // namespace

PPath::PPath(EmptyTag)
{
    m_sPath[0] = '\0';
    m_bValid = false;
}

PPath::PPath()
{
    CopyText(m_sPath, g_pathHome.m_sPath);
    m_bValid = true;
}

// Only the text and the flag are copied; a search running in the other object stays there.
PPath::PPath(const PPath& other)
{
    m_bValid = CopyPath(m_sPath, other.m_sPath, other.m_bValid);
}

PPath& PPath::operator=(const PPath& other)
{
    if (this == &other)
        return *this;
    EndFind();
    m_bValid = CopyPath(m_sPath, other.m_sPath, other.m_bValid);
    return *this;
}

// Takes the folder the file lies in: "/data/Maps/a.ter" gives "/data/Maps", and "/a.ter" gives the
// root. A path without a slash leaves the object empty and invalid.
PPath::PPath(const PFile& file)
{
    m_sPath[0] = '\0';
    m_bValid = false;
    const char* path = file.GetPath();
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        return;
    std::string folder(path, static_cast<size_t>(slash - path));
    if (folder.empty())
        folder = "/";
    Set(folder.c_str(), nullptr);
}

PPath::PPath(const char* filePath)
{
    m_sPath[0] = '\0';
    m_bValid = false;
    if (!filePath || std::strlen(filePath) >= FULL_PATH_LENGTH)
        return;
    const std::string path = port::NormaliseSlashes(filePath);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return;
    Set(slash == 0 ? "/" : path.substr(0, slash).c_str(), nullptr);
}

void PPath::GetFolder(UString& out) const
{
    char text[FULL_PATH_LENGTH];
    GetPath(text);
    out = text;
}

PPath::~PPath()
{
    EndFind();
}

void PPath::SetText(const char* text)
{
    CopyText(m_sPath, text);
}

// Adds the closing slash when it fits, so callers can append a name directly. Stored text may lack
// it, as Set keeps a folder the way it was resolved.
void PPath::GetPath(char* out) const
{
    CopyText(out, m_sPath);
    size_t len = std::strlen(out);
    // An empty folder is the current directory; it stays empty.
    if (len > 0 && out[len - 1] != '/' && len + 1 < FULL_PATH_LENGTH) {
        out[len] = '/';
        out[len + 1] = '\0';
    }
}

// Works on the text alone, without looking at the disk: "/a/b/" becomes "/a/". The root loses its
// slash and gets it back, so it is its own parent.
bool PPath::ToParent()
{
    size_t len = std::strlen(m_sPath);
    if (len == 0)
        return true;
    if (m_sPath[len - 1] == '/')
        m_sPath[--len] = '\0';
    char* slash = std::strrchr(m_sPath, '/');
    if (slash) {
        slash[1] = '\0';
    } else if (len + 1 < FULL_PATH_LENGTH) {
        m_sPath[len] = '/';
        m_sPath[len + 1] = '\0';
    }
    return m_bValid;
}

// A refused name leaves the text as it was. A folder that is not there still replaces the text
// with the path asked for, marked invalid.
bool PPath::ToSubFolder(const char* name)
{
    std::string base, text;
    if (!SubFolderText(m_sPath, name, base, text)) {
        m_bValid = false;
        return false;
    }
    std::string resolved;
    m_bValid = port::ResolvePath(text, resolved) && port::IsFolder(resolved)
        && resolved.size() + 1 < FULL_PATH_LENGTH;
    if (m_bValid) {
        SetText(WithSlash(resolved).c_str());
    } else {
        SetText(text.c_str());
    }
    return m_bValid;
}

bool PPath::CreateSubFolder(const char* name)
{
    std::string base, text;
    if (!SubFolderText(m_sPath, name, base, text)) {
        SetText(base.c_str());
        m_bValid = false;
        return false;
    }
    std::string resolved;
    // MakeFolder uses the resolved text after ResolvePath has returned false, so this relies on
    // ResolvePath filling it in that case too.
    if (port::ResolvePath(text, resolved))
        m_bValid = true;
    else
        m_bValid = port::MakeFolder(resolved);
    if (!m_bValid || resolved.size() + 1 >= FULL_PATH_LENGTH) {
        // On failure the object stays at the parent folder but is marked invalid.
        SetText(base.c_str());
        m_bValid = false;
        return false;
    }
    SetText(WithSlash(resolved).c_str());
    return true;
}

// Accepts a folder or a file path; fileName, when given, needs room for FILE_NAME_LENGTH
// characters and stays empty for a folder. The old text is cleared before path is read, so path
// must not point into this object's own buffer.
bool PPath::Set(const char* path, char* fileName)
{
    m_bValid = false;
    m_sPath[0] = '\0';
    EndFind();
    if (fileName)
        fileName[0] = '\0';
    if (!path)
        return false;
    std::string full;
    if (!port::FullPath(port::NormaliseSlashes(path), full))
        return false;
    std::string resolved;
    if (!port::ResolvePath(full, resolved))
        return false;
    if (port::IsFolder(resolved)) {
        if (resolved.size() >= FULL_PATH_LENGTH)
            return false;
        SetText(resolved.c_str());
        m_bValid = true;
        return true;
    }
    if (!resolved.empty() && resolved.back() == '/')
        resolved.pop_back();
    // For "/data/Maps/a.ter" the folder is "/data/Maps/" and the file "a.ter". Without a slash,
    // npos + 1 wraps to 0 and the whole text becomes the file name.
    size_t slash = resolved.rfind('/');
    std::string folder = resolved.substr(0, slash + 1);
    std::string file = resolved.substr(slash + 1);
    if (folder.size() >= FULL_PATH_LENGTH)
        return false;
    SetText(folder.c_str());
    if (fileName) {
        port::CopyText(fileName, FILE_NAME_LENGTH, file.c_str());
    }
    m_bValid = true;
    return true;
}

void PPath::SetCurrent() const
{
    // An empty path already stands for the current directory, so there is nothing to change.
    if (m_sPath[0])
        port::SetCurrentFolder(m_sPath);
}

bool PPath::FindFirst(const char* spec, char* name)
{
    std::string pattern = port::NormaliseSlashes(spec ? spec : "");
    size_t idx = std::strlen(m_sPath);
    // Counts the slash that will join folder and spec, so the length check covers the full text.
    if (idx > 0 && m_sPath[idx - 1] != '/')
        ++idx;
    if (idx + pattern.size() + 1 >= FULL_PATH_LENGTH)
        FatalError(
            -1, "idx + strlen(sFileSpec) + 1 >= FULL_PATH_LENGTH", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    EndFind();
    // A spec may carry a folder part ("Maps\*.ter"); it is searched there.
    std::string folder = m_sPath;
    size_t slash = pattern.rfind('/');
    if (slash != std::string::npos) {
        folder = WithSlash(folder) + pattern.substr(0, slash);
        pattern = pattern.substr(slash + 1);
    }
    char dummy[FILE_NAME_LENGTH];
    return m_search.First(folder, pattern, name ? name : dummy);
}

// Continues the search FindFirst began on this same object. With a null name the match is still
// consumed, and only the result tells of it.
bool PPath::FindNext(char* name)
{
    char dummy[FILE_NAME_LENGTH];
    return m_search.Next(name ? name : dummy);
}

void PPath::EndFind()
{
    m_search.End();
}

bool PPath::InitHomeFromProgram(const char* programPath)
{
    if (programPath == nullptr || programPath[0] != '/')
        return false;
    const char* slash = std::strrchr(programPath, '/');
    const std::string home(programPath, static_cast<size_t>(slash - programPath) + 1);
    // The globals are written only after the folder change has worked, so a false result leaves
    // both as they were.
    if (home.size() >= FULL_PATH_LENGTH || !port::SetCurrentFolder(home.c_str()))
        return false;
    g_pathHome.EndFind();
    g_pathHome.SetText(home.c_str());
    g_pathHome.m_bValid = true;
    g_pathCurrent = g_pathHome;
    return true;
}

// Null means the running executable's folder, and a leading quote means the folder of the quoted
// program. Other text is not read at all: the current directory becomes home. Failure goes to
// FatalError, where InitHomeFromProgram returns false.
void PPath::InitHome(const char* commandLine)
{
    std::string home;
    bool ok = false;
    std::string program;
    if (!commandLine) {
        ok = port::GetExecutablePath(program);
    } else if (commandLine[0] == '"') {
        // Without a closing quote the rest of the line is taken as the program path.
        const char* end = std::strchr(commandLine + 1, '"');
        program = end ? std::string(commandLine + 1, static_cast<size_t>(end - commandLine - 1))
                      : std::string(commandLine + 1);
        ok = port::FullPath(port::NormaliseSlashes(program), program);
    } else {
        ok = port::FullPath(".", home);
        if (ok && home.size() > 1 && home.back() == '/')
            home.pop_back();
    }
    // Program is filled only in the first two cases; "/opt/sim/app" gives the home "/opt/sim/".
    if (ok && !program.empty()) {
        size_t slash = program.rfind('/');
        home = program.substr(0, slash + 1);
    }
    if (!ok || home.empty() || home.size() >= FULL_PATH_LENGTH)
        FatalError(-1, "result == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    g_pathHome.EndFind();
    g_pathHome.SetText(home.c_str());
    g_pathHome.m_bValid = true;
    g_pathHome.SetCurrent();
    g_pathCurrent = g_pathHome;
}
