# JSON for the autostart manifest and the stand-in runtime's registry: Debian's
# nlohmann-json3-dev, header-only. Defines nlohmann_json::nlohmann_json on both platforms.
#
# The Windows cross build must not see Linux's /usr/include, so its include path gets a folder
# of the build tree that holds nothing but a link to the library's own folder.

if(WIN32)
  set(TRACKWATCH_NLOHMANN_JSON_DIR /usr/include/nlohmann CACHE PATH
      "The library's own folder, holding json.hpp (Debian's nlohmann-json3-dev)")
  if(NOT EXISTS ${TRACKWATCH_NLOHMANN_JSON_DIR}/json.hpp)
    message(FATAL_ERROR "json.hpp not found in ${TRACKWATCH_NLOHMANN_JSON_DIR}: "
                        "install nlohmann-json3-dev (scripts/setup) or set TRACKWATCH_NLOHMANN_JSON_DIR")
  endif()
  set(includeFolder ${CMAKE_BINARY_DIR}/_deps/nlohmann-json-include)
  file(MAKE_DIRECTORY ${includeFolder})
  file(CREATE_LINK ${TRACKWATCH_NLOHMANN_JSON_DIR} ${includeFolder}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${includeFolder})
else()
  find_package(nlohmann_json 3 REQUIRED)
endif()
