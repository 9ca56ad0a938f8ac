// The registry table's shape, its placeholders and detail lists, and where
// registration finds the property schema.
#include "registry_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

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
  for (const char* extension : {".fit", ".fts", ".fits", ".fz"}) {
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
    EXPECT_EQ(ExpandRegistryText(row.text, {{"%MODULE%", "C:\\Program Files\\Kelvra\\KelvraShell.dll"},
                                            {"%SURROGATE%", "{6d2b5079-2f0b-48dd-ab7f-97cec514d30b}"}}),
              row.expected);
  }
  EXPECT_EQ(ExpandRegistryText("%MODULE%", {{"%MODULE%", "%SURROGATE%"}, {"%SURROGATE%", "x"}}), "%SURROGATE%")
      << "replacements are not scanned again";
}

// The names of a "prop:" list.
std::vector<std::string> ListedNames(const char* list) {
  std::vector<std::string> names;
  std::string text = list;
  if (text.rfind("prop:", 0) != 0) return names;
  for (size_t start = 5; start <= text.size();) {
    const size_t end = std::min(text.find(';', start), text.size());
    names.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// Every row of every file type with this value name holds the same list.
std::vector<std::string> ListOf(const char* valueName) {
  const char* data = nullptr;
  for (const RegistryEntry& entry : kRegistryEntries) {
    if (entry.valueName == nullptr || std::string(entry.valueName) != valueName) continue;
    if (data != nullptr) {
      EXPECT_STREQ(entry.data, data) << entry.key;
    }
    data = entry.data;
  }
  EXPECT_NE(data, nullptr) << valueName;
  return data != nullptr ? ListedNames(data) : std::vector<std::string>();
}

bool Lists(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The header's columns and the measured ones.
const char* const kColumns[] = {
    "Kelvra.FITS.Filter",          "Kelvra.FITS.ImageType",      "Kelvra.FITS.Gain",
    "Kelvra.FITS.Offset",          "Kelvra.FITS.SensorTemperature", "Kelvra.FITS.SetTemperature",
    "Kelvra.FITS.Binning",         "Kelvra.FITS.FocuserPosition", "Kelvra.FITS.Airmass",
    "Kelvra.FITS.RightAscension",  "Kelvra.FITS.Declination",    "Kelvra.FITS.Telescope",
    "Kelvra.FITS.PixelSize",       "System.Photo.FocalLength",   "Kelvra.FITS.Stars",
    "Kelvra.FITS.HFR",             "Kelvra.FITS.FWHM",           "Kelvra.FITS.Eccentricity",
    "Kelvra.FITS.Background",      "Kelvra.FITS.Noise"};

TEST(RegistryTable, DetailListsNameEveryColumn) {
  for (const char* list : {"FullDetails", "PreviewDetails"}) {
    const std::vector<std::string> names = ListOf(list);
    for (const char* column : kColumns) EXPECT_TRUE(Lists(names, column)) << list << " lacks " << column;
  }
  // A tooltip has room for the columns a night's frames are told apart by.
  const std::vector<std::string> tip = ListOf("InfoTip");
  for (const char* column : {"Kelvra.FITS.ImageType", "Kelvra.FITS.Filter", "Kelvra.FITS.Binning", "Kelvra.FITS.Gain",
                             "Kelvra.FITS.SensorTemperature", "Kelvra.FITS.Stars", "Kelvra.FITS.HFR"}) {
    EXPECT_TRUE(Lists(tip, column)) << "InfoTip lacks " << column;
  }
}

TEST(RegistryTable, DetailListsNameEachPropertyOnceAndNoComment) {
  for (const char* list : {"FullDetails", "PreviewDetails", "InfoTip"}) {
    const std::vector<std::string> names = ListOf(list);
    ASSERT_FALSE(names.empty()) << list;
    std::set<std::string> seen;
    for (const std::string& name : names) {
      EXPECT_TRUE(seen.insert(name).second) << list << " names " << name << " twice";
      EXPECT_TRUE(name.rfind("System.", 0) == 0 || name.rfind("Kelvra.FITS.", 0) == 0) << list << ": " << name;
    }
    // The handler no longer sums the keywords up in a comment.
    EXPECT_FALSE(Lists(names, "System.Comment")) << list;
  }
}

TEST(RegistryTable, PropertySchemaLiesBesideTheModule) {
  const struct {
    const char* module;
    const char* schema;
  } rows[] = {
      {"C:\\Program Files\\Kelvra\\KelvraShell.dll", "C:\\Program Files\\Kelvra\\KelvraShell.propdesc"},
      {"c:\\program files\\kelvra\\kelvrashell.dll", "c:\\program files\\kelvra\\KelvraShell.propdesc"},
      {"Z:\\build.x64\\shell\\KelvraShell.dll", "Z:\\build.x64\\shell\\KelvraShell.propdesc"},
      {"\\\\?\\C:\\very\\deep\\Other.dll", "\\\\?\\C:\\very\\deep\\KelvraShell.propdesc"},
      {"\\\\server\\share\\KelvraShell.dll", "\\\\server\\share\\KelvraShell.propdesc"},
      {"/opt/wine/KelvraShell.dll", "/opt/wine/KelvraShell.propdesc"},
      {"C:\\KelvraShell.dll", "C:\\KelvraShell.propdesc"},
      {"KelvraShell.dll", "KelvraShell.propdesc"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.module);
    EXPECT_EQ(PropertySchemaPath(row.module), row.schema);
  }
}

}  // namespace
