#pragma once

#include <cstddef>
#include <string>

// The files the programs write (saved games, careers, results, message logs,
// screenshots, work files, the realism settings) never go into the install
// tree, which is read-only to the programs. They go into the player's own
// tree, which mirrors the install folders: a file the sim would write as
// "<home>/../Save/Games/Patrol.gam" lands in "$XDG_DATA_HOME/kelvane/Save/Games/
// Patrol.gam". Settings files that the front end writes for the sim (Config.ini)
// live under $XDG_CONFIG_HOME/kelvane/ instead, beside the key store. Both
// programs reach the tree through these calls only, so they always agree on
// where a file is.
namespace PUserTree {

// Which of the player's folders a file belongs in.
enum Root {
    USER_DATA, // $XDG_DATA_HOME/kelvane: saves, careers, results, logs, captures
    USER_CONFIG, // $XDG_CONFIG_HOME/kelvane: settings the programs hand each other
    USER_CACHE, // $XDG_CACHE_HOME/kelvane: preprocessed copies, work files
};

// The full path of a file or folder of the tree from its path relative to the
// install root ("Sim/Results.dat", "Save\\Games"): backslashes become '/'.
// False, with out left empty, for a path that is empty, absolute, or climbs out
// of the tree through a ".." component. No folder is created.
bool GetPath(Root root, const char* relative, std::string& out);

// The same, creating the folders above the file (for a path to a file) or the
// folder itself (when the path ends with '/'). False when the path is refused
// or a folder cannot be made.
bool PreparePath(Root root, const char* relative, std::string& out);

// Whether a name typed by the player or read from a file can stand as one file
// name inside a folder: not empty, no '/' or '\\', not starting with '.', no
// control characters. Callers with stricter rules (no '"' in names that go into
// command lines) check those themselves.
bool IsPlainFileName(const char* name);

// Writes a whole file so that readers see the old or the new contents, never
// a half-written file: a temporary file beside it, then a rename. The folders
// above it are created. False when anything fails; the old file is then kept.
bool WriteFile(Root root, const char* relative, const void* data, size_t size);

// Folders of the game's data that a saved game names (the scenario it was
// played from) are kept relative to the tree they lie in, so that the save
// still works once the game is moved, and so that a save passed between
// players can never make the program read a file outside the game.
//
// The text a saved game keeps for a folder: its path below the player's data
// tree, or else below the install tree (the parent of the program's home
// folder), with '/' separators and a final '/' ("Sim/Scenarios/"). False, with
// out empty, for a folder inside neither.
bool GameRelativeFolder(const char* folder, std::string& out);

// The folder a saved game's kept text names, for the file fileName in it: a
// relative text is looked for in the player's data tree first (which mirrors
// the install tree), then in the install tree; an absolute one (as older
// saves kept it) is taken only when it lies inside one of the trees. False
// for any other text, or one that climbs out of a tree through "..".
bool FindGameFolder(const char* kept, const char* fileName, std::string& folderOut);

} // namespace PUserTree
