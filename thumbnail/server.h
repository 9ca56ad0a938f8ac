// What the server offers the COM class it serves: the module lock count.
// Live extractor objects, references to the class factory held outside the
// module and LockServer(TRUE) keep the module loaded (DllCanUnloadNow
// answers S_FALSE while the count is above 0). Kept in step with
// foldermenu/server.h.
#pragma once

void LockModule();
void UnlockModule();
