// The property handler: IInitializeWithStream reads the header once, and
// IPropertyStore answers from the values it gave. The measured columns
// (stars, HFR, FWHM, eccentricity, sky and noise) read the whole image, so
// they are measured only when one of them is first asked for, through the
// stream kept for that, which is then given back. A frame whose data end
// early (still being written) gets its header's values and no measured
// ones. Nothing can be written.
#include "property_handler.h"

#include <propsys.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "fits_image.h"
#include "frame_quality.h"
#include "image_rows.h"
#include "property_values.h"
#include "shell_object.h"
#include "stream_source.h"

namespace {

class FitsPropertyHandler final
    : public ShellObject<FitsPropertyHandler, IPropertyStore, IPropertyStoreCapabilities, IInitializeWithStream> {
 public:
  ~FitsPropertyHandler() {
    for (PropertyValue& property : values_) PropVariantClear(&property.value);
    if (stream_ != nullptr) stream_->Release();
  }

  // Reads only the header; the stream is kept for the measured columns of
  // an image whose data are whole.
  STDMETHODIMP Initialize(IStream* stream, DWORD) override {
    if (stream == nullptr) return E_POINTER;
    if (initialized_) return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    StreamByteSource source(stream);
    std::string reason;
    try {
      const bool whole = ReadImageInfo(source, &info_, &reason);
      if (!whole && !info_.described) return source.RefusalCode();
      AppendPropertyValues(PropertiesOf(info_), &values_);
      if (whole) {
        stream_ = stream;
        stream_->AddRef();
      }
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    initialized_ = true;
    return S_OK;
  }

  // The header's values, then the measured columns' keys while they can
  // still be measured (listing them measures nothing).
  STDMETHODIMP GetCount(DWORD* count) override {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<DWORD>(values_.size() + (stream_ != nullptr ? ARRAYSIZE(kQualityKeys) : 0));
    return S_OK;
  }
  STDMETHODIMP GetAt(DWORD index, PROPERTYKEY* key) override {
    if (key == nullptr) return E_POINTER;
    *key = {};
    DWORD count = 0;
    GetCount(&count);
    if (index >= count) return E_INVALIDARG;
    *key = index < values_.size() ? values_[index].key : kQualityKeys[index - values_.size()];
    return S_OK;
  }
  // A property the file does not have is empty.
  STDMETHODIMP GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    PropVariantInit(value);
    if (stream_ != nullptr && IsQualityKey(key)) {
      try {
        Measure();
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
    }
    for (const PropertyValue& property : values_) {
      if (IsEqualPropertyKey(property.key, key)) return PropVariantCopy(value, &property.value);
    }
    return S_OK;
  }
  STDMETHODIMP SetValue(REFPROPERTYKEY, REFPROPVARIANT) override { return STG_E_ACCESSDENIED; }
  STDMETHODIMP Commit() override { return STG_E_ACCESSDENIED; }
  STDMETHODIMP IsPropertyWritable(REFPROPERTYKEY) override { return S_FALSE; }

 private:
  static bool IsQualityKey(REFPROPERTYKEY key) {
    for (const PROPERTYKEY& quality : kQualityKeys) {
      if (IsEqualPropertyKey(quality, key)) return true;
    }
    return false;
  }

  // Measures the frame once and gives the stream back; a frame that cannot
  // be measured keeps those columns empty.
  void Measure() {
    StreamByteSource source(stream_);
    stream_->Release();
    stream_ = nullptr;
    std::unique_ptr<ImageRows> rows = OpenImageRows(source, info_);
    FrameQuality quality;
    std::string reason;
    if (MeasureFrame(*rows, info_.width, info_.height, info_.planes, info_.bayer != BayerPattern::kNone, &quality,
                     &reason)) {
      AppendQualityValues(quality, &values_);
    }
  }

  bool initialized_ = false;           // set by Initialize once the header was read
  FitsImageInfo info_;                 // read by Initialize
  IStream* stream_ = nullptr;          // from Initialize until the frame is measured
  std::vector<PropertyValue> values_;  // the header's, from Initialize; the measured ones, from Measure
};

}  // namespace

HRESULT FitsPropertyHandler_CreateInstance(IUnknown* outer, REFIID riid, void** out) {
  return CreateShellObject<FitsPropertyHandler>(outer, riid, out);
}
