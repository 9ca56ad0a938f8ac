// Everything vantel puts in the registry, as data: registration writes the
// rows forwards, unregistration removes them backwards, and the tests check
// the registry against them. Every value is a string. Kept in step with
// foldermenu/registry_entries.h: the same columns in the same order.
#pragma once
#include "identifiers.h"

enum class RegistryRoot { ClassesRoot };

enum class RegistryRule {
  Kept,      // opened or created, never deleted
  Replaced,  // deleted with everything below it before it is written
  Removed,   // created if missing; deleted at unregistration unless it
             // still holds keys that are not in the table
};

struct RegistryEntry {
  RegistryRoot root;
  const char* key;
  const char* valueName;  // null: the key's default value
  const char* data;       // null: no value, only the key; VANTEL_MODULE_PATH is replaced
  RegistryRule rule;
};

// Stands for the module's full file name in the data column.
#define VANTEL_MODULE_PATH "%MODULE%"

#define VANTEL_CLASS_KEY "CLSID\\" VANTEL_CLSID_TEXT
#define VANTEL_HANDLER_ENTRIES(extension)                                                                   \
  {RegistryRoot::ClassesRoot, extension, nullptr, nullptr, RegistryRule::Kept},                           \
  {RegistryRoot::ClassesRoot, extension "\\shellex", nullptr, nullptr, RegistryRule::Removed},            \
  {RegistryRoot::ClassesRoot, extension "\\shellex\\" THUMBNAIL_HANDLER_KEY, nullptr, VANTEL_CLSID_TEXT, \
   RegistryRule::Removed}

// Parents come before their children.
inline constexpr RegistryEntry kRegistryEntries[] = {
    {RegistryRoot::ClassesRoot, "Telvan.Extractor.1", nullptr, "Extractor Class", RegistryRule::Removed},
    {RegistryRoot::ClassesRoot, "Telvan.Extractor.1\\CLSID", nullptr, VANTEL_CLSID_TEXT, RegistryRule::Removed},
    {RegistryRoot::ClassesRoot, "Telvan.Extractor", nullptr, "Extractor Class", RegistryRule::Removed},
    {RegistryRoot::ClassesRoot, "Telvan.Extractor\\CLSID", nullptr, VANTEL_CLSID_TEXT, RegistryRule::Removed},
    {RegistryRoot::ClassesRoot, "Telvan.Extractor\\CurVer", nullptr, "Telvan.Extractor.1", RegistryRule::Removed},
    {RegistryRoot::ClassesRoot, "CLSID", nullptr, nullptr, RegistryRule::Kept},
    {RegistryRoot::ClassesRoot, VANTEL_CLASS_KEY, nullptr, "Extractor Class", RegistryRule::Replaced},
    {RegistryRoot::ClassesRoot, VANTEL_CLASS_KEY "\\ProgID", nullptr, "Telvan.Extractor.1", RegistryRule::Removed},
    {RegistryRoot::ClassesRoot, VANTEL_CLASS_KEY "\\VersionIndependentProgID", nullptr, "Telvan.Extractor",
     RegistryRule::Removed},
    {RegistryRoot::ClassesRoot, VANTEL_CLASS_KEY "\\Programmable", nullptr, nullptr, RegistryRule::Replaced},
    {RegistryRoot::ClassesRoot, VANTEL_CLASS_KEY "\\InprocServer32", nullptr, VANTEL_MODULE_PATH,
     RegistryRule::Removed},
    {RegistryRoot::ClassesRoot, VANTEL_CLASS_KEY "\\InprocServer32", "ThreadingModel", "Apartment",
     RegistryRule::Removed},
    {RegistryRoot::ClassesRoot, VANTEL_CLASS_KEY "\\TypeLib", nullptr, VANTEL_LIBID_TEXT, RegistryRule::Removed},
    VANTEL_HANDLER_ENTRIES(".fit"),
    VANTEL_HANDLER_ENTRIES(".fts"),
    VANTEL_HANDLER_ENTRIES(".fits"),
};
