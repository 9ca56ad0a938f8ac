// What the three classes of this module (thumbnail provider, property
// handler, preview handler) do alike as COM objects: a reference count that
// starts at one, a module lock held while the object lives, QueryInterface
// over the interfaces the class lists (the first also answers IUnknown), and
// the creation that the class factory calls.
#pragma once
#include <windows.h>

#include <new>

#include "module.h"

// Class derives from ShellObject<Class, Interfaces...> and implements the
// interfaces' own methods; Class is deleted by the last Release.
template <typename Class, typename FirstInterface, typename... MoreInterfaces>
class ShellObject : public FirstInterface, public MoreInterfaces... {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(FirstInterface))) {
      *out = static_cast<FirstInterface*>(this);
    } else {
      // The first interface of the list whose identifier is riid, if any.
      ((IsEqualIID(riid, __uuidof(MoreInterfaces)) && (*out = static_cast<MoreInterfaces*>(this)) != nullptr) ||
       ...);
    }
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG refs = --refs_;
    if (refs == 0) delete static_cast<Class*>(this);
    return refs;
  }

 protected:
  ShellObject() { LockModule(); }
  ~ShellObject() { UnlockModule(); }

 private:
  ULONG refs_ = 1;
};

// The class factory's CreateInstance for Class: no aggregation, and the
// object is gone again when riid is not one of its interfaces.
template <typename Class>
HRESULT CreateShellObject(IUnknown* outer, REFIID riid, void** out) {
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  auto* object = new (std::nothrow) Class;
  if (object == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = object->QueryInterface(riid, out);
  object->Release();
  return hr;
}
