// The property handler: IInitializeWithStream reads the header once, and
// IPropertyStore answers from the values it gave. Nothing can be written.
#include "property_handler.h"

#include <propsys.h>

#include <new>
#include <string>
#include <vector>

#include "fits_image.h"
#include "module.h"
#include "property_values.h"
#include "stream_source.h"

namespace {

class FitsPropertyHandler final : public IPropertyStore,
                                  public IPropertyStoreCapabilities,
                                  public IInitializeWithStream {
 public:
  FitsPropertyHandler() { LockModule(); }
  ~FitsPropertyHandler() {
    for (PropertyValue& property : values_) PropVariantClear(&property.value);
    UnlockModule();
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyStore)) {
      *out = static_cast<IPropertyStore*>(this);
    } else if (IsEqualIID(riid, IID_IPropertyStoreCapabilities)) {
      *out = static_cast<IPropertyStoreCapabilities*>(this);
    } else if (IsEqualIID(riid, IID_IInitializeWithStream)) {
      *out = static_cast<IInitializeWithStream*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }

  // Reads only the header; the stream is not kept.
  STDMETHODIMP Initialize(IStream* stream, DWORD) override {
    if (stream == nullptr) return E_POINTER;
    if (initialized_) return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    StreamByteSource source(stream);
    FitsImageInfo info;
    std::string reason;
    try {
      if (!ReadImageInfo(source, &info, &reason)) return source.RefusalCode();
      AppendPropertyValues(PropertiesOf(info), &values_);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    initialized_ = true;
    return S_OK;
  }

  STDMETHODIMP GetCount(DWORD* count) override {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<DWORD>(values_.size());
    return S_OK;
  }
  STDMETHODIMP GetAt(DWORD index, PROPERTYKEY* key) override {
    if (key == nullptr) return E_POINTER;
    *key = {};
    if (index >= values_.size()) return E_INVALIDARG;
    *key = values_[index].key;
    return S_OK;
  }
  // A property the file does not have is empty.
  STDMETHODIMP GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    PropVariantInit(value);
    for (const PropertyValue& property : values_) {
      if (IsEqualPropertyKey(property.key, key)) return PropVariantCopy(value, &property.value);
    }
    return S_OK;
  }
  STDMETHODIMP SetValue(REFPROPERTYKEY, REFPROPVARIANT) override { return STG_E_ACCESSDENIED; }
  STDMETHODIMP Commit() override { return STG_E_ACCESSDENIED; }
  STDMETHODIMP IsPropertyWritable(REFPROPERTYKEY) override { return S_FALSE; }

 private:
  ULONG refs_ = 1;
  bool initialized_ = false;          // set by Initialize once the header was read
  std::vector<PropertyValue> values_;  // filled by Initialize
};

}  // namespace

HRESULT FitsPropertyHandler_CreateInstance(REFIID riid, void** out) {
  auto* handler = new (std::nothrow) FitsPropertyHandler;
  if (handler == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = handler->QueryInterface(riid, out);
  handler->Release();
  return hr;
}
