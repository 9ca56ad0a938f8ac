// The in-process COM server of KelvraShell.dll: the module entry point, the
// lock count, one class factory per class, and the registration of the
// entries in registry_entries.h and of the columns' property schema. The three
// extensions' servers (foldermenu/, thumbnail/, shell/) have one shape: the
// same sections in the same order under the same names; they share no code.
#include "module.h"

#include <propsys.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "class_ids.h"
#include "preview_handler.h"
#include "preview_window.h"
#include "property_handler.h"
#include "registry_entries.h"
#include "thumbnail_provider.h"

// --- Module state ------------------------------------------------------------

HINSTANCE TheModule;  // set at process attach

namespace {

LONG LockCount;                // changed only by LockModule and UnlockModule
CRITICAL_SECTION FactoryLock;  // guards the first creation of each cached factory

}  // namespace

// --- Module lock -------------------------------------------------------------

void LockModule() { InterlockedIncrement(&LockCount); }
void UnlockModule() { InterlockedDecrement(&LockCount); }

namespace {

// --- Class factory -----------------------------------------------------------

using Creator = HRESULT (*)(IUnknown* outer, REFIID riid, void** out);

// The module keeps one reference to each factory it made; while anyone else
// holds one too, the factory keeps the module locked.
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(Creator create) : create_(create) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override {
    const LONG refs = InterlockedIncrement(&refs_);
    if (refs == 2) LockModule();
    return ULONG(refs);
  }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG refs = InterlockedDecrement(&refs_);
    if (refs == 1) UnlockModule();
    if (refs == 0) delete this;
    return ULONG(refs);
  }
  // An aggregating object may ask for IUnknown alone.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    return create_(outer, riid, out);
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) {
      LockModule();
    } else {
      UnlockModule();
    }
    return S_OK;
  }

 private:
  LONG refs_ = 1;
  Creator create_;
};

struct ClassEntry {
  const CLSID& clsid;
  Creator create;
  ClassFactory* cachedFactory;  // written under FactoryLock; released at process detach
};

ClassEntry Classes[] = {
    {CLSID_FitsThumbnailProvider, FitsThumbnailProvider_CreateInstance, nullptr},
    {CLSID_FitsPropertyHandler, FitsPropertyHandler_CreateInstance, nullptr},
    {CLSID_FitsPreviewHandler, FitsPreviewHandler_CreateInstance, nullptr},
};

// --- Registration ------------------------------------------------------------

HKEY RootKey(RegistryRoot root) { return root == RegistryRoot::ClassesRoot ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE; }

HRESULT ModulePath(std::string* path) {
  char text[MAX_PATH];
  const DWORD length = GetModuleFileNameA(TheModule, text, MAX_PATH);
  if (length == 0) return HRESULT_FROM_WIN32(GetLastError());
  if (length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  path->assign(text, length);
  return S_OK;
}

// Shell extensions need approving only from Windows NT 4.0 on.
bool IsNt4OrLater() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 4;
}

// Deletes a key and everything below it; a key that is not there counts as
// deleted.
LSTATUS DeleteKeyTree(HKEY root, const std::string& key) {
  const LSTATUS status = SHDeleteKeyA(root, key.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

bool KeyIsEmpty(HKEY root, const std::string& key) {
  HKEY handle;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0, values = 0;
  const LSTATUS status = RegQueryInfoKeyA(handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                          nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(handle);
  return status == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

// An empty name is the key's default value.
LSTATUS SetValue(HKEY key, const std::string& name, ValueKind kind, const std::string& data) {
  if (kind == ValueKind::Number) {
    const DWORD number = std::stoul(data);
    return RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  }
  return RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>(data.size() + 1));
}

// Numbers compare in their decimal form.
bool ValueHolds(HKEY key, const std::string& name, const std::string& data) {
  char text[2048];
  DWORD type = REG_NONE, size = sizeof text - 1;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS) {
    return false;
  }
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD number;
    memcpy(&number, text, sizeof number);
    return data == std::to_string(number);
  }
  text[size] = '\0';
  return type == REG_SZ && data == text;
}

// One row of the table with its placeholders replaced.
struct ExpandedEntry {
  std::string key, valueName, data;
  ExpandedEntry(const RegistryEntry& entry, const std::vector<Placeholder>& placeholders)
      : key(ExpandRegistryText(entry.key, placeholders)),
        valueName(ExpandRegistryText(entry.valueName != nullptr ? entry.valueName : "", placeholders)),
        data(ExpandRegistryText(entry.data != nullptr ? entry.data : "", placeholders)) {}
};

HRESULT WriteEntry(const RegistryEntry& entry, const std::vector<Placeholder>& placeholders) {
  if (entry.rule == KeyRule::Approval && !IsNt4OrLater()) return S_OK;
  const HKEY root = RootKey(entry.root);
  const ExpandedEntry row(entry, placeholders);
  LSTATUS status = entry.rule == KeyRule::Replaced ? DeleteKeyTree(root, row.key) : ERROR_SUCCESS;
  HKEY key;
  if (status == ERROR_SUCCESS) {
    status = RegCreateKeyExA(root, row.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  }
  if (status == ERROR_SUCCESS) {
    if (entry.data != nullptr) status = SetValue(key, row.valueName, entry.kind, row.data);
    RegCloseKey(key);
  }
  return entry.rule == KeyRule::Approval ? S_OK : HRESULT_FROM_WIN32(status);
}

// Whatever is missing already counts as removed.
HRESULT RemoveEntry(const RegistryEntry& entry, const std::vector<Placeholder>& placeholders) {
  if (entry.rule == KeyRule::Approval && !IsNt4OrLater()) return S_OK;
  const HKEY root = RootKey(entry.root);
  const ExpandedEntry row(entry, placeholders);
  if (entry.rule == KeyRule::Replaced) {
    if (const LSTATUS status = DeleteKeyTree(root, row.key); status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    for (const std::string& parent : RemovableParents(row.key)) {
      if (!KeyIsEmpty(root, parent) || RegDeleteKeyA(root, parent.c_str()) != ERROR_SUCCESS) break;
    }
    return S_OK;
  }
  HKEY key;
  if (RegOpenKeyExA(root, row.key.c_str(), 0, KEY_READ | KEY_SET_VALUE, &key) != ERROR_SUCCESS) return S_OK;
  if (entry.data != nullptr && ValueHolds(key, row.valueName, row.data)) RegDeleteValueA(key, row.valueName.c_str());
  RegCloseKey(key);
  if (entry.rule == KeyRule::Removed && KeyIsEmpty(root, row.key)) RegDeleteKeyA(root, row.key.c_str());
  return S_OK;
}

// Writes every row, forwards, parents before their children, stopping at the
// first failure.
HRESULT WriteRegistryEntries(const std::vector<Placeholder>& placeholders) {
  for (const RegistryEntry& entry : kRegistryEntries) {
    const HRESULT hr = WriteEntry(entry, placeholders);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Removes every row, backwards, children before their parents, stopping at
// the first failure.
HRESULT RemoveRegistryEntries(const std::vector<Placeholder>& placeholders) {
  for (size_t i = ARRAYSIZE(kRegistryEntries); i-- > 0;) {
    const HRESULT hr = RemoveEntry(kRegistryEntries[i], placeholders);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The preview handler's surrogate is the one of the module's bitness: on
// 64-bit Windows a 32-bit module needs the one for 32-bit handlers.
HRESULT ReadPlaceholders(std::vector<Placeholder>* placeholders) {
  std::string modulePath;
  HRESULT hr = ModulePath(&modulePath);
  BOOL wow64 = FALSE;
  if (SUCCEEDED(hr) && sizeof(void*) == 4 && !IsWow64Process(GetCurrentProcess(), &wow64)) {
    hr = HRESULT_FROM_WIN32(GetLastError());
  }
  *placeholders = {{"%MODULE%", modulePath}, {"%SURROGATE%", wow64 ? kWow64PreviewSurrogate : kNativePreviewSurrogate}};
  return hr;
}

// The property schema beside the module, as the wide path propsys takes;
// no character of the ANSI code page takes more than one wide character.
std::wstring SchemaPath() {
  std::string modulePath;
  ModulePath(&modulePath);
  const std::string path = PropertySchemaPath(modulePath);
  std::wstring wide(path.size(), L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), int(path.size()), &wide[0], int(wide.size()));
  wide.resize(length > 0 ? size_t(length) : 0);
  return wide;
}

}  // namespace

// --- Exports -----------------------------------------------------------------

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    TheModule = instance;
    InitializeCriticalSection(&FactoryLock);
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    for (ClassEntry& entry : Classes) {
      if (entry.cachedFactory != nullptr) entry.cachedFactory->Release();
      entry.cachedFactory = nullptr;
    }
    DeleteCriticalSection(&FactoryLock);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  for (ClassEntry& entry : Classes) {
    if (!IsEqualCLSID(clsid, entry.clsid)) continue;
    EnterCriticalSection(&FactoryLock);
    if (entry.cachedFactory == nullptr) entry.cachedFactory = new (std::nothrow) ClassFactory(entry.create);
    ClassFactory* factory = entry.cachedFactory;
    LeaveCriticalSection(&FactoryLock);
    if (factory == nullptr) return E_OUTOFMEMORY;
    return factory->QueryInterface(riid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() {
  if (InterlockedCompareExchange(&LockCount, 0, 0) != 0) return S_FALSE;
  UnregisterPreviewWindowClass();
  return S_OK;
}

// Registers the columns' schema, which the rows' detail lists name, before
// the rows.
STDAPI DllRegisterServer() {
  std::vector<Placeholder> placeholders;
  HRESULT hr = ReadPlaceholders(&placeholders);
  if (SUCCEEDED(hr)) hr = PSRegisterPropertySchema(SchemaPath().c_str());
  if (SUCCEEDED(hr)) hr = WriteRegistryEntries(placeholders);
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return hr;
}

// Wine does not implement unregistering a schema: its failure does not fail
// unregistration.
STDAPI DllUnregisterServer() {
  std::vector<Placeholder> placeholders;
  HRESULT hr = ReadPlaceholders(&placeholders);
  if (SUCCEEDED(hr)) hr = RemoveRegistryEntries(placeholders);
  if (SUCCEEDED(hr)) PSUnregisterPropertySchema(SchemaPath().c_str());
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return hr;
}
