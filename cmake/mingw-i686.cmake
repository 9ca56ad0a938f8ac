# Cross-compiling for i686 Windows with mingw-w64. The win32 thread model keeps
# the runtime free of calls newer than Windows 2000 (the posix one needs
# GetTickCount64); this tree builds no tests, which would need posix threads.
# Everything links statically against the compiler runtime.
set(KELVRA_MINGW_PROCESSOR i686)
set(KELVRA_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
