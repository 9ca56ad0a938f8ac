// The handler tests make their objects by CLSID from the registry that
// regsvr32 writes before the first test and removes after the last.
#include "shell_windows.h"

namespace {

testing::Environment* const registered = testing::AddGlobalTestEnvironment(new shelltest::RegisteredModule);

}  // namespace
