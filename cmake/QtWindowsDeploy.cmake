# The Windows cross build's Qt programs start from their own folder, as they do from the package:
# the Qt DLLs, the plugins they load and the MinGW runtime the DLLs were built with are copied
# beside them when the build is configured (file(COPY) leaves files that are already up to date
# alone). Qt looks for its plugins in the program's folder, so platforms/ and styles/ go there
# too.

# The Qt that the DLLs come from: its CMake package's folder is <prefix>/lib/cmake/Qt6.
function(vantrel_qt_windows_prefix out)
  get_filename_component(prefix "${Qt6_DIR}/../../.." ABSOLUTE)
  set(${out} ${prefix} PARENT_SCOPE)
endfunction()

# The MinGW runtime DLLs the Qt DLLs load, as the compiler finds them.
function(vantrel_mingw_runtime_dlls out)
  set(dlls)
  foreach(name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "The MinGW runtime ${name} is not found by ${CMAKE_CXX_COMPILER}")
    endif()
    list(APPEND dlls ${path})
  endforeach()
  set(${out} ${dlls} PARENT_SCOPE)
endfunction()

# Copies into folder what a Qt program of this build needs beside it; ARGN: the Qt modules
# (Core, Gui, Widgets, Test).
function(vantrel_deploy_qt_windows folder)
  vantrel_qt_windows_prefix(qt)
  set(dlls)
  foreach(module IN LISTS ARGN)
    list(APPEND dlls ${qt}/bin/Qt6${module}.dll)
  endforeach()
  vantrel_mingw_runtime_dlls(runtime)
  file(COPY ${dlls} ${runtime} DESTINATION ${folder})
  file(COPY ${qt}/plugins/platforms/qwindows.dll ${qt}/plugins/platforms/qoffscreen.dll
       DESTINATION ${folder}/platforms)
  if(EXISTS ${qt}/plugins/styles/qwindowsvistastyle.dll)
    file(COPY ${qt}/plugins/styles/qwindowsvistastyle.dll DESTINATION ${folder}/styles)
  endif()
endfunction()
