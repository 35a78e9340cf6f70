# The OpenVR loader and the JSON library it needs, Debian's own files, installed beside the
# programs that use them. The runtime on Linux starts its applications inside its container
# (the Steam Linux Runtime), whose /usr is not the system's: a program it starts finds neither
# library there, so it brings both, as the runtime's own applications bring their loader.
#
# The programs find them through their run path ($ORIGIN and the way from the programs' folder
# to the libraries'). A run path serves only the object that carries it, not the loader's own
# dependency on the JSON library, so the programs name that library themselves too: the
# dynamic linker loads it from their run path, and the loader's need of it is met by the one
# already loaded (by its soname). Debian's files stay as Debian ships them.

if(NOT DEFINED TRACKWATCH_INSTALL_LIBDIR)
  set(TRACKWATCH_INSTALL_LIBDIR "${CMAKE_INSTALL_LIBDIR}/trackwatch" CACHE STRING
      "Where the installed programs' OpenVR loader and JSON library go, below the prefix")
endif()

# The soname a shared library names itself by and the ones it needs, from its dynamic section.
function(trackwatch_read_dynamic_section file sonameVariable neededVariable)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read ${file} with ${CMAKE_OBJDUMP}")
  endif()
  string(REGEX MATCH "SONAME +([^\n ]+)" soname "${dump}")
  set(${sonameVariable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  string(REGEX MATCHALL "NEEDED +[^\n ]+" needed "${dump}")
  list(TRANSFORM needed REPLACE "NEEDED +" "")
  set(${neededVariable} "${needed}" PARENT_SCOPE)
endfunction()

# The loader the programs link, as pkg-config names it (the development symlink), and the file
# behind it.
find_library(TRACKWATCH_OPENVR_LOADER NAMES openvr_api HINTS ${OPENVR_LIBRARY_DIRS} REQUIRED)
get_filename_component(openvrLoaderFile ${TRACKWATCH_OPENVR_LOADER} REALPATH)
trackwatch_read_dynamic_section(${openvrLoaderFile} openvrLoaderSoname openvrLoaderNeeds)
list(FILTER openvrLoaderNeeds INCLUDE REGEX "^libjsoncpp\\.so")
if(NOT openvrLoaderNeeds)
  message(FATAL_ERROR "${openvrLoaderFile} needs no libjsoncpp: what else should be bundled?")
endif()
list(GET openvrLoaderNeeds 0 jsoncppSoname)
get_filename_component(openvrLoaderFolder ${openvrLoaderFile} DIRECTORY)
find_file(TRACKWATCH_JSONCPP_LIBRARY ${jsoncppSoname} HINTS ${openvrLoaderFolder}
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} NO_DEFAULT_PATH REQUIRED)
get_filename_component(jsoncppFile ${TRACKWATCH_JSONCPP_LIBRARY} REALPATH)

# From the installed programs' folder to the libraries', for the run path.
file(RELATIVE_PATH programsToLibraries /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${TRACKWATCH_INSTALL_LIBDIR})
if(programsToLibraries STREQUAL "")
  set(trackwatchInstallRunPath "$ORIGIN")
else()
  set(trackwatchInstallRunPath "$ORIGIN/${programsToLibraries}")
endif()

# The programs that load the OpenVR loader: their run path, and the JSON library named.
function(trackwatch_use_bundled_libraries)
  foreach(target ${ARGN})
    # Built with it too: nothing is rewritten at install, and the build tree's programs carry no
    # placeholder for it, whose empty entries the dynamic linker would search as the current
    # folder. From the build folder it names a folder that does not exist.
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${trackwatchInstallRunPath}"
                          BUILD_WITH_INSTALL_RPATH ON)
    # Named even where the toolchain links only what is used.
    target_link_options(${target} PRIVATE "LINKER:--no-as-needed")
    target_link_libraries(${target} PRIVATE ${TRACKWATCH_JSONCPP_LIBRARY})
  endforeach()
endfunction()

install(FILES ${openvrLoaderFile} DESTINATION ${TRACKWATCH_INSTALL_LIBDIR}
        RENAME ${openvrLoaderSoname} COMPONENT programs)
install(FILES ${jsoncppFile} DESTINATION ${TRACKWATCH_INSTALL_LIBDIR}
        RENAME ${jsoncppSoname} COMPONENT programs)
