#pragma once

#include <cstdint>

#include "engine/PFile.h"
#include "port/PortPath.h"

class UString;

// Room for a file name handed out by a folder search, terminator included.
constexpr uint32_t FILE_NAME_LENGTH = 256;

// A folder: its full path text (with '/' separators on this platform, usually
// ending in '/'), whether it was found to exist, and a file search running in
// it. Path texts from data and code may use backslashes; they are normalised
// where they enter, and names are matched against the disk without regard to
// letter case.
class PPath
{
public:
    // The home folder.
    PPath();
    // A copy never takes over a running search.
    PPath(const PPath& other);
    // The folder part of the file's path.
    explicit PPath(const PFile& file);
    // The folder part of a file's path ('\\' or '/' separators); an empty path
    // when the text has no separator or is too long for a path.
    explicit PPath(const char* filePath);
    ~PPath();
    PPath& operator=(const PPath& other);

    // out receives the text with a trailing '/' (FULL_PATH_LENGTH bytes).
    void GetPath(char* out) const;
    // The same text as a string.
    void GetFolder(UString& out) const;
    const char* GetText() const { return m_sPath; }
    bool IsValid() const { return m_bValid; }

    bool ToParent();
    bool ToSubFolder(const char* name);
    bool CreateSubFolder(const char* name);
    // fileName, when given, must have FILE_NAME_LENGTH bytes.
    bool Set(const char* path, char* fileName);
    void SetCurrent() const;

    // name must have FILE_NAME_LENGTH bytes.
    bool FindFirst(const char* spec, char* name);
    bool FindNext(char* name);
    void EndFind();

    // Sets g_pathHome and g_pathCurrent. The command line is the one the
    // program got (token 0 its quoted full path); null takes the running
    // program's own path, as a quoted first token would.
    static void InitHome(const char* commandLine = nullptr);
    // The same from the program's own full path (its folder becomes the
    // home folder); false, with nothing changed, when the path has no folder
    // or the folder cannot be made current.
    static bool InitHomeFromProgram(const char* programPath);

    // Process-wide folders start empty; this tag makes one.
    struct EmptyTag
    {
    };
    explicit PPath(EmptyTag);

private:
    void SetText(const char* text);
    void AppendName(const char* name);

    port::DirSearch m_search;
    char m_sPath[FULL_PATH_LENGTH];
    bool m_bValid = false;
};

extern PPath g_pathHome;
extern PPath g_pathCurrent;
