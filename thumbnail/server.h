// What the server offers the COM class it serves: the module instance and
// the module lock count. Live extractor objects, references to the class
// factory held outside the module and LockServer(TRUE) keep the module loaded
// (DllCanUnloadNow answers S_FALSE while the count is above 0).
#pragma once
#include <windows.h>

extern HINSTANCE TheModule;  // set at process attach

void LockModule();
void UnlockModule();
