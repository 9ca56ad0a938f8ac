// Replacements in the registry table and the keys unregistration may tidy.
#include "registry_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The same three placeholders that registration_test.cpp fills in.
std::vector<Placeholder> Placeholders(const std::string& fileType, const std::string& modulePath) {
  return {{"%CLSID%", kClsidText}, {"%FILE%", fileType}, {"%MODULE%", modulePath}};
}

// Unknown names such as "%NAME%" and a lone '%' pass through unchanged, a repeated placeholder is
// replaced each time, and empty text stays empty.
TEST(ExpandRegistryText, Replacements) {
  const struct {
    const char* text;
    std::string expected;
  } rows[] = {
      {"CLSID\\%CLSID%", "CLSID\\{60EBFDD7-9706-4289-8E24-FFDA3E4D3844}"},
      {"%FILE%\\ShellEx", "Kelvra.FitsFile\\ShellEx"},
      {"%MODULE%", "C:\\Program Files\\Kelvra\\KLVXP.dll"},
      {"%FILE%%FILE%", "Kelvra.FitsFileKelvra.FitsFile"},
      {"Apartment", "Apartment"},
      {"100%", "100%"},
      {"%NAME%", "%NAME%"},
      {"", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ExpandRegistryText(row.text, Placeholders("Kelvra.FitsFile", "C:\\Program Files\\Kelvra\\KLVXP.dll")),
              row.expected);
  }
}

TEST(ExpandRegistryText, ReplacedTextIsNotScannedAgain) {
  // Replacements are made in a single pass: the file type "%MODULE%" and the module path "%CLSID%"
  // are copied as they stand.
  EXPECT_EQ(ExpandRegistryText("%FILE%|%MODULE%", Placeholders("%MODULE%", "%CLSID%")), "%MODULE%|%CLSID%");
}

// A four-part key yields its two middle ancestors, nearest first; keys of one or two parts yield
// none, so no top-level key is ever offered for removal.
TEST(RemovableParents, NearestFirstAndNeverTheFirstKey) {
  const struct {
    std::string key;
    std::vector<std::string> parents;
  } rows[] = {
      {"Type\\ShellEx\\ContextMenuHandlers\\KLVXP", {"Type\\ShellEx\\ContextMenuHandlers", "Type\\ShellEx"}},
      {"CLSID\\{60EBFDD7-9706-4289-8E24-FFDA3E4D3844}", {}},
      {"Type", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(RemovableParents(row.key), row.parents);
  }
}

// Removed rows are written into the key the Replaced row before them has
// just emptied, so nothing of an earlier registration stays beside them.
TEST(RegistryEntries, RemovedRowsLieInTheReplacedKeyBeforeThem) {
  // Holds the key of the latest Replaced row seen so far.
  std::string replaced;
  for (const RegistryEntry& entry : kRegistryEntries) {
    SCOPED_TRACE(entry.key);
    if (entry.rule == KeyRule::Replaced) replaced = entry.key;
    if (entry.rule != KeyRule::Removed) continue;
    // A Removed row that comes before any Replaced row fails here.
    ASSERT_FALSE(replaced.empty());
    std::string key = entry.key;
    // `rfind(..., 0) == 0` is a prefix test; the added backslash keeps a sibling such as "Key2"
    // from matching "Key".
    EXPECT_TRUE(key == replaced || key.rfind(replaced + "\\", 0) == 0) << key << " is not in " << replaced;
  }
}

}  // namespace
