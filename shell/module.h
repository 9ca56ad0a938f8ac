// What the server file (server.cpp) keeps for the whole module and the COM
// classes read: the module's instance handle and its lock count. Live
// objects, references to a class factory held outside the module and
// LockServer(TRUE) keep the module loaded (DllCanUnloadNow answers S_FALSE
// while the count is above 0).
#pragma once
#include <windows.h>

// Set at process attach; the preview pane registers its window class with it.
extern HINSTANCE TheModule;

void LockModule();
void UnlockModule();
