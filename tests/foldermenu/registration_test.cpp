// Registration and unregistration of KLVXP in the real registry: through
// regsvr32 as the installer runs it, and through the exports in this process
// where the exact result matters.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "klvxp_module.h"

namespace klvxptest {
namespace {

using namespace std::string_literals;

// Every table root other than ClassesRoot is read from HKEY_LOCAL_MACHINE.
HKEY Root(const RegistryEntry& entry) {
  return entry.root == RegistryRoot::ClassesRoot ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE;
}

// Fills the three placeholders with the class text, the given file type and the full path of the
// build tree's module, so rows compare against what this run's module writes.
std::string Expand(const char* text, const std::string& fileType) {
  return ExpandRegistryText(text, {{"%CLSID%", kClsidText}, {"%FILE%", fileType}, {"%MODULE%", KlvxpPath()}});
}

// Every row of the table, with its replacements, as the registry holds it.
void ExpectTableWritten(const std::string& fileType, bool approval) {
  for (const RegistryEntry& entry : kRegistryEntries) {
    std::string key = Expand(entry.key, fileType);
    // A row without a value name means the default value: the empty name only labels the trace,
    // and a null name is what gets read.
    std::string name = entry.valueName != nullptr ? Expand(entry.valueName, fileType) : "";
    SCOPED_TRACE(key + " : " + name);
    wintest::RegistryValue value;
    bool present = wintest::ReadRegistryValue(Root(entry), key, entry.valueName != nullptr ? name.c_str() : nullptr,
                                              &value);
    // Approval rows are expected missing when `approval` is false, as in the Windows 98 run.
    if (entry.rule == KeyRule::Approval && !approval) {
      EXPECT_FALSE(present);
      continue;
    }
    // Stops this call at the first missing row, since `value` would be unread below.
    ASSERT_TRUE(present);
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
    // The module path may differ in case only.
    EXPECT_STRCASEEQ(ValueText(value).c_str(), Expand(entry.data, fileType).c_str());
  }
}

// Every key and value of the table is gone again.
void ExpectTableRemoved(const std::string& fileType) {
  // Approval rows name a value inside a shared key, so only the value named by the class text must
  // be absent; every other row is a whole key that must be gone.
  for (const RegistryEntry& entry : kRegistryEntries) {
    std::string key = Expand(entry.key, fileType);
    SCOPED_TRACE(key);
    if (entry.rule == KeyRule::Approval) {
      EXPECT_EQ(DefaultValue(Root(entry), key, kClsidText), "(absent)");
    } else {
      EXPECT_FALSE(wintest::KeyExists(Root(entry), key));
    }
  }
}

using Registration = RegistryTest;

// Runs the module the way the installer does, as a silent regsvr32 child process whose exit code
// must be 0 both ways.
TEST_F(Registration, Regsvr32WritesTheTableAndRemovesIt) {
  MapFit(kFileType);
  ASSERT_EQ(Regsvr32("/s"), 0u);
  ExpectTableWritten(kFileType, true);
  EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, ClassKey()), "KLVXP ContextMenu Shell Extension");
  EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, HandlerKey(kFileType)), kClsidText);
  EXPECT_EQ(DefaultValue(HKEY_LOCAL_MACHINE, kApprovedKey, kClsidText), "KLVXP Shell Extension");

  ASSERT_EQ(Regsvr32("/u /s"), 0u);
  ExpectTableRemoved(kFileType);
  // Keys that are not the module's own stay; the emptied ShellEx goes.
  EXPECT_TRUE(wintest::KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
  // The file type key predates registration and survives, while its ShellEx key, emptied of the
  // handler, is removed.
  EXPECT_TRUE(wintest::KeyExists(HKEY_CLASSES_ROOT, kFileType));
  EXPECT_FALSE(wintest::KeyExists(HKEY_CLASSES_ROOT, kFileType + "\\ShellEx"s));
}

// Only the three string types with a file type of at most 39 characters register; kFileType has 17
// characters, so FileType39 adds 22 'x' and FileType40 one more, which is rejected.
TEST_F(Registration, FileTypeOfFit) {
  const struct {
    const char* label;
    DWORD type;
    std::string bytes;
    HRESULT expected;
    std::string fileType;  // where the handler key goes, or where nothing may appear
  } rows[] = {
      {"string", REG_SZ, kFileType + "\0"s, S_OK, kFileType},
      {"expandable string", REG_EXPAND_SZ, kFileType + "\0"s, S_OK, kFileType},
      {"multi-string", REG_MULTI_SZ, kFileType + "\0\0"s, S_OK, kFileType},
      {"39 characters", REG_SZ, FileType39() + '\0', S_OK, FileType39()},
      {"40 characters", REG_SZ, FileType40() + '\0', E_INVALIDARG, FileType40()},
      {"number", REG_DWORD, "\x01\0\0\0"s, E_INVALIDARG, kFileType},
      {"empty string", REG_SZ, "\0"s, E_INVALIDARG, ""},
      {"backslash", REG_SZ, kFileType + "\\Nested\0"s, E_INVALIDARG, kFileType + "\\Nested"s},
  };
  // The fixture restores the registry only after the whole test, so each row remaps ".fit" and a
  // successful row unregisters before the next row runs.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    MapFit(row.type, row.bytes);
    HRESULT hr = Module().DllRegisterServer();
    EXPECT_EQ(hr, row.expected);
    if (row.expected == S_OK) {
      ExpectTableWritten(row.fileType, true);
      EXPECT_EQ(Module().DllUnregisterServer(), S_OK);
      ExpectTableRemoved(row.fileType);
    } else {
      // For the empty-string row the file type is "", so the top-level ShellEx key is checked
      // instead.
      EXPECT_TRUE(NothingRegistered(row.fileType));
      // Unregistration reads the same mapping, so it rejects the same values.
      EXPECT_EQ(Module().DllUnregisterServer(), E_INVALIDARG);
    }
  }
}

TEST_F(Registration, NoFileTypeMeansNothingWrittenOrRemoved) {
  // Without any ".fit" key neither direction has a file type to work on.
  UnmapFit();
  EXPECT_EQ(Module().DllRegisterServer(), E_INVALIDARG);
  EXPECT_EQ(Module().DllUnregisterServer(), E_INVALIDARG);
  EXPECT_TRUE(NothingRegistered(kFileType));

  // A ".fit" key without a default value, as the thumbnail extension makes it.
  MapFit(kFileType);
  ASSERT_EQ(Module().DllRegisterServer(), S_OK);
  HKEY fit;
  // Deletes only the default value, leaving the ".fit" key in place.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".fit", 0, KEY_ALL_ACCESS, &fit), ERROR_SUCCESS);
  RegDeleteValueA(fit, nullptr);
  RegCloseKey(fit);
  // Without the mapping, unregistration cannot find the handler key and removes nothing, not even
  // the class key or the approval value.
  EXPECT_EQ(Module().DllUnregisterServer(), E_INVALIDARG);
  ExpectTableWritten(kFileType, true);

  // Removing the whole key gives the same refusal.
  UnmapFit();
  EXPECT_EQ(Module().DllUnregisterServer(), E_INVALIDARG);
  ExpectTableWritten(kFileType, true);
}

TEST_F(Registration, RegisteringAgainReplacesTheKeys) {
  MapFit(kFileType);
  ASSERT_EQ(Module().DllRegisterServer(), S_OK);
  // Leftovers of an older registration, and an approval value with other data.
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (ClassKey() + "\\LocalServer32").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, HandlerKey(kFileType).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // The size 2 covers "1" and its terminator.
  RegSetValueExA(key, "Stale", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApprovedKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // The size 4 covers "old" and its terminator.
  RegSetValueExA(key, kClsidText, 0, REG_SZ, reinterpret_cast<const BYTE*>("old"), 4);
  RegCloseKey(key);

  ASSERT_EQ(Module().DllRegisterServer(), S_OK);
  EXPECT_FALSE(wintest::KeyExists(HKEY_CLASSES_ROOT, ClassKey() + "\\LocalServer32"));
  // Here DefaultValue reads the value named "Stale", not the default one.
  EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, HandlerKey(kFileType), "Stale"), "(absent)");
  EXPECT_EQ(DefaultValue(HKEY_LOCAL_MACHINE, kApprovedKey, kClsidText), "KLVXP Shell Extension");
  ExpectTableWritten(kFileType, true);
}

TEST_F(Registration, UnregisteringKeepsOtherHandlers) {
  MapFit(kFileType);
  ASSERT_EQ(Module().DllRegisterServer(), S_OK);
  const std::string other = kFileType + "\\ShellEx\\ContextMenuHandlers\\Other"s;
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, other.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);

  EXPECT_EQ(Module().DllUnregisterServer(), S_OK);
  ExpectTableRemoved(kFileType);
  // The sibling's survival also means ContextMenuHandlers and ShellEx, still not empty, were kept.
  EXPECT_TRUE(wintest::KeyExists(HKEY_CLASSES_ROOT, other));
}

// Unregistering with nothing registered succeeds, and so does repeating it.
TEST_F(Registration, UnregisteringWhatIsNotThereSucceeds) {
  MapFit(kFileType);
  EXPECT_EQ(Module().DllUnregisterServer(), S_OK);
  EXPECT_EQ(Module().DllUnregisterServer(), S_OK);
  EXPECT_TRUE(NothingRegistered(kFileType));
}

// Wine reports the Windows version of its per-program setting; regsvr32
// alone runs as Windows 98 here.
TEST_F(Registration, Windows98GetsEverythingButTheApprovalValue) {
  const char kAppDefaults[] = "Software\\Wine\\AppDefaults\\regsvr32.exe";
  // The fixture covers no HKEY_CURRENT_USER key, so this snapshot, taken before the key is
  // created, restores it when the test ends.
  wintest::RegistryKeySnapshot appDefaults(HKEY_CURRENT_USER, kAppDefaults);
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kAppDefaults, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size 6 covers "win98" and its terminator.
  RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
  RegCloseKey(key);
  MapFit(kFileType);

  // The version setting reaches only the regsvr32 process, so the exports loaded in this process
  // cannot take this path.
  ASSERT_EQ(Regsvr32("/s"), 0u);
  ExpectTableWritten(kFileType, false);

  // An approval value written by an NT registration stays on unregistration.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApprovedKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // The size 3 covers "nt" and its terminator.
  RegSetValueExA(key, kClsidText, 0, REG_SZ, reinterpret_cast<const BYTE*>("nt"), 3);
  RegCloseKey(key);
  ASSERT_EQ(Regsvr32("/u /s"), 0u);
  EXPECT_FALSE(wintest::KeyExists(HKEY_CLASSES_ROOT, ClassKey()));
  EXPECT_FALSE(wintest::KeyExists(HKEY_CLASSES_ROOT, HandlerKey(kFileType)));
  EXPECT_EQ(DefaultValue(HKEY_LOCAL_MACHINE, kApprovedKey, kClsidText), "nt");
}

TEST_F(Registration, ComActivatesTheRegisteredClass) {
  // COM must be initialised on this thread before CoCreateInstance; it is undone at the end.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  MapFit(kFileType);
  ASSERT_EQ(Module().DllRegisterServer(), S_OK);
  IContextMenu* menu = nullptr;
  EXPECT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IContextMenu, reinterpret_cast<void**>(&menu)),
            S_OK);
  ASSERT_NE(menu, nullptr);
  menu->Release();

  ASSERT_EQ(Module().DllUnregisterServer(), S_OK);
  menu = reinterpret_cast<IContextMenu*>(1);
  EXPECT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IContextMenu, reinterpret_cast<void**>(&menu)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(menu, nullptr);
  CoUninitialize();
}

}  // namespace
}  // namespace klvxptest
