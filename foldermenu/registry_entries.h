// Everything KLVXP puts in the registry, as data: registration writes the
// rows in order, unregistration removes them in the same order, and the tests
// check the registry against them. No Windows types: tested natively. Kept in
// step with thumbnail/registry_entries.h: the same columns in the same order.
#pragma once
#include <string>
#include <vector>

constexpr char kClsidText[] = "{60EBFDD7-9706-4289-8E24-FFDA3E4D3844}";

enum class RegistryRoot { ClassesRoot, LocalMachine };

enum class RegistryRule {
  // The key is deleted whole before it is written, so nothing of an earlier
  // registration survives. Unregistration deletes it whole, then the keys
  // above it that are left empty, up to (not including) the path's first key.
  ReplacedKey,
  // A value in or below the ReplacedKey row before it; goes with that key.
  InsideKey,
  // Only the value is written and removed, and only on Windows NT 4.0 or
  // later; failures are ignored.
  ApprovalValue,
};

struct RegistryEntry {
  RegistryRoot root;
  const char* key;        // %CLSID%, %FILE% and %MODULE% are replaced
  const char* valueName;  // nullptr: the key's default value
  const char* data;       // a REG_SZ, with the same replacements
  RegistryRule rule;
};

inline constexpr RegistryEntry kRegistryEntries[] = {
    {RegistryRoot::ClassesRoot, "CLSID\\%CLSID%", nullptr, "KLVXP ContextMenu Shell Extension",
     RegistryRule::ReplacedKey},
    {RegistryRoot::ClassesRoot, "CLSID\\%CLSID%\\InprocServer32", nullptr, "%MODULE%", RegistryRule::InsideKey},
    {RegistryRoot::ClassesRoot, "CLSID\\%CLSID%\\InprocServer32", "ThreadingModel", "Apartment",
     RegistryRule::InsideKey},
    {RegistryRoot::ClassesRoot, "%FILE%\\ShellEx\\ContextMenuHandlers\\KLVXP", nullptr, "%CLSID%",
     RegistryRule::ReplacedKey},
    {RegistryRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
     "%CLSID%", "KLVXP Shell Extension", RegistryRule::ApprovalValue},
};

// `text` with %CLSID% (kClsidText), %FILE% (the file type of ".fit") and
// %MODULE% (the module's path) replaced. The replacements are not scanned
// again.
std::string ExpandRegistryText(const char* text, const std::string& fileType, const std::string& modulePath);

// The keys above `key` that unregistration removes when they are left
// empty, nearest first; the path's first key is never among them.
std::vector<std::string> RemovableParents(const std::string& key);
