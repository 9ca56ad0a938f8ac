// Everything KLVXP puts in the registry, as data: registration writes the
// rows forwards, unregistration removes them backwards, and the tests check
// the registry against them. No Windows types: tested natively. The three
// extensions' tables (foldermenu/, thumbnail/, shell/) have this one shape:
// the same rules, row type and placeholder expander; they share no code.
#pragma once
#include <cstring>
#include <string>
#include <vector>

enum class RegistryRoot { ClassesRoot, LocalMachine };

enum class KeyRule {
  // Created if missing, never deleted; the row's value, if any, is written at
  // registration and deleted at unregistration while it holds our data.
  Kept,
  // Deleted with everything below it before it is written, and again at
  // unregistration, with the keys above it that are left empty, up to (not
  // including) the path's first key.
  Replaced,
  // Created if missing and its value written; at unregistration the value is
  // deleted while it still holds our data (another program may have taken the
  // entry over since), then the key when nothing is left in it.
  Removed,
  // As Kept, but only on Windows NT 4.0 and later, where shell extensions need
  // approving; registration does not fail for want of it.
  Approval,
};

// A value's data is text (REG_SZ) or a number written in decimal (REG_DWORD).
enum class ValueKind { Text, Number };

struct RegistryEntry {
  RegistryRoot root;
  const char* key;        // the placeholders are replaced in key, valueName and data
  const char* valueName;  // null: the key's default value
  const char* data;       // null: no value, only the key
  KeyRule rule;
  ValueKind kind = ValueKind::Text;
};

// A name the table's text holds in place of what is known only at
// registration.
struct Placeholder {
  const char* name;
  std::string value;
};

// `text` with every placeholder's name replaced by its value; the values are
// not scanned again.
inline std::string ExpandRegistryText(const char* text, const std::vector<Placeholder>& placeholders) {
  std::string out;
  while (*text != '\0') {
    const Placeholder* found = nullptr;
    for (const Placeholder& placeholder : placeholders) {
      if (strncmp(text, placeholder.name, strlen(placeholder.name)) == 0) {
        found = &placeholder;
        break;
      }
    }
    if (found == nullptr) {
      out += *text++;
    } else {
      out += found->value;
      text += strlen(found->name);
    }
  }
  return out;
}

// The keys above `key` that unregistration of a Replaced row removes when
// they are left empty, nearest first; the path's first key is never among
// them.
inline std::vector<std::string> RemovableParents(const std::string& key) {
  std::vector<std::string> parents;
  const size_t first = key.find('\\');
  for (size_t end = key.rfind('\\'); end != std::string::npos && end > first; end = key.rfind('\\', end - 1)) {
    parents.push_back(key.substr(0, end));
  }
  return parents;
}

constexpr char kClsidText[] = "{60EBFDD7-9706-4289-8E24-FFDA3E4D3844}";

// %CLSID% is kClsidText, %FILE% the file type of ".fit", %MODULE% the module's
// path.
inline constexpr RegistryEntry kRegistryEntries[] = {
    {RegistryRoot::ClassesRoot, "CLSID\\%CLSID%", nullptr, "KLVXP ContextMenu Shell Extension", KeyRule::Replaced},
    {RegistryRoot::ClassesRoot, "CLSID\\%CLSID%\\InprocServer32", nullptr, "%MODULE%", KeyRule::Removed},
    {RegistryRoot::ClassesRoot, "CLSID\\%CLSID%\\InprocServer32", "ThreadingModel", "Apartment", KeyRule::Removed},
    {RegistryRoot::ClassesRoot, "%FILE%\\ShellEx\\ContextMenuHandlers\\KLVXP", nullptr, "%CLSID%", KeyRule::Replaced},
    {RegistryRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
     "%CLSID%", "KLVXP Shell Extension", KeyRule::Approval},
};
