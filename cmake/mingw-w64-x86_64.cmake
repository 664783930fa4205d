# Cross-builds the Windows (x86-64) program on Debian with its mingw-w64 toolchain. The libraries
# come from the prefix scripts/mingw-prefix builds: pass -DPLOVERLY_MINGW_PREFIX=<its output>.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
# The posix thread model: std::thread and std::mutex need it with this GCC.
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

set(PLOVERLY_MINGW_PREFIX "" CACHE PATH "Windows libraries built by scripts/mingw-prefix")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PLOVERLY_MINGW_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${PLOVERLY_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks only at the prefix, never at the build machine's own libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${PLOVERLY_MINGW_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# One file to copy: the compiler's runtime goes into the program, symbols stay out of it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -s")

# Tests run as Windows programs under Wine.
find_program(PLOVERLY_WINE NAMES wine)
if(PLOVERLY_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PLOVERLY_WINE})
endif()
