# The version resource Windows shows on a program's Details tab (and that installers and
# support tools read): product name, version and what the program does.
#
#   add_windows_version_resource(<target> "<description>")
#
# configures cmake/windows-version-resource.rc.in for the target and compiles it with the
# toolchain's resource compiler (mingw-w64's windres) through CMake's RC language.
enable_language(RC)

set(kWindowsVersionResourceTemplate ${CMAKE_CURRENT_LIST_DIR}/windows-version-resource.rc.in)

function(add_windows_version_resource target description)
  # The numeric form has four parts; the project gives three.
  set(versionNumbers ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH}
      ${PROJECT_VERSION_TWEAK})
  list(TRANSFORM versionNumbers REPLACE "^$" "0")
  list(LENGTH versionNumbers count)
  while(count LESS 4)
    list(APPEND versionNumbers 0)
    list(LENGTH versionNumbers count)
  endwhile()
  list(JOIN versionNumbers "," kVersionNumbers)

  # Inside a resource script's string a quote is written twice.
  string(REPLACE "\"" "\"\"" kDescription "${description}")
  string(REPLACE "\"" "\"\"" kProductName "${PROJECT_NAME}")
  set(kVersion ${PROJECT_VERSION})
  get_target_property(outputName ${target} OUTPUT_NAME)
  if(NOT outputName)
    set(outputName ${target})
  endif()
  set(kInternalName ${outputName})
  set(kOriginalFilename ${outputName}${CMAKE_EXECUTABLE_SUFFIX})

  set(rc ${CMAKE_BINARY_DIR}/generated/version-resource/${target}.rc)
  configure_file(${kWindowsVersionResourceTemplate} ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
