// The registry table's shape and its placeholders.
#include "registry_entries.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(RegistryTable, ParentsComeBeforeTheirChildren) {
  std::set<std::pair<RegistryRoot, std::string>> seen;
  for (const RegistryEntry& entry : kRegistryEntries) {
    SCOPED_TRACE(entry.key);
    const std::string key = entry.key;
    const size_t slash = key.rfind('\\');
    // Every parent the table lists itself comes earlier.
    if (slash != std::string::npos) {
      const std::string parent = key.substr(0, slash);
      bool listed = false;
      for (const RegistryEntry& other : kRegistryEntries) {
        listed = listed || (other.root == entry.root && parent == other.key);
      }
      if (listed) {
        EXPECT_TRUE(seen.count({entry.root, parent})) << parent;
      }
    }
    seen.insert({entry.root, key});
  }
}

TEST(RegistryTable, EveryExtensionGetsEveryHandler) {
  for (const char* extension : {".fit", ".fts", ".fits"}) {
    const struct {
      RegistryRoot root;
      std::string key;
      const char* data;
    } rows[] = {
        {RegistryRoot::ClassesRoot, std::string(extension) + "\\shellex\\{E357FCCD-A995-4576-B01F-234630154E96}",
         "{4320CC8C-818C-465E-92C0-0A0BE1282B93}"},
        {RegistryRoot::ClassesRoot, std::string(extension) + "\\shellex\\{8895b1c6-b41f-4c1c-a562-0d564250836f}",
         "{5A4A3AC0-7532-4441-8EB9-6790B05BFFEC}"},
        {RegistryRoot::LocalMachine,
         std::string("Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers\\") + extension,
         "{0BE2D609-B242-478B-87AF-FEB3C3F2415F}"},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.key);
      int found = 0;
      for (const RegistryEntry& entry : kRegistryEntries) {
        if (entry.root == row.root && row.key == entry.key && entry.valueName == nullptr) {
          ++found;
          EXPECT_STREQ(entry.data, row.data);
          EXPECT_EQ(entry.rule, KeyRule::Removed);
        }
      }
      EXPECT_EQ(found, 1);
    }
  }
}

TEST(RegistryTable, PlaceholdersAreReplacedOnce) {
  const struct {
    const char* text;
    const char* expected;
  } rows[] = {
      {"%MODULE%", "C:\\Program Files\\Kelvra\\KelvraShell.dll"},
      {"%SURROGATE%", "{6d2b5079-2f0b-48dd-ab7f-97cec514d30b}"},
      {"Apartment", "Apartment"},
      {"a%MODULE%b%SURROGATE%c", "aC:\\Program Files\\Kelvra\\KelvraShell.dllb{6d2b5079-2f0b-48dd-ab7f-97cec514d30b}c"},
      {"%MODULE", "%MODULE"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ExpandRegistryText(row.text, "C:\\Program Files\\Kelvra\\KelvraShell.dll",
                                 "{6d2b5079-2f0b-48dd-ab7f-97cec514d30b}"),
              row.expected);
  }
  EXPECT_EQ(ExpandRegistryText("%MODULE%", "%SURROGATE%", "x"), "%SURROGATE%") << "replacements are not scanned again";
}

}  // namespace
