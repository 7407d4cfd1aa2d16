# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads, so std::thread works).
# VANTOREL_WINDOWS_PREFIX names the folder holding the third-party libraries built for Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANTOREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANTOREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTOREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTOREL_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VANTOREL_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VANTOREL_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Passed on to try_compile projects, which see only the variables listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTOREL_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${VANTOREL_MINGW_TRIPLE})
if(VANTOREL_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VANTOREL_WINDOWS_PREFIX})
endif()
# Build tools (juceaide, windres) come from the build machine; libraries and headers never do.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# JUCE's CMake package is the build machine's: with the find root restricted it must be named.
if(NOT JUCE_DIR)
  file(GLOB VANTOREL_JUCE_CONFIG_DIRS /usr/lib/*/cmake/JUCE-* /usr/lib/cmake/JUCE-*)
  if(VANTOREL_JUCE_CONFIG_DIRS)
    list(GET VANTOREL_JUCE_CONFIG_DIRS 0 VANTOREL_JUCE_CONFIG_DIR)
    set(JUCE_DIR ${VANTOREL_JUCE_CONFIG_DIR} CACHE PATH "JUCE's CMake package folder")
  endif()
endif()
