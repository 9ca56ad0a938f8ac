// What the server offers the COM class it serves: the module instance (for
// resources) and the module lock count. Living objects and LockServer(TRUE)
// keep the module loaded (DllCanUnloadNow answers S_FALSE while the count is
// above 0). Kept in step with thumbnail/server.h.
#pragma once
#include <windows.h>

extern HINSTANCE TheModule;

void LockModule();
void UnlockModule();
