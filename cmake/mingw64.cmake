# Cross-build for 64-bit Windows with Debian's MinGW-w64 (the -posix
# compilers: the default thread model has no std::thread). Tests and tools
# run under Wine through scripts/wine-run.sh.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(zef_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${zef_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${zef_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${zef_mingw}-windres)
set(CMAKE_STRIP ${zef_mingw}-strip CACHE FILEPATH "strip for Windows binaries")
set(CMAKE_OBJDUMP ${zef_mingw}-objdump CACHE FILEPATH "objdump for Windows binaries")
set(CMAKE_FIND_ROOT_PATH /usr/${zef_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)

# zlib is linked into the library, so the DLL needs no zlib1.dll beside it.
set(ZLIB_LIBRARY /usr/${zef_mingw}/lib/libz.a CACHE FILEPATH "zlib for Windows")
set(ZLIB_INCLUDE_DIR /usr/${zef_mingw}/include CACHE PATH "zlib headers for Windows")

# Boost is used for headers only. Its folder cannot be added as
# /usr/include, which holds the Linux C library's headers too; a folder of
# our own holds a link to it alone.
set(zef_boost_root ${CMAKE_BINARY_DIR}/mingw-boost-include)
if(NOT EXISTS ${zef_boost_root}/boost)
  file(MAKE_DIRECTORY ${zef_boost_root})
  file(CREATE_LINK /usr/include/boost ${zef_boost_root}/boost SYMBOLIC)
endif()
set(Boost_INCLUDE_DIR ${zef_boost_root} CACHE PATH "Boost headers")
set(Boost_NO_BOOST_CMAKE ON)
set(Boost_NO_SYSTEM_PATHS ON)
