# The JSON library, Debian's nlohmann-json3-dev (header-only), as the target
# nlohmann_json::nlohmann_json that its own CMake package defines.
#
# The Windows build must not see Linux's /usr/include, and the package cannot be found from the
# cross sysroot, so it gets a folder in the build tree holding only a link to the library's own.
set(TRACKWATCH_NLOHMANN_DIR /usr/include/nlohmann CACHE PATH
    "Folder holding nlohmann/json.hpp's files (Debian's nlohmann-json3-dev)")

if(NOT TARGET nlohmann_json::nlohmann_json)
  if(WIN32)
    if(NOT EXISTS ${TRACKWATCH_NLOHMANN_DIR}/json.hpp)
      message(FATAL_ERROR "json.hpp not found in ${TRACKWATCH_NLOHMANN_DIR}: "
                          "install nlohmann-json3-dev (scripts/setup) or set TRACKWATCH_NLOHMANN_DIR")
    endif()
    set(kNlohmannIncludeDir ${CMAKE_BINARY_DIR}/include-json)
    file(MAKE_DIRECTORY ${kNlohmannIncludeDir})
    file(CREATE_LINK ${TRACKWATCH_NLOHMANN_DIR} ${kNlohmannIncludeDir}/nlohmann SYMBOLIC)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES ${kNlohmannIncludeDir})
  else()
    find_package(nlohmann_json 3 REQUIRED)
  endif()
endif()
