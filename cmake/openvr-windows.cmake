# OpenVR for the Windows build: Debian's headers (the same SDK 1.23.7 the Linux build uses) and
# the OpenVR SDK's own prebuilt 64-bit loader, openvr_api.dll, which Debian does not ship.
#
# The loader comes from the npm package native-openvr-deps, which carries the SDK's bin/ folder
# in its lib.zip. The package is fetched with `npm pack` only (its install scripts never run),
# checked against the hash pinned below, and only the DLL is unpacked, into the build folder.
#
# Defines the target PkgConfig::OPENVR, the name the Linux build gets from pkg-config, so every
# target links the same name on both platforms.

set(TRACKWATCH_OPENVR_INCLUDE_DIR /usr/include/openvr CACHE PATH
    "Folder holding openvr.h (Debian's libopenvr-dev headers)")
set(TRACKWATCH_OPENVR_DLL "" CACHE FILEPATH
    "A 64-bit openvr_api.dll to link and ship; empty fetches the SDK's from npm")

set(kOpenvrNpmPackage native-openvr-deps)
set(kOpenvrNpmVersion 0.0.19)
# SHA-512 of native-openvr-deps-0.0.19.tgz: the registry's dist.integrity
# sha512-hIqBv/rAquzTU+Qu5yG0pXAj1PMOvnDoJ75+Nj+M/32mvbabKKt6hkCJKo4arUqnYqsI4icHy7lxy4CgCStnfg==
# written in hex, the form CMake computes.
set(kOpenvrNpmSha512
    848a81bffac0aaecd353e42ee721b4a57023d4f30ebe70e827be7e363f8cff7da6bdb69b28ab7a8640892a8e1aad4aa762ab08e22707cbb971cb80a0092b677e)

if(NOT EXISTS ${TRACKWATCH_OPENVR_INCLUDE_DIR}/openvr.h)
  message(FATAL_ERROR "openvr.h not found in ${TRACKWATCH_OPENVR_INCLUDE_DIR}: "
                      "install libopenvr-dev (scripts/setup-windows) or set TRACKWATCH_OPENVR_INCLUDE_DIR")
endif()

function(trackwatchFetchOpenvrDll outDll)
  set(folder ${CMAKE_BINARY_DIR}/_deps/${kOpenvrNpmPackage}-${kOpenvrNpmVersion})
  set(tarball ${folder}/${kOpenvrNpmPackage}-${kOpenvrNpmVersion}.tgz)
  set(dll ${folder}/bin/win64/openvr_api.dll)
  set(${outDll} ${dll} PARENT_SCOPE)
  if(EXISTS ${dll})
    return()
  endif()

  file(MAKE_DIRECTORY ${folder})
  if(NOT EXISTS ${tarball})
    find_program(TRACKWATCH_NPM npm REQUIRED)
    message(STATUS "Fetching ${kOpenvrNpmPackage}@${kOpenvrNpmVersion} for openvr_api.dll")
    execute_process(
      COMMAND ${TRACKWATCH_NPM} pack ${kOpenvrNpmPackage}@${kOpenvrNpmVersion}
              --ignore-scripts --silent --update-notifier=false
      WORKING_DIRECTORY ${folder}
      RESULT_VARIABLE result
      INPUT_FILE /dev/null)
    if(NOT result EQUAL 0 OR NOT EXISTS ${tarball})
      message(FATAL_ERROR "npm pack ${kOpenvrNpmPackage}@${kOpenvrNpmVersion} failed (${result})")
    endif()
  endif()

  file(SHA512 ${tarball} actual)
  if(NOT actual STREQUAL kOpenvrNpmSha512)
    file(REMOVE ${tarball})
    message(FATAL_ERROR "${tarball} does not match the pinned SHA-512 (got ${actual}); removed it")
  endif()

  # The tarball holds package/lib.zip; of that, only the 64-bit loader is wanted.
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf ${tarball} package/lib.zip
                  WORKING_DIRECTORY ${folder} RESULT_VARIABLE result)
  if(result EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${folder}/package/lib.zip
                            bin/win64/openvr_api.dll
                    WORKING_DIRECTORY ${folder} RESULT_VARIABLE result)
  endif()
  file(REMOVE_RECURSE ${folder}/package)
  if(NOT result EQUAL 0 OR NOT EXISTS ${dll})
    message(FATAL_ERROR "bin/win64/openvr_api.dll not found in ${tarball}")
  endif()
endfunction()

if(TRACKWATCH_OPENVR_DLL)
  set(openvrDll ${TRACKWATCH_OPENVR_DLL})
  if(NOT EXISTS ${openvrDll})
    message(FATAL_ERROR "TRACKWATCH_OPENVR_DLL: ${openvrDll} does not exist")
  endif()
else()
  trackwatchFetchOpenvrDll(openvrDll)
endif()
message(STATUS "OpenVR loader: ${openvrDll}")

# The loader exports plain C functions, so ld links against the DLL itself; no import library.
add_library(PkgConfig::OPENVR INTERFACE IMPORTED)
set_target_properties(PkgConfig::OPENVR PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${TRACKWATCH_OPENVR_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES ${openvrDll})
set(TRACKWATCH_OPENVR_DLL_PATH ${openvrDll} CACHE INTERNAL "The openvr_api.dll linked and shipped")
