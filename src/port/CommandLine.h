#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The command line text the engine reads. Linux hands a program an argument
// vector, while the game's start-up and switch reading work on one text, so
// the text is put together from argv: token 0 is the program's full path in
// double quotes, then every argument, separated by one blank.
namespace port {

// Builds the text. An argument with a blank that carries no double quote of
// its own is quoted so that it stays one token: a switch ("-p" and the rest)
// keeps its two switch characters in front of the quote (-p"Hans Weber"), as
// the programs write such switches when they launch each other; anything else
// is quoted whole. An empty argument becomes "".
std::string BuildCommandLine(const std::string& programPath, const std::vector<std::string>& args);

// Builds and keeps the text of this process from main's arguments; the
// program path is the running executable (/proc/self/exe), or argv[0] made
// absolute when that cannot be read.
void SetProcessCommandLine(int argc, const char* const* argv);
// Sets the kept text directly (tests, and callers that have one already).
void SetProcessCommandLineText(const std::string& text);
// The kept text; empty before it is set.
const char* GetProcessCommandLine();
// The running program's own full path as SetProcessCommandLine found it (a
// path, never cut back out of the quoted text); empty before it is set.
const std::string& GetProcessProgramPath();

// Cuts the next token from a command-line text, by the game's rules: only the
// space is a blank; blanks before the token are skipped; a token ends at a
// blank, but once a double quote has been taken it ends only after the next
// double quote (so a quoted part keeps its blanks and the token ends right
// after the closing quote); an unclosed quote runs to the end. The character
// that ended the token is skipped.
//
// With keepQuotes the token is the text as written; without, its double
// quotes are left out (the form a started program receives as one argument).
// Returns the rest of the text after the token, or null when nothing follows
// (also when the text held no token, then out is empty).
const char* NextCommandLineToken(const char* text, std::string& out, bool keepQuotes);

// Every token of a text, quotes removed: the argument vector for a program
// started with that command line.
std::vector<std::string> SplitCommandLine(const char* text);

} // namespace port
