// The thumbnail provider as the shell's thumbnail process uses it: made by
// CLSID, initialised with a stream on the file, asked for one size.
#include <windows.h>
#include <thumbcache.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "class_ids.h"
#include "shell_windows.h"
#include "test_images.h"

using namespace shelltest;

namespace {

struct Thumbnail {
  HRESULT initialized = E_FAIL;
  HRESULT hr = E_FAIL;
  WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
  Pixels pixels;
};

Thumbnail ThumbnailOf(const std::string& path, UINT size) {
  Thumbnail thumbnail;
  IThumbnailProvider* provider = nullptr;
  thumbnail.initialized = CreateInitialized(CLSID_FitsThumbnailProvider, path, &provider);
  if (provider == nullptr) return thumbnail;
  HBITMAP bitmap = nullptr;
  if (SUCCEEDED(thumbnail.initialized)) thumbnail.hr = provider->GetThumbnail(size, &bitmap, &thumbnail.alpha);
  if (bitmap != nullptr) {
    thumbnail.pixels = ReadBitmap(bitmap);
    DeleteObject(bitmap);
  } else if (SUCCEEDED(thumbnail.hr)) {
    ADD_FAILURE() << "GetThumbnail succeeded without a bitmap";
  }
  provider->Release();
  return thumbnail;
}

// The picture size of an image at a requested size: the longer side is the
// size or the image's, whichever is smaller, the shorter one keeps the aspect.
void ExpectSize(const Thumbnail& thumbnail, int width, int height, UINT size) {
  const int longer = std::max(width, height), shorter = std::min(width, height);
  const int side = std::min<int>(int(size), longer);
  const int other = std::max(1, (shorter * side + longer / 2) / longer);
  EXPECT_EQ(thumbnail.pixels.width, width >= height ? side : other);
  EXPECT_EQ(thumbnail.pixels.height, width >= height ? other : side);
}

TEST(ThumbnailProvider, SizeAndAspectAtTheShellsSizes) {
  const std::string ramp = WriteTemp("ramp-1500x1000", RampImage(1500, 1000, 250, 8000));
  ASSERT_FALSE(ramp.empty());
  const struct {
    std::string path;
    int width, height;
  } images[] = {
      {ramp, 1500, 1000},
      {ReferencePath("int16_large.fits"), 420, 300},
      {ReferencePath("rgb_uint16.fits"), 24, 18},
      {ReferencePath("spectrum_1d.fits"), 300, 1},
      {ReferencePath("extension_image.fits"), 25, 16},
  };
  for (const auto& image : images) {
    for (UINT size : {32u, 96u, 256u, 1024u}) {
      SCOPED_TRACE(image.path + " at " + std::to_string(size));
      const Thumbnail thumbnail = ThumbnailOf(image.path, size);
      ASSERT_EQ(Hresult(thumbnail.hr), Hresult(S_OK));
      EXPECT_EQ(thumbnail.alpha, WTSAT_RGB);
      ExpectSize(thumbnail, image.width, image.height, size);
    }
  }
}

TEST(ThumbnailProvider, EveryReferenceImageGivesAPicture) {
  const std::vector<std::string> names = ReferenceCases(false);
  ASSERT_GT(names.size(), 10u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Thumbnail thumbnail = ThumbnailOf(ReferencePath(name + ".fits"), 96);
    EXPECT_EQ(Hresult(thumbnail.hr), Hresult(S_OK));
    EXPECT_GT(thumbnail.pixels.width, 0);
  }
}

// Brighter to the right, and the raised first rows at the top.
TEST(ThumbnailProvider, PictureTracksTheData) {
  const std::string path = WriteTemp("ramp-1200x800", RampImage(1200, 800, 200, 8000));
  ASSERT_FALSE(path.empty());
  for (UINT size : {96u, 256u}) {
    SCOPED_TRACE(size);
    const Thumbnail thumbnail = ThumbnailOf(path, size);
    ASSERT_EQ(Hresult(thumbnail.hr), Hresult(S_OK));
    const Pixels& p = thumbnail.pixels;
    const int bottom = p.height - 2, top = 1;
    const int left = p.width / 10, middle = p.width / 2, right = p.width * 9 / 10;
    EXPECT_LT(Grey(p.At(left, bottom)), Grey(p.At(middle, bottom)))
        << Hex(p.At(left, bottom)) << " " << Hex(p.At(middle, bottom));
    EXPECT_LT(Grey(p.At(middle, bottom)), Grey(p.At(right, bottom)))
        << Hex(p.At(middle, bottom)) << " " << Hex(p.At(right, bottom));
    EXPECT_GT(Grey(p.At(left, top)), Grey(p.At(left, bottom))) << Hex(p.At(left, top)) << " " << Hex(p.At(left, bottom));
    // Grey images give grey pixels.
    EXPECT_EQ(Red(p.At(middle, bottom)), Blue(p.At(middle, bottom))) << Hex(p.At(middle, bottom));
  }
}

TEST(ThumbnailProvider, ThreePlanesGiveColour) {
  const std::string path = WriteTemp("colour-ramp", ColourRamp(90, 60));
  ASSERT_FALSE(path.empty());
  const Thumbnail thumbnail = ThumbnailOf(path, 90);
  ASSERT_EQ(Hresult(thumbnail.hr), Hresult(S_OK));
  const uint32_t left = thumbnail.pixels.At(5, 30), right = thumbnail.pixels.At(84, 30);
  EXPECT_GT(Blue(left), Red(left)) << Hex(left);
  EXPECT_GT(Red(right), Blue(right)) << Hex(right);
}

TEST(ThumbnailProvider, RefusesASecondInitialize) {
  IThumbnailProvider* provider = nullptr;
  ASSERT_EQ(Hresult(CreateInitialized(CLSID_FitsThumbnailProvider, ReferencePath("uint8.fits"), &provider)),
            Hresult(S_OK));
  IInitializeWithStream* initialize = nullptr;
  ASSERT_EQ(provider->QueryInterface(IID_IInitializeWithStream, reinterpret_cast<void**>(&initialize)), S_OK);
  IStream* stream = OpenStream(ReferencePath("int16.fits"));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(Hresult(initialize->Initialize(stream, STGM_READ)),
            Hresult(HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED)));
  stream->Release();
  initialize->Release();
  // The first stream's picture still comes: 37 x 23.
  HBITMAP bitmap = nullptr;
  WTS_ALPHATYPE alpha;
  EXPECT_EQ(Hresult(provider->GetThumbnail(256, &bitmap, &alpha)), Hresult(S_OK));
  EXPECT_EQ(ReadBitmap(bitmap).width, 37);
  DeleteObject(bitmap);
  provider->Release();
}

TEST(ThumbnailProvider, MalformedFilesFailWithoutAWindow) {
  const std::vector<HWND> windowsBefore = ThreadWindows();
  std::vector<std::string> paths;
  for (const MalformedFile& file : MalformedFiles()) paths.push_back(WriteTemp(file.name, file.bytes));
  for (const std::string& name : ReferenceCases(true)) paths.push_back(ReferencePath(name + ".fits"));
  ASSERT_GT(paths.size(), MalformedFiles().size());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    ASSERT_FALSE(path.empty());
    const Thumbnail thumbnail = ThumbnailOf(path, 256);
    EXPECT_EQ(Hresult(thumbnail.initialized), Hresult(S_OK));
    EXPECT_TRUE(FAILED(thumbnail.hr)) << Hresult(thumbnail.hr);
    EXPECT_EQ(thumbnail.pixels.width, 0);
  }
  EXPECT_EQ(ThreadWindows().size(), windowsBefore.size());
}

TEST(ThumbnailProvider, CallsOutOfOrderFail) {
  IThumbnailProvider* provider = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FitsThumbnailProvider, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IThumbnailProvider),
                             reinterpret_cast<void**>(&provider)),
            S_OK);
  HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
  WTS_ALPHATYPE alpha = WTSAT_RGB;
  EXPECT_EQ(Hresult(provider->GetThumbnail(96, &bitmap, &alpha)), Hresult(E_UNEXPECTED)) << "before Initialize";
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_EQ(Hresult(provider->GetThumbnail(96, nullptr, &alpha)), Hresult(E_POINTER));
  provider->Release();
}

}  // namespace
