# add_init_error_table(<output.cpp> <openvr.h> [NAMESPACE <ns> DECLARATIONS <header>] [COMMENT <text>])
# Generates the table of init error names from the OpenVR header at build time, with
# generate-init-error-table.cmake beside this file (which says what NAMESPACE and DECLARATIONS
# are for). The program, the stand-in runtime and the fuzz targets each take their table here.

set(initErrorTableGenerator ${CMAKE_CURRENT_LIST_DIR}/generate-init-error-table.cmake)

function(add_init_error_table output header)
  cmake_parse_arguments(PARSE_ARGV 2 table "" "NAMESPACE;DECLARATIONS;COMMENT" "")
  set(settings)
  if(table_NAMESPACE)
    list(APPEND settings -DNAMESPACE=${table_NAMESPACE})
  endif()
  if(table_DECLARATIONS)
    list(APPEND settings -DDECLARATIONS=${table_DECLARATIONS})
  endif()
  if(NOT table_COMMENT)
    set(table_COMMENT "Naming the init errors of ${header}")
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DHEADER=${header} -DOUTPUT=${output} ${settings}
            -P ${initErrorTableGenerator}
    DEPENDS ${header} ${initErrorTableGenerator}
    COMMENT "${table_COMMENT}"
    VERBATIM)
endfunction()
