# Installs the build into a temporary prefix, runs the uninstall script on
# the manifest that install wrote, and fails when a file is left anywhere
# under the prefix or a folder of Zelto's own is left behind.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -P check_uninstall.cmake

set(prefix ${BUILD_DIR}/uninstall-check-install)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${prefix} failed")
endif()
file(GLOB_RECURSE before LIST_DIRECTORIES false ${prefix}/*)
list(LENGTH before installed_count)
if(installed_count LESS 5 OR NOT EXISTS ${prefix}/share/zelto/templates)
  message(FATAL_ERROR "the installation holds ${installed_count} files, not the programs and data")
endif()
# A file of the user's in a shared folder stays.
file(WRITE ${prefix}/bin/users-own-tool "kept")

execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${BUILD_DIR}/install_manifest.txt
                        -P ${SOURCE_DIR}/cmake/uninstall.cmake
                RESULT_VARIABLE uninstalled OUTPUT_VARIABLE said)
if(NOT uninstalled EQUAL 0)
  message(FATAL_ERROR "the uninstall script failed")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES false ${prefix}/*)
# Zelto's folders are told by their names below the prefix, not by the
# whole path, which holds "zelto" wherever the clone is.
file(GLOB_RECURSE folders LIST_DIRECTORIES true RELATIVE ${prefix} ${prefix}/*)
list(FILTER folders INCLUDE REGEX "(^|/)(zelto|trivex)(/|$)")
file(REMOVE_RECURSE ${prefix})
if(NOT left STREQUAL "${prefix}/bin/users-own-tool")
  message(FATAL_ERROR "left after uninstalling ${installed_count} files: ${left}")
endif()
if(folders)
  message(FATAL_ERROR "folders of Zelto's left after uninstalling: ${folders}")
endif()
if(NOT said MATCHES "Uninstalled: ${installed_count} files removed")
  message(FATAL_ERROR "the script said: ${said}")
endif()
