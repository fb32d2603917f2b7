# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix-thread flavour, which has
# std::thread and std::mutex). The runtime is linked statically, so the programs need no DLL
# beside them, and the built programs run on this machine under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANTREL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANTREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTREL_MINGW_TRIPLET}-windres)

# Headers and libraries come from the MinGW-w64 tree only, never from the host's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${VANTREL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs and their discovery run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)

# The window's Qt: the one scripts/build-qt-windows builds, in the folder that script uses
# (VANTREL_QT_WINDOWS, else the user's cache folder). Its packages are searched like the
# MinGW-w64 tree's; the host Qt's tools (moc, uic) come through QT_HOST_PATH.
if(NOT VANTREL_QT_WINDOWS)
  if(DEFINED ENV{VANTREL_QT_WINDOWS} AND NOT "$ENV{VANTREL_QT_WINDOWS}" STREQUAL "")
    set(VANTREL_QT_WINDOWS "$ENV{VANTREL_QT_WINDOWS}")
  elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(VANTREL_QT_WINDOWS "$ENV{XDG_CACHE_HOME}/vantrel/qt-6.4.2-mingw64")
  else()
    set(VANTREL_QT_WINDOWS "$ENV{HOME}/.cache/vantrel/qt-6.4.2-mingw64")
  endif()
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${VANTREL_QT_WINDOWS})
