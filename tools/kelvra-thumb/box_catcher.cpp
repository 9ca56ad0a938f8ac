#include "box_catcher.h"

#include <cstring>

#include "utf8_text.h"

namespace {

// Written by the replacement functions, read by TakeTexts; the handler runs
// on the thread that calls it, so one thread writes and reads.
std::string caughtTexts;

void Record(const std::string& caption, const std::string& text) {
  caughtTexts += (caughtTexts.empty() ? "" : "; ") + ("\"" + caption + "\": " + text);
}

int WINAPI CaughtBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
  Record(caption != nullptr ? Utf8FromAnsi(caption) : "Error", Utf8FromAnsi(text));
  return IDOK;
}

int WINAPI CaughtBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT) {
  Record(caption != nullptr ? Utf8(caption) : "Error", text != nullptr ? Utf8(text) : "");
  return IDOK;
}

// The import slot through which `module` calls `name` of user32.dll, or null.
void** ImportSlot(HMODULE module, const char* name) {
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name != 0; ++dll) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + dll->Name), "user32.dll") != 0) continue;
    if (dll->OriginalFirstThunk == 0) continue;  // names unknown once bound
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0) {
        return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
  }
  return nullptr;
}

void* Exchange(void** slot, void* function) {
  DWORD protection = 0;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) return nullptr;
  void* previous = *slot;
  *slot = function;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
  return previous;
}

}  // namespace

BoxCatcher::BoxCatcher(HMODULE module) {
  if (module == nullptr) return;
  messageBoxA_ = ImportSlot(module, "MessageBoxA");
  messageBoxW_ = ImportSlot(module, "MessageBoxW");
  if (messageBoxA_ != nullptr) originalA_ = Exchange(messageBoxA_, reinterpret_cast<void*>(&CaughtBoxA));
  if (messageBoxW_ != nullptr) originalW_ = Exchange(messageBoxW_, reinterpret_cast<void*>(&CaughtBoxW));
}

BoxCatcher::~BoxCatcher() {
  if (originalA_ != nullptr) Exchange(messageBoxA_, originalA_);
  if (originalW_ != nullptr) Exchange(messageBoxW_, originalW_);
}

std::string BoxCatcher::TakeTexts() {
  std::string texts;
  texts.swap(caughtTexts);
  return texts;
}
