// KLVXP's in-process COM server: the module entry point, the module lock
// count, the cached class factory of CFitsViewMenu, and the registration that
// attaches the class to the file type of ".fit".
// Kept in step with thumbnail/server.cpp, the other extension's server: the
// same sections in the same order under the same names. The two modules
// share no code.
#include "server.h"

#include <shlwapi.h>

#include <new>
#include <string>

#include "file_type_value.h"
#include "fits_view_menu.h"
#include "registry_entries.h"

// --- Module state ------------------------------------------------------------

HINSTANCE TheModule;  // set at process attach

namespace {

LONG LockCount;                // changed only by LockModule and UnlockModule
CRITICAL_SECTION FactoryLock;  // guards the first creation of CachedFactory
IClassFactory* CachedFactory;  // holds one reference of its own until process detach

}  // namespace

// --- Module lock -------------------------------------------------------------

void LockModule() { InterlockedIncrement(&LockCount); }
void UnlockModule() { InterlockedDecrement(&LockCount); }

namespace {

// --- Class factory -----------------------------------------------------------

// The module keeps one reference to its factory for its whole life; while
// anyone else holds one too, the factory holds a module lock.
class ClassFactory final : public IClassFactory {
 public:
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
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    return CFitsViewMenu_CreateInstance(outer, riid, out);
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
};

// --- Registration ------------------------------------------------------------

HKEY RootKey(RegistryRoot root) { return root == RegistryRoot::ClassesRoot ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE; }

HRESULT ModulePath(char (&path)[MAX_PATH]) {
  const DWORD length = GetModuleFileNameA(TheModule, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  return S_OK;
}

// The file type of ".fit". The key must open for writing as well: a mapping
// this user cannot change is not one to register under.
bool ReadFitFileType(std::string* fileType) {
  static_assert(kValueString == REG_SZ && kValueExpandString == REG_EXPAND_SZ && kValueMultiString == REG_MULTI_SZ,
                "value types");
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ".fit", 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return false;
  BYTE data[kFileTypeBufferSize];
  DWORD type = REG_NONE, size = sizeof data;
  LONG status = RegQueryValueExA(key, nullptr, nullptr, &type, data, &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && FileTypeFromValue(type, data, size, fileType);
}

// Shell extensions need approving only from Windows NT 4.0 on.
bool IsNt4OrLater() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 4;
}

LONG SetStringValue(HKEY root, const std::string& key, const char* valueName, const std::string& data) {
  HKEY handle;
  LONG status = RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                                &handle, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExA(handle, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>(data.size() + 1));
  RegCloseKey(handle);
  return status;
}

// Deletes a key and everything below it; a key that is not there counts as
// deleted.
LONG DeleteKeyTree(HKEY root, const std::string& key) {
  DWORD status = SHDeleteKeyA(root, key.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<LONG>(status);
}

bool KeyIsEmpty(HKEY root, const std::string& key) {
  HKEY handle;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0, values = 0;
  LONG status = RegQueryInfoKeyA(handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                 nullptr, nullptr, nullptr);
  RegCloseKey(handle);
  return status == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

// The replacements of one registration or unregistration.
struct Replacements {
  std::string fileType;
  std::string modulePath;
  std::string Expand(const char* text) const { return ExpandRegistryText(text, fileType, modulePath); }
};

// Without a usable file type for ".fit" there is nothing to register under.
HRESULT ReadReplacements(Replacements* replacements) {
  if (!ReadFitFileType(&replacements->fileType)) return E_INVALIDARG;
  char path[MAX_PATH];
  const HRESULT hr = ModulePath(path);
  if (SUCCEEDED(hr)) replacements->modulePath = path;
  return hr;
}

HRESULT WriteEntry(const RegistryEntry& entry, const Replacements& replacements) {
  HKEY root = RootKey(entry.root);
  std::string key = replacements.Expand(entry.key);
  std::string valueName = entry.valueName != nullptr ? replacements.Expand(entry.valueName) : "";
  const char* name = entry.valueName != nullptr ? valueName.c_str() : nullptr;
  std::string data = replacements.Expand(entry.data);
  switch (entry.rule) {
    case RegistryRule::ReplacedKey:
      if (LONG status = DeleteKeyTree(root, key); status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
      return HRESULT_FROM_WIN32(SetStringValue(root, key, name, data));
    case RegistryRule::InsideKey:
      return HRESULT_FROM_WIN32(SetStringValue(root, key, name, data));
    case RegistryRule::ApprovalValue:
      if (IsNt4OrLater()) SetStringValue(root, key, name, data);
      return S_OK;
  }
  return E_UNEXPECTED;
}

HRESULT RemoveEntry(const RegistryEntry& entry, const Replacements& replacements) {
  HKEY root = RootKey(entry.root);
  std::string key = replacements.Expand(entry.key);
  switch (entry.rule) {
    case RegistryRule::ReplacedKey:
      if (LONG status = DeleteKeyTree(root, key); status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
      for (const std::string& parent : RemovableParents(key)) {
        if (!KeyIsEmpty(root, parent) || RegDeleteKeyA(root, parent.c_str()) != ERROR_SUCCESS) break;
      }
      return S_OK;
    case RegistryRule::InsideKey:
      return S_OK;  // went with its key
    case RegistryRule::ApprovalValue:
      if (IsNt4OrLater()) {
        HKEY handle;
        if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | KEY_WRITE, &handle) == ERROR_SUCCESS) {
          RegDeleteValueA(handle, replacements.Expand(entry.valueName).c_str());
          RegCloseKey(handle);
        }
      }
      return S_OK;
  }
  return E_UNEXPECTED;
}

// Writes every row, forwards, stopping at the first failure.
HRESULT WriteRegistryEntries(const Replacements& replacements) {
  for (const RegistryEntry& entry : kRegistryEntries) {
    const HRESULT hr = WriteEntry(entry, replacements);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Removes every row, forwards (a ReplacedKey row takes its InsideKey rows
// with it), stopping at the first failure.
HRESULT RemoveRegistryEntries(const Replacements& replacements) {
  for (const RegistryEntry& entry : kRegistryEntries) {
    const HRESULT hr = RemoveEntry(entry, replacements);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

// --- Exports -----------------------------------------------------------------

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    TheModule = instance;
    InitializeCriticalSection(&FactoryLock);
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    if (CachedFactory != nullptr) CachedFactory->Release();
    CachedFactory = nullptr;
    DeleteCriticalSection(&FactoryLock);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_FitsViewMenu)) return CLASS_E_CLASSNOTAVAILABLE;
  EnterCriticalSection(&FactoryLock);
  if (CachedFactory == nullptr) CachedFactory = new (std::nothrow) ClassFactory;
  IClassFactory* factory = CachedFactory;
  LeaveCriticalSection(&FactoryLock);
  if (factory == nullptr) return E_OUTOFMEMORY;
  return factory->QueryInterface(riid, out);
}

STDAPI DllCanUnloadNow() { return InterlockedCompareExchange(&LockCount, 0, 0) == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
  Replacements replacements;
  HRESULT hr = ReadReplacements(&replacements);
  if (SUCCEEDED(hr)) hr = WriteRegistryEntries(replacements);
  return hr;
}

STDAPI DllUnregisterServer() {
  Replacements replacements;
  HRESULT hr = ReadReplacements(&replacements);
  if (SUCCEEDED(hr)) hr = RemoveRegistryEntries(replacements);
  return hr;
}
