# Cross-compiling for x86_64 Windows with mingw-w64 (posix thread model, which
# GoogleTest needs; everything links statically against the compiler runtime).
set(KELVRA_MINGW_PROCESSOR x86_64)
set(KELVRA_MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# Tests of this tree run under Wine with the tree's private prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
