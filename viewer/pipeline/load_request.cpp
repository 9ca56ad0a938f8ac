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

namespace {

// The file of the request while it runs: its header blocks are read first,
// its data unit afterwards straight into the sample buffer.
FILE* requestFile = nullptr;

void CloseRequestFile() {
  if (requestFile != nullptr) fclose(requestFile);
  requestFile = nullptr;
}

// Opens `path` and takes its length into fsize; 0 when it cannot.
int OpenRequestFile(const char* path) {
  CloseRequestFile();
  requestFile = fopen(path, "rb");
  if (requestFile == nullptr) return 0;
  long length = -1;
  if (fseek(requestFile, 0, SEEK_END) == 0) length = ftell(requestFile);
  if (length < 0 || length > INT32_MAX || fseek(requestFile, 0, SEEK_SET) != 0) {
    CloseRequestFile();
    return 0;
  }
  fsize = static_cast<int32_t>(length);
  return 1;
}

// Appends the file's next `length` bytes to the `held` bytes of WholeFile.
int ReadMore(int32_t held, int32_t length) {
  uint8_t* buffer = new (std::nothrow) uint8_t[held + length > 0 ? held + length : 1];
  if (buffer == nullptr) return 0;
  if (held > 0) memcpy(buffer, WholeFile, held);
  FreeWholeFile();
  WholeFile = buffer;
  return fread(WholeFile + held, 1, length, requestFile) == static_cast<size_t>(length);
}

// Reads the data unit's bytes from `offset` of the request's file; those
// beyond its end are left to the caller.
uint32_t ReadDataUnit(uint32_t offset, uint8_t* into, uint32_t length) {
  if (offset >= static_cast<uint32_t>(fsize) || fseek(requestFile, static_cast<long>(offset), SEEK_SET) != 0) return 0;
  return static_cast<uint32_t>(fread(into, 1, length, requestFile));
}

}  // namespace

int DoReadPrepare(uint32_t* headerSize) {
  if (!OpenRequestFile(filename) || !ReadMore(0, fsize < HEADERSIZE ? fsize : HEADERSIZE)) {
    FreeWholeFile();
    CloseRequestFile();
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
    CloseRequestFile();
    ReportFailure("DoReadPrepare", "FITS identifier not found");
    ShowNotFitsBox();
    return 0;
  }
  // More blocks, twice as many each time, until END is among the records
  // read. A record counts only when the file goes on after it, as it does
  // for FindEndRecord on the whole file.
  int32_t held = fsize < HEADERSIZE ? fsize : HEADERSIZE;
  int32_t end = -1;
  for (int32_t offset = 0; end < 0;) {
    for (; offset + HEADERRECLENGTH <= held && offset < fsize - HEADERRECLENGTH; offset += HEADERRECLENGTH) {
      if (memcmp(WholeFile + offset, "END", 3) == 0) {
        end = offset;
        break;
      }
    }
    if (end >= 0 || held == fsize) break;
    const int32_t more = fsize - held < held ? fsize - held : held;
    if (!ReadMore(held, more)) {
      FreeWholeFile();
      CloseRequestFile();
      ReportFailure("DoReadPrepare", "file cannot be opened or read");
      return 0;
    }
    held += more;
  }
  if (end < 0) {
    CloseRequestFile();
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
  if (DoReadPrepare(&headerSize) && DoReadStart(WholeFile, headerSize, ReadDataUnit)) {
    DoReadContinue();
    strcpy(sfname, ShortName(filename));
    firstLoad = 1;
    NewBitmapData = 1;
    *imageReplaced = 1;
  }
  CloseRequestFile();
  FreeWholeFile();
  return 1;
}

void FreeRequestCopy() {
  delete[] CopyDataBufferH;
  CopyDataBufferH = nullptr;
}

void FreeLoadedImage() {
  CloseRequestFile();
  FreeParsedImage();
  FreeWholeFile();
  FreeRequestCopy();
}
