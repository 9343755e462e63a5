# Cross-build for 64-bit Windows with Debian's MinGW-w64 (posix thread model)
# against Qt for Windows from scripts/windows/build-qt.sh. Executables that
# run at build or test time run under Wine.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DGUIJIQI_WIN_PREFIX=<Qt prefix>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_STRIP x86_64-w64-mingw32-strip)

if(NOT GUIJIQI_WIN_PREFIX)
    set(GUIJIQI_WIN_PREFIX "$ENV{GUIJIQI_WIN_PREFIX}")
endif()
if(NOT GUIJIQI_WIN_PREFIX)
    message(FATAL_ERROR "Set GUIJIQI_WIN_PREFIX to the Qt for Windows prefix (scripts/windows/build-qt.sh prints it)")
endif()
# Try-compile projects run this file again: hand the prefix on to them.
set(ENV{GUIJIQI_WIN_PREFIX} "${GUIJIQI_WIN_PREFIX}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GUIJIQI_WIN_PREFIX)

# A build folder configured before against another prefix (Qt built with
# other options has a new one) forgets what it found there, or Qt's packages
# and SQLite's header and library would stay those of the old prefix.
if(DEFINED CACHE{GUIJIQI_CONFIGURED_PREFIX} AND NOT "$CACHE{GUIJIQI_CONFIGURED_PREFIX}" STREQUAL "${GUIJIQI_WIN_PREFIX}")
    get_cmake_property(cached CACHE_VARIABLES)
    foreach(var ${cached})
        string(FIND "$CACHE{${var}}" "$CACHE{GUIJIQI_CONFIGURED_PREFIX}/" at)
        if(at EQUAL 0)
            unset(${var} CACHE)
        endif()
    endforeach()
endif()
set(GUIJIQI_CONFIGURED_PREFIX "${GUIJIQI_WIN_PREFIX}" CACHE INTERNAL "The prefix this build folder was configured against")

# The MinGW sysroot, Qt, and SQLite's header and import library (the DLL is
# in Qt's bin/) and xxHash beside Qt. Headers and libraries come only from
# these, never from the host's /usr/include.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${GUIJIQI_WIN_PREFIX}" "${GUIJIQI_WIN_PREFIX}/3rdparty")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(GUIJIQI_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run.sh")
set(CMAKE_CROSSCOMPILING_EMULATOR "${GUIJIQI_WINE_RUN};${GUIJIQI_WIN_PREFIX}")
