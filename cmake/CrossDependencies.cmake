# The dependencies of a cross build. The host's packages hold libraries built for the host, so
# only header-only libraries and sources are taken from them:
# - CLI11 and nlohmann-json: their headers, seen through a folder that holds nothing else. Putting
#   the host's /usr/include itself on the include path would let its C library headers shadow
#   the target's.
# - GoogleTest: built from Debian's sources (package googletest) inside this build.

set(VANTREL_HOST_INCLUDE_DIR /usr/include CACHE PATH "Where the host's header-only libraries are")
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)

function(vantrel_header_only_library target header folder)
  if(NOT EXISTS ${VANTREL_HOST_INCLUDE_DIR}/${header})
    message(FATAL_ERROR "${VANTREL_HOST_INCLUDE_DIR}/${header} is missing "
                        "(scripts/install-deps installs it)")
  endif()
  file(MAKE_DIRECTORY ${host_headers})
  if(NOT EXISTS ${host_headers}/${folder})
    file(CREATE_LINK ${VANTREL_HOST_INCLUDE_DIR}/${folder} ${host_headers}/${folder} SYMBOLIC)
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${host_headers})
endfunction()

vantrel_header_only_library(nlohmann_json::nlohmann_json nlohmann/json.hpp nlohmann)
vantrel_header_only_library(CLI11::CLI11 CLI/CLI.hpp CLI)

if(VANTREL_BUILD_TESTS)
  set(VANTREL_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
  if(NOT EXISTS ${VANTREL_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are missing in ${VANTREL_GOOGLETEST_SOURCE_DIR} "
                        "(scripts/install-deps installs the package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  # SYSTEM: GoogleTest's headers are outside our warnings.
  add_subdirectory(${VANTREL_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL
                   SYSTEM)
  # GoogleTest's own build defines the GTest:: names that find_package(GTest) would.
endif()
