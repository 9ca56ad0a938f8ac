// The command line of kelvra-thumb and the names of the PNG files it writes.
#pragma once
#include <string>
#include <vector>

// Exit codes; the usage text and the README list them.
enum ThumbExitCode {
  kThumbAllWritten = 0,
  kThumbSomeFailed = 1,
  kThumbUsage = 2,
  kThumbNoOutFolder = 3,  // --out cannot be created
};

extern const char kThumbUsageText[];

struct ThumbArguments {
  bool help = false;  // --help, -h or /?: print kThumbUsageText
  int size = 96;      // the side of the square the shell asks for by default
  std::vector<std::string> files;
  std::string outDir;
};

// Options may stand anywhere; every other argument is a file or a wildcard
// pattern. On a mistake returns false with the reason in `error`.
bool ParseArguments(const std::vector<std::string>& arguments, ThumbArguments* parsed, std::string* error);

// True when a file argument holds * or ?, which Windows shells pass on
// unexpanded.
bool HasWildcard(const std::string& file);

// The PNG name for each file, in the same order: the file's name with ".png"
// added. Names that several files share (compared without case, as Windows
// does) get their folder's name in front, "folder_name.png", and a number
// after when that still clashes, so that no thumbnail overwrites another.
std::vector<std::string> OutputNames(const std::vector<std::string>& files);

// The name placed in the folder.
std::string OutputPath(const std::string& outDir, const std::string& name);
