// Keeps the message boxes of a thumbnail handler from being shown: while a
// BoxCatcher lives, the handler module's MessageBoxA and MessageBoxW calls
// record caption and text and return IDOK at once. The texts are then known
// on any desktop, also where no window station exists to show a box on.
#pragma once
#include <windows.h>

#include <string>

class BoxCatcher {
 public:
  // `module` is the handler's DLL, already loaded.
  explicit BoxCatcher(HMODULE module);
  ~BoxCatcher();
  BoxCatcher(const BoxCatcher&) = delete;
  BoxCatcher& operator=(const BoxCatcher&) = delete;

  // What the boxes said since the last call: "\"caption\": text; ...".
  static std::string TakeTexts();

 private:
  void** messageBoxA_ = nullptr;  // the module's import slots, when it has them
  void** messageBoxW_ = nullptr;
  void* originalA_ = nullptr;
  void* originalW_ = nullptr;
};
