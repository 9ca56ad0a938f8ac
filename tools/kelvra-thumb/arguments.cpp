#include "arguments.h"

#include <algorithm>
#include <map>

const char kThumbUsageText[] =
    "usage: kelvra-thumb [--size N] FILE... --out DIR\n"
    "       kelvra-thumb --help | -h | /?\n"
    "\n"
    "Asks the thumbnail handler registered for each file's extension for a\n"
    "thumbnail of N x N pixels (96 by default), as Explorer does, and writes\n"
    "it as DIR\\NAME.png, creating DIR when it is missing. FILE may hold the\n"
    "wildcards * and ?. Files of the same name from different folders are\n"
    "written as DIR\\FOLDER_NAME.png. Prints each PNG written, says on standard\n"
    "error why a file gave none, and ends with the number written and failed.\n"
    "\n"
    "Exit codes:\n"
    "  0  every file gave a thumbnail\n"
    "  1  a file gave none, or a wildcard matched nothing\n"
    "  2  wrong command line\n"
    "  3  the output folder cannot be created\n";

namespace {

bool ParseSize(const std::string& text, int* size) {
  if (text.empty() || text.size() > 9) return false;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value <= 0) return false;
  *size = static_cast<int>(value);
  return true;
}

size_t NameStart(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string BaseName(const std::string& path) { return path.substr(NameStart(path)); }

// The last folder of a path, or "" when it names none.
std::string FolderName(const std::string& path) {
  const size_t start = NameStart(path);
  if (start == 0) return "";
  const std::string folder = path.substr(0, start - 1);
  const std::string name = BaseName(folder);
  return name.find(':') == std::string::npos ? name : "";
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& arguments, ThumbArguments* parsed, std::string* error) {
  *parsed = ThumbArguments{};
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--help" || a == "-h" || a == "/?") {
      parsed->help = true;
      return true;
    }
    if (a == "--size" || a == "--out") {
      if (i + 1 == arguments.size()) {
        *error = a + " needs a value";
        return false;
      }
      const std::string& value = arguments[++i];
      if (a == "--out") {
        parsed->outDir = value;
      } else if (!ParseSize(value, &parsed->size)) {
        *error = "--size wants a positive whole number, not '" + value + "'";
        return false;
      }
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      *error = "unknown option " + a;
      return false;
    } else {
      parsed->files.push_back(a);
    }
  }
  if (parsed->files.empty()) {
    *error = "no FITS file given";
    return false;
  }
  if (parsed->outDir.empty()) {
    *error = "no output folder given (--out DIR)";
    return false;
  }
  return true;
}

bool HasWildcard(const std::string& file) { return BaseName(file).find_first_of("*?") != std::string::npos; }

std::vector<std::string> OutputNames(const std::vector<std::string>& files) {
  std::map<std::string, int> shared;
  for (const auto& file : files) ++shared[Lower(BaseName(file))];
  std::vector<std::string> names;
  std::map<std::string, int> taken;
  for (const auto& file : files) {
    std::string name = BaseName(file);
    const std::string folder = FolderName(file);
    if (shared[Lower(name)] > 1 && !folder.empty()) name = folder + "_" + name;
    std::string unique = name;
    for (int n = 2; taken[Lower(unique)] > 0; ++n) unique = name + "-" + std::to_string(n);
    ++taken[Lower(unique)];
    names.push_back(unique + ".png");
  }
  return names;
}

std::string OutputPath(const std::string& outDir, const std::string& name) {
  const bool separated = !outDir.empty() && (outDir.back() == '\\' || outDir.back() == '/');
  return outDir + (separated ? "" : "\\") + name;
}
