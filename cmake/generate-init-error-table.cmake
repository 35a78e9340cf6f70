# Writes the table of init error names from the OpenVR header the program is built against:
#   cmake -DHEADER=/usr/include/openvr/openvr.h -DOUTPUT=init_error_table.cpp -P generate-init-error-table.cmake
# The stand-in runtime names the errors too, from the same header: it passes NAMESPACE (the
# table's namespace, so a test binary can hold both tables) and DECLARATIONS (the header that
# declares InitErrorName and the table there; init_error_table.h otherwise).
#
# The names come from the header's own `enum EVRInitError`, so the table always matches the
# SDK of the build; the compiler supplies each value, so a name the header does not define fails
# the build instead of printing a wrong number. Only enumerators written with a value of their
# own are errors: the closing placeholder VRInitError_LastError is none, and the loaders call it
# "Unknown error (N)" like every other code they do not know.

if(NOT HEADER OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DHEADER=<openvr.h> -DOUTPUT=<file.cpp> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

file(READ ${HEADER} text)
string(FIND "${text}" "enum EVRInitError" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${HEADER} defines no enum EVRInitError")
endif()
string(SUBSTRING "${text}" ${start} -1 text)
string(FIND "${text}" "};" end)
string(SUBSTRING "${text}" 0 ${end} body)

# Commented-out enumerators (the header keeps a retired one that way) are not errors.
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" body "${body}")
string(REGEX REPLACE "//[^\n]*" "" body "${body}")

string(REGEX MATCHALL "VRInitError_[A-Za-z0-9_]+[ \t\r\n]*=[ \t\r\n]*-?[0-9]+" entries "${body}")
list(LENGTH entries count)
if(count EQUAL 0)
  message(FATAL_ERROR "no init error with a value found in ${HEADER}")
endif()

if(NOT DECLARATIONS)
  set(DECLARATIONS init_error_table.h)
endif()
if(NAMESPACE)
  set(open "namespace ${NAMESPACE} {\n\n")
  set(close "\n} // namespace ${NAMESPACE}\n")
else()
  set(open "")
  set(close "")
endif()

set(rows "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "^VRInitError_[A-Za-z0-9_]+" name "${entry}")
  string(APPEND rows "    {vr::${name}, \"${name}\"},\n")
endforeach()

set(content "// Generated from ${HEADER} by cmake/generate-init-error-table.cmake; edits are lost.

#include \"${DECLARATIONS}\"

${open}const InitErrorName kInitErrorNames[] = {
${rows}};

const std::size_t kInitErrorNameCount = sizeof kInitErrorNames / sizeof kInitErrorNames[0];
${close}")

# Rewritten only when it changes, so touching the header does not rebuild the program.
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${content}" @ONLY)
