// vantel.dll as a COM server, loaded the way COM loads it: the exports, the
// class factory, the module lock count, aggregation, the interfaces of the
// object, and the type library and version kept in the module.
#include <windows.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include "fits_builder.h"
#include "identifiers.h"
#include "vantel_windows.h"

using namespace fitstest;
using namespace thumbtest;

namespace {

// Loads the built module by its path, as COM would, and drives it only through its
// DllGetClassObject and DllCanUnloadNow exports and the interfaces these hand out. SetUp requires
// DllCanUnloadNow to answer S_OK before each fixture test, so every test must release every
// factory, object and server lock it takes, or the next test fails in setup. The tests cover which
// class and interface requests succeed, the cached factory, the lock count, COM identity with and
// without aggregation, and a module thread that delays unloading. Two tests outside the fixture
// read the type library and version resource from the file.
const IID IID_IfitsformatExtractor = {0x71861ED9, 0xB2A2, 0x42E3, {0xA4, 0xA6, 0x87, 0xFA, 0x44, 0xCF, 0xF0, 0x97}};
const GUID LIBID_VANTELFORMATLib = {0x1C2128A2, 0x2159, 0x45E5, {0xB5, 0xD3, 0xD7, 0xCF, 0x3B, 0xFB, 0x1D, 0xD5}};

using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNowFunction = HRESULT(STDAPICALLTYPE*)();

// Each test gets its own LoadLibrary reference to the module and both export pointers, or stops in
// SetUp.
class Server : public testing::Test {
 protected:
  void SetUp() override {
    // With an absolute path, this flag makes Windows look for the module's own dependencies in its
    // directory first.
    module_ = LoadLibraryExA(VantelPath().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(module_, nullptr) << VantelPath() << " error " << GetLastError();
    // The cast goes through void* so that turning FARPROC into the export's real signature is not
    // a direct function-pointer cast, which compilers warn about.
    getClassObject_ = reinterpret_cast<GetClassObjectFunction>(reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    canUnloadNow_ = reinterpret_cast<CanUnloadNowFunction>(reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
    ASSERT_NE(getClassObject_, nullptr);
    ASSERT_NE(canUnloadNow_, nullptr);
    // This keeps tests apart: a reference or lock leaked by one test shows up here, in the next
    // one.
    ASSERT_EQ(canUnloadNow_(), S_OK) << "an earlier test left the module locked";
  }
  void TearDown() override {
    // module_ is null when LoadLibrary failed, or when a test has already freed the module itself.
    if (module_ != nullptr) FreeLibrary(module_);
  }
  IClassFactory* Factory() {
    IClassFactory* factory = nullptr;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions that return
    // void; on failure the caller gets null and fails when it uses it.
    EXPECT_EQ(getClassObject_(CLSID_fitsformatExtractor, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    return factory;
  }

  // The test's own load reference, released in TearDown.
  HMODULE module_ = nullptr;
  GetClassObjectFunction getClassObject_ = nullptr;
  CanUnloadNowFunction canUnloadNow_ = nullptr;
};

TEST_F(Server, ClassObjectOnlyForItsClass) {
  // A non-null sentinel, so the check below shows that a failed call clears the out pointer rather
  // than leaving it alone.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject_(IID_IUnknown, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  // A null out pointer is refused before anything is created.
  EXPECT_EQ(getClassObject_(CLSID_fitsformatExtractor, IID_IClassFactory, nullptr), E_POINTER);
  out = reinterpret_cast<void*>(1);
  // The class object answers for IClassFactory and IUnknown but not for the interfaces of the
  // objects it makes.
  EXPECT_EQ(getClassObject_(CLSID_fitsformatExtractor, IID_IPersistFile, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

// Both requests return the same object, and each holds its own reference, so both are released.
TEST_F(Server, OneCachedFactory) {
  IClassFactory* first = Factory();
  IUnknown* second = nullptr;
  ASSERT_EQ(getClassObject_(CLSID_fitsformatExtractor, IID_IUnknown, reinterpret_cast<void**>(&second)), S_OK);
  // IClassFactory derives only from IUnknown, so the upcast keeps the address and the comparison
  // is one of identity.
  EXPECT_EQ(static_cast<IUnknown*>(first), second);
  second->Release();
  first->Release();
}

// The module can unload only when it holds no factory reference, no live object and no LockServer
// lock; each is taken away in turn here, and only the last release gives S_OK.
TEST_F(Server, CanUnloadNowFollowsTheLocks) {
  IClassFactory* factory = Factory();
  EXPECT_EQ(canUnloadNow_(), S_FALSE) << "while a factory reference is held";
  IUnknown* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  EXPECT_EQ(canUnloadNow_(), S_FALSE) << "while an object and a server lock live";
  object->Release();
  EXPECT_EQ(canUnloadNow_(), S_FALSE) << "while a server lock lives";
  // The earlier factory reference is gone, so a new one is needed to undo the lock; the cached
  // factory is what comes back.
  factory = Factory();
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  factory->Release();
  EXPECT_EQ(canUnloadNow_(), S_OK) << "after the last release";
}

// The picture an extraction keeps for the next one is deleted by a thread
// of the module's own a few seconds later. The module stays loaded while
// that thread runs, even when the library is freed without asking it first,
// and goes once the thread is done.
TEST_F(Server, ModuleOutlivesTheSparePictureAndNoLonger) {
  const std::string path = TempPath("server-spare.fits");
  // A 64 x 48 8-bit image with every sample 5, written to a temporary file for IPersistFile::Load.
  ASSERT_TRUE(WriteFile(path, File(ImageCards(8, 64, 48), Samples8(std::vector<int>(64 * 48, 5)))));
  IClassFactory* factory = Factory();
  IExtractImage* extract = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IExtractImage, reinterpret_cast<void**>(&extract)), S_OK);
  factory->Release();
  IPersistFile* file = nullptr;
  ASSERT_EQ(extract->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  EXPECT_EQ(file->Load(Wide(path).c_str(), STGM_READ), S_OK);
  file->Release();
  wchar_t location[MAX_PATH];
  DWORD priority = 0, flags = 0;
  const SIZE size = {32, 32};
  // Following the IExtractImage contract, GetLocation comes before Extract and passes the 32 x 32
  // size and the 32-bit colour depth.
  EXPECT_EQ(extract->GetLocation(location, MAX_PATH, &priority, &size, 32, &flags), S_OK);
  HBITMAP bitmap = nullptr;
  ASSERT_EQ(extract->Extract(&bitmap), S_OK);
  // The caller owns the returned bitmap.
  DeleteObject(bitmap);
  extract->Release();
  // No COM reference remains, so the thread that deletes the spare picture is not counted by
  // DllCanUnloadNow.
  ASSERT_EQ(canUnloadNow_(), S_OK);
  // module_ is cleared so that TearDown does not free the library a second time.
  FreeLibrary(module_);
  module_ = nullptr;
  EXPECT_NE(GetModuleHandleA("vantel.dll"), nullptr) << "freed while its thread runs";
  bool gone = false;
  // Polls every 100 ms, at most 150 times, until the module has left the process.
  for (int waited = 0; waited < 15000 && !gone; waited += 100) {
    Sleep(100);
    gone = GetModuleHandleA("vantel.dll") == nullptr;
  }
  EXPECT_TRUE(gone) << "still loaded 15 s after the extraction";
}

// A CreateInstance that fails, or has nowhere to put its result, leaves no object alive: the
// factory release alone brings DllCanUnloadNow back to S_OK.
TEST_F(Server, ObjectThatNobodyTakesIsNotKept) {
  IClassFactory* factory = Factory();
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
  factory->Release();
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

// Checks COM identity: every interface's IUnknown is the same pointer, and the extractor's
// interfaces answer each other's QueryInterface.
TEST_F(Server, Interfaces) {
  IClassFactory* factory = Factory();
  IPersistFile* file = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  factory->Release();

  IUnknown* unknown = nullptr;
  ASSERT_EQ(file->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // So IPersistFile's vtable is the one that also serves as the object's IUnknown.
  EXPECT_EQ(unknown, static_cast<IUnknown*>(file)) << "IUnknown is the IPersistFile pointer";
  unknown->Release();

  IExtractImage* extract = nullptr;
  IExtractImage2* extract2 = nullptr;
  ASSERT_EQ(file->QueryInterface(IID_IExtractImage, reinterpret_cast<void**>(&extract)), S_OK);
  ASSERT_EQ(extract->QueryInterface(IID_IExtractImage2, reinterpret_cast<void**>(&extract2)), S_OK);
  // IExtractImage2 derives from IExtractImage, so one vtable serves both.
  EXPECT_EQ(static_cast<IExtractImage*>(extract2), extract);
  ASSERT_EQ(extract2->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(file));
  unknown->Release();

  // IPersist is refused even though IPersistFile derives from it; the dual interface named in the
  // type library and IDispatch are refused too.
  const IID* refused[] = {&IID_IPersist, &IID_IfitsformatExtractor, &IID_IDispatch, &IID_IClassFactory};
  for (const IID* iid : refused) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(extract->QueryInterface(*iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(file->QueryInterface(IID_IPersistFile, nullptr), E_POINTER);

  extract2->Release();
  extract->Release();
  // file still holds the last reference to the object.
  EXPECT_EQ(canUnloadNow_(), S_FALSE);
  // Every reference taken by QueryInterface above has been released, so this Release destroys the
  // object.
  EXPECT_EQ(file->Release(), 0u);
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

// An outer object that aggregates the extractor and counts its references.
class Outer : public IUnknown {
 public:
  // IUnknown is answered by the outer object itself; any other interface comes from the inner
  // object's non-delegating IUnknown, as COM aggregation requires.
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(riid, out);
  }
  // These only count references and never delete, since the object lives on the test's stack.
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }

  // Starts at 1 for the test's own reference, so a value of 1 means nothing else holds the outer
  // object.
  ULONG refs = 1;
  // The inner object's non-delegating IUnknown; the test releases it last.
  IUnknown* inner = nullptr;
};

TEST_F(Server, Aggregation) {
  IClassFactory* factory = Factory();
  Outer outer;
  void* out = reinterpret_cast<void*>(1);
  // COM allows aggregation only when IID_IUnknown is requested, so any other interface with an
  // outer object gives CLASS_E_NOAGGREGATION.
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IPersistFile, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  factory->Release();
  EXPECT_EQ(outer.refs, 1u) << "creating the inner object takes no outer reference";

  IPersistFile* file = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  // The IPersistFile handed out by the inner object forwards its AddRef to the outer object.
  EXPECT_EQ(outer.refs, 2u) << "the inner interfaces count on the outer object";
  IUnknown* identity = nullptr;
  ASSERT_EQ(file->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer)) << "the identity is the outer object's";
  identity->Release();
  file->Release();
  // identity->Release goes to Outer directly, and file->Release is forwarded to it, so the count
  // is back to 1.
  EXPECT_EQ(outer.refs, 1u);

  IUnknown* innerAgain = nullptr;
  // Unlike the inner interfaces, the non-delegating IUnknown returns itself and counts its own
  // references.
  ASSERT_EQ(outer.inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&innerAgain)), S_OK);
  EXPECT_EQ(innerAgain, outer.inner) << "the inner unknown answers for itself";
  innerAgain->Release();

  EXPECT_EQ(canUnloadNow_(), S_FALSE);
  // Destroys the inner object, which releases the module's last lock.
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST(VantelModule, TypeLibraryInTheModule) {
  ITypeLib* library = nullptr;
  // LoadTypeLib given the module's path reads the type library embedded in it as a resource.
  ASSERT_EQ(LoadTypeLib(Wide(VantelPath()).c_str(), &library), S_OK);
  TLIBATTR* attributes = nullptr;
  ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, LIBID_VANTELFORMATLib));
  EXPECT_EQ(attributes->wMajorVerNum, 1);
  EXPECT_EQ(attributes->wMinorVerNum, 0);
  library->ReleaseTLibAttr(attributes);

  BSTR name = nullptr, help = nullptr;
  // Index -1 asks for the documentation of the library itself rather than of one of its types.
  ASSERT_EQ(library->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
  EXPECT_STREQ(name, L"VANTELFORMATLib");
  EXPECT_STREQ(help, L"Fits Thumbnail Type Library");
  SysFreeString(name);
  SysFreeString(help);

  ITypeInfo* coclass = nullptr;
  ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_fitsformatExtractor, &coclass), S_OK);
  ASSERT_EQ(coclass->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr), S_OK);
  EXPECT_STREQ(name, L"fitsformatExtractor");
  EXPECT_STREQ(help, L"Fits Thumbnail Extractor Class");
  SysFreeString(name);
  SysFreeString(help);
  TYPEATTR* type = nullptr;
  ASSERT_EQ(coclass->GetTypeAttr(&type), S_OK);
  EXPECT_EQ(type->typekind, TKIND_COCLASS);
  EXPECT_NE(type->wTypeFlags & TYPEFLAG_FCANCREATE, 0);
  // Exactly one implemented interface, the default one checked next.
  EXPECT_EQ(type->cImplTypes, 1);
  coclass->ReleaseTypeAttr(type);
  HREFTYPE reference;
  ITypeInfo* defaultInterface = nullptr;
  ASSERT_EQ(coclass->GetRefTypeOfImplType(0, &reference), S_OK);
  ASSERT_EQ(coclass->GetRefTypeInfo(reference, &defaultInterface), S_OK);
  ASSERT_EQ(defaultInterface->GetTypeAttr(&type), S_OK);
  EXPECT_TRUE(IsEqualGUID(type->guid, IID_IfitsformatExtractor));
  EXPECT_EQ(type->typekind, TKIND_DISPATCH);
  EXPECT_NE(type->wTypeFlags & TYPEFLAG_FDUAL, 0);
  // Seven entries: IUnknown's three methods and IDispatch's four, and no methods of its own.
  EXPECT_EQ(type->cFuncs, 7) << "IDispatch's methods only";
  defaultInterface->ReleaseTypeAttr(type);
  // The interface half of the dual interface: for OLE automation, from IDispatch.
  ITypeInfo* vtableSide = nullptr;
  ASSERT_EQ(defaultInterface->GetRefTypeOfImplType(-1, &reference), S_OK);
  ASSERT_EQ(defaultInterface->GetRefTypeInfo(reference, &vtableSide), S_OK);
  ASSERT_EQ(vtableSide->GetTypeAttr(&type), S_OK);
  EXPECT_EQ(type->typekind, TKIND_INTERFACE);
  EXPECT_NE(type->wTypeFlags & TYPEFLAG_FOLEAUTOMATION, 0);
  // The vtable half has a single base, checked next to be IDispatch.
  EXPECT_EQ(type->cImplTypes, 1);
  vtableSide->ReleaseTypeAttr(type);
  ITypeInfo* base = nullptr;
  ASSERT_EQ(vtableSide->GetRefTypeOfImplType(0, &reference), S_OK);
  ASSERT_EQ(vtableSide->GetRefTypeInfo(reference, &base), S_OK);
  ASSERT_EQ(base->GetTypeAttr(&type), S_OK);
  EXPECT_TRUE(IsEqualGUID(type->guid, IID_IDispatch));
  base->ReleaseTypeAttr(type);
  base->Release();
  vtableSide->Release();
  ASSERT_EQ(defaultInterface->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr), S_OK);
  EXPECT_STREQ(name, L"IfitsformatExtractor");
  EXPECT_STREQ(help, L"Fits Thumbnail Plugin");
  SysFreeString(name);
  SysFreeString(help);
  defaultInterface->Release();
  coclass->Release();
  library->Release();
}

TEST(VantelModule, VersionResource) {
  const std::string path = VantelPath();
  DWORD handle = 0;
  // A size of 0 means the file has no version resource.
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, data.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root path "\\" returns the fixed-size VS_FIXEDFILEINFO block.
  ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // Each DWORD packs two 16-bit version parts with the high part first, so these four checks fix
  // every part of the file and product versions.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000002u);
  char* description = nullptr;
  ASSERT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\FileDescription",
                             reinterpret_cast<void**>(&description), &length));
  EXPECT_STREQ(description, "FITS Thumbnail Format");
}

}  // namespace
