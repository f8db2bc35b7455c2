# Cross-builds for 64-bit Windows with Debian 12's MinGW-w64 (packages mingw-w64, g++-mingw-w64-x86-64-posix).
#
# The -posix compilers are named on purpose: Debian's default x86_64-w64-mingw32-g++ is the win32 thread
# model, which has no std::thread and brings a libstdc++-6.dll that differs from the posix one.
#
# Against a Qt built for Windows (scripts/windows/qt.sh prints where), pass its prefix:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DDRAVIK_WINDOWS_QT=$(bash scripts/windows/qt.sh)
# Qt's moc, rcc and uic then come from the host's Qt of the same version (qt6-base-dev-tools, at /usr).
# Building Qt itself leaves DRAVIK_WINDOWS_QT empty.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(DRAVIK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DRAVIK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DRAVIK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DRAVIK_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW sysroot (and the Windows Qt); programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${DRAVIK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's Qt serves moc, rcc and uic; its version has to be the Windows Qt's (6.4.2 on Debian 12).
set(QT_HOST_PATH /usr CACHE PATH "Host Qt whose tools run during the build")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "CMake packages of the host Qt")

# try_compile projects read this file again without the cache; hand the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DRAVIK_WINDOWS_QT)
if(DRAVIK_WINDOWS_QT)
    list(APPEND CMAKE_FIND_ROOT_PATH "${DRAVIK_WINDOWS_QT}")
    list(APPEND CMAKE_PREFIX_PATH "${DRAVIK_WINDOWS_QT}")
endif()

# Where the runtime DLLs that every program built here needs are (libstdc++-6, libgcc_s_seh-1,
# libwinpthread-1), for packaging and for WINEPATH.
set(DRAVIK_MINGW_RUNTIME_DIRS /usr/lib/gcc/${DRAVIK_MINGW_TRIPLET}/12-posix /usr/${DRAVIK_MINGW_TRIPLET}/lib)
