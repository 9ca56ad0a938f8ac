#include "load_request.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "header_parser.h"
#include "pixel_decoder.h"
#include "rebuild_flags.h"
#include "report.h"

uint8_t* CopyDataBufferH = nullptr;
uint32_t fileSize = 0;
char filename[kPayloadNameLength];
char sfname[kPayloadNameLength];
uint8_t* WholeFile = nullptr;
int32_t fsize = 0;

int LoadRequestValid(uintptr_t dwData, const void* data, uint32_t cbData) {
  if (dwData != kLoadRequestMagic) {
    ReportDebugText("RIRU Dezeve Zuroda - OnCopyDataH() : dwData != 0xFEB11966");
    return 0;
  }
  if (data == nullptr || cbData < kPayloadMinLength) {
    ReportDebugText("RIRU Dezeve Zuroda - OnCopyDataH() : payload shorter than 271 bytes");
    return 0;
  }
  const char* name = static_cast<const char*>(data) + kPayloadNameOffset;
  if (memchr(name, 0, kPayloadNameLength) == nullptr) {
    ReportDebugText("RIRU Dezeve Zuroda - OnCopyDataH() : file name not terminated");
    return 0;
  }
  return 1;
}

const char* ShortName(const char* path) {
  size_t length = strlen(path);
  for (size_t i = length >= 2 ? length - 1 : 0; i-- > 0;) {
    if (path[i] == '\\') return path + i + 1;
  }
  return path;
}

int32_t FindEndRecord(const uint8_t* file, int32_t length) {
  for (int32_t offset = 0; offset < length - HEADERRECLENGTH; offset += HEADERRECLENGTH) {
    if (memcmp(file + offset, "END", 3) == 0) return offset;
  }
  return -1;
}

static void FreeWholeFile() {
  delete[] WholeFile;
  WholeFile = nullptr;
}

// Reads the whole file with one read; 0 when it cannot be opened or read.
static int ReadWholeFile(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return 0;
  long length = -1;
  if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
  int ok = 0;
  if (length >= 0 && length <= INT32_MAX && fseek(file, 0, SEEK_SET) == 0) {
    uint8_t* buffer = new (std::nothrow) uint8_t[length > 0 ? length : 1];
    if (buffer != nullptr && fread(buffer, 1, length, file) == static_cast<size_t>(length)) {
      FreeWholeFile();
      WholeFile = buffer;
      fsize = static_cast<int32_t>(length);
      ok = 1;
    } else {
      delete[] buffer;
    }
  }
  fclose(file);
  return ok;
}

int DoReadPrepare(uint32_t* headerSize) {
  if (!ReadWholeFile(filename)) {
    ReportFailure("DoReadPrepare", "file cannot be opened or read");
    return 0;
  }
  // The identifier first: a file that is not FITS says so, whether or not
  // it happens to hold an END record.
  const char* first = reinterpret_cast<const char*>(WholeFile);
  if (fsize < HEADERRECLENGTH || !CheckIdentifier(first, first + 8, first + 10)) {
    // Nothing of this request is held while the box is open: a request that
    // arrives meanwhile replaces the file image freely.
    FreeWholeFile();
    ReportFailure("DoReadPrepare", "FITS identifier not found");
    ShowNotFitsBox();
    return 0;
  }
  int32_t end = FindEndRecord(WholeFile, fsize);
  if (end < 0) {
    ReportFailure("DoReadPrepare", "no END record");
    return 0;
  }
  *headerSize = static_cast<uint32_t>(end) + HEADERRECLENGTH;
  return 1;
}

int TakeLoadRequest(const void* data, uint32_t cbData, int* imageReplaced) {
  *imageReplaced = 0;
  delete[] CopyDataBufferH;
  CopyDataBufferH = new (std::nothrow) uint8_t[cbData];
  if (CopyDataBufferH == nullptr) {
    ReportDebugText("ZAD Uvazar - OnCopyDataH() : CopyDataBufferH creation failed");
    return 0;
  }
  memcpy(CopyDataBufferH, data, cbData);
  NewHeaderData = 1;
  memcpy(&fileSize, CopyDataBufferH, sizeof fileSize);
  memcpy(filename, CopyDataBufferH + kPayloadNameOffset, kPayloadNameLength);

  // The previous image, its header and its name stay unless the new file is
  // read, recognised and decodable in full.
  uint32_t headerSize = 0;
  if (DoReadPrepare(&headerSize) && DoReadStart(WholeFile, headerSize, fsize)) {
    DoReadContinue();
    strcpy(sfname, ShortName(filename));
    firstLoad = 1;
    NewBitmapData = 1;
    *imageReplaced = 1;
  }
  FreeWholeFile();
  return 1;
}

void FreeRequestCopy() {
  delete[] CopyDataBufferH;
  CopyDataBufferH = nullptr;
}

void FreeLoadedImage() {
  FreeParsedImage();
  FreeWholeFile();
  FreeRequestCopy();
}
