// Registration of vantel.dll through regsvr32, read back from the registry
// key by key, and unregistration. Every test leaves the registry as it found
// it: later tests share the Wine prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include "registry_entries.h"
#include "vantel_windows.h"

using namespace thumbtest;

namespace {

// Adjacent literals: the macro's text is joined onto "TypeLib\".
const char kTypeLibKey[] = "TypeLib\\" VANTEL_LIBID_TEXT;
const char kInterfaceKey[] = "Interface\\{71861ED9-B2A2-42E3-A4A6-87FA44CFF097}";
// A handler key under .fit\shellex that is not the module's own. Only
// AnotherHandlerKeepsTheShellexKey creates it, and it deletes it again.
const char kForeignHandler[] = ".fit\\shellex\\{00021500-0000-0000-C000-000000000046}";

// The table's "%MODULE%" stands for the module's path. It is replaced by VantelPath() before
// comparing.
std::string Expected(const RegistryEntry& entry) {
  return ExpandRegistryText(entry.data, {{"%MODULE%", VantelPath()}});
}

// Every key in the table must exist. Where an entry has data, the named value, or the default
// value when valueName is null, must equal the expanded text.
void ExpectRegistered() {
  for (const RegistryEntry& entry : kRegistryEntries) {
    SCOPED_TRACE(std::string(entry.key) + (entry.valueName != nullptr ? std::string(" : ") + entry.valueName : ""));
    EXPECT_TRUE(wintest::KeyExists(HKEY_CLASSES_ROOT, entry.key));
    if (entry.data != nullptr) {
      EXPECT_EQ(RegistryString(entry.key, entry.valueName), Expected(entry));
    }
  }
}

// After unregistering, entries marked KeyRule::Kept must remain and every other entry must be
// gone. The type library and interface keys are checked apart from the table.
void ExpectUnregistered() {
  for (const RegistryEntry& entry : kRegistryEntries) {
    SCOPED_TRACE(entry.key);
    EXPECT_EQ(wintest::KeyExists(HKEY_CLASSES_ROOT, entry.key), entry.rule == KeyRule::Kept);
  }
  EXPECT_FALSE(wintest::KeyExists(HKEY_CLASSES_ROOT, kTypeLibKey));
  EXPECT_FALSE(wintest::KeyExists(HKEY_CLASSES_ROOT, kInterfaceKey));
}

std::string ModuleFolder() {
  std::string path = VantelPath();
  // With no backslash, find_last_of gives npos, and substr(0, npos) keeps the whole path.
  return path.substr(0, path.find_last_of('\\'));
}

class Registration : public testing::Test {
 protected:
  // Failing here, before any registering, reports a leftover registration instead of letting it
  // pass a test. TearDown unregisters after every test, whatever its outcome.
  void SetUp() override { ASSERT_FALSE(wintest::KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" VANTEL_CLSID_TEXT)) << "registered before the test"; }
  void TearDown() override { Regsvr32("/u "); }
};

TEST_F(Registration, WritesEveryEntryAndTheTypeLibrary) {
  // An empty option registers. 0 is regsvr32's success code.
  ASSERT_EQ(Regsvr32(""), 0u);
  ExpectRegistered();
  // The entries the shell follows to the module.
  EXPECT_EQ(RegistryString(".fits\\shellex\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}", nullptr),
            "{5BA116C3-6A83-4FFB-8201-D904D2AC7ED0}");
  EXPECT_EQ(RegistryString("CLSID\\" VANTEL_CLSID_TEXT "\\InprocServer32", nullptr), VantelPath());
  EXPECT_EQ(RegistryString("CLSID\\" VANTEL_CLSID_TEXT "\\InprocServer32", "ThreadingModel"), "Apartment");
  // The type library, with the module's folder for help.
  EXPECT_EQ(RegistryString(std::string(kTypeLibKey) + "\\1.0", nullptr), "Fits Thumbnail Type Library");
  EXPECT_EQ(RegistryString(std::string(kTypeLibKey) + "\\1.0\\HELPDIR", nullptr), ModuleFolder());
  EXPECT_EQ(RegistryString(std::string(kTypeLibKey) + "\\1.0\\0\\win64", nullptr), VantelPath());
  EXPECT_EQ(RegistryString(kInterfaceKey, nullptr), "IfitsformatExtractor");
}

TEST_F(Registration, UnregisteringRemovesAllButTheSharedKeys) {
  ASSERT_EQ(Regsvr32(""), 0u);
  ASSERT_EQ(Regsvr32("/u "), 0u);
  ExpectUnregistered();
  EXPECT_TRUE(wintest::KeyExists(HKEY_CLASSES_ROOT, ".fit"));
  EXPECT_TRUE(wintest::KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
  // A second unregister must also succeed.
  EXPECT_EQ(Regsvr32("/u "), 0u) << "unregistering what is gone succeeds";
}

TEST_F(Registration, RegisteringAgainReplacesTheClassKey) {
  ASSERT_EQ(Regsvr32(""), 0u);
  HKEY key;
  // A stray value, a stray key under Programmable and a stray subkey are planted before
  // registering again. All three must be gone afterwards, so the class key is rebuilt, not merged
  // into.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\" VANTEL_CLSID_TEXT, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // Two bytes: "x" and its terminating zero, which a REG_SZ size includes.
  ASSERT_EQ(RegSetValueExA(key, "Stray", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\" VANTEL_CLSID_TEXT "\\Programmable\\Stray", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\" VANTEL_CLSID_TEXT "\\StrayKey", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);

  ASSERT_EQ(Regsvr32(""), 0u);
  ExpectRegistered();
  // RegistryString reports an absent value as "<missing>".
  EXPECT_EQ(RegistryString("CLSID\\" VANTEL_CLSID_TEXT, "Stray"), "<missing>");
  EXPECT_FALSE(wintest::KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" VANTEL_CLSID_TEXT "\\Programmable\\Stray"));
  EXPECT_FALSE(wintest::KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" VANTEL_CLSID_TEXT "\\StrayKey"));
}

TEST_F(Registration, AnotherHandlerKeepsTheShellexKey) {
  ASSERT_EQ(Regsvr32(""), 0u);
  HKEY key;
  // Another handler's key under .fit\shellex must keep that shellex key alive through
  // unregistering. The module's own key under it is removed, and .fts and .fits lose their shellex
  // keys entirely.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, kForeignHandler, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(Regsvr32("/u "), 0u);
  EXPECT_TRUE(wintest::KeyExists(HKEY_CLASSES_ROOT, ".fit\\shellex"));
  EXPECT_TRUE(wintest::KeyExists(HKEY_CLASSES_ROOT, kForeignHandler));
  EXPECT_FALSE(wintest::KeyExists(HKEY_CLASSES_ROOT, ".fit\\shellex\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}"));
  EXPECT_FALSE(wintest::KeyExists(HKEY_CLASSES_ROOT, ".fts\\shellex"));
  EXPECT_FALSE(wintest::KeyExists(HKEY_CLASSES_ROOT, ".fits\\shellex"));
  // The foreign key goes first. RegDeleteKeyA removes only keys without subkeys, and .fit\shellex
  // then has none, so the registry is left as the test found it.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, kForeignHandler), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, ".fit\\shellex"), ERROR_SUCCESS);
}

}  // namespace
