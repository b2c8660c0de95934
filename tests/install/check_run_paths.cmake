# Fails when a program or shared library of the build tree, or of an
# installation made from it into a temporary prefix, has a run path entry
# (RUNPATH or RPATH) that is empty or relative: the dynamic loader reads
# such an entry as the current directory, so a program started elsewhere
# could load a foreign library lying there. Entries must be absolute or
# start with $ORIGIN.
#
#   cmake -DBUILD_DIR=... -DREADELF=readelf -P check_run_paths.cmake

# The ELF files with a dynamic section among `files`.
function(elf_files out)
  set(found)
  foreach(file ${ARGN})
    if(IS_SYMLINK ${file} OR IS_DIRECTORY ${file})
      continue()
    endif()
    file(READ ${file} magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND found ${file})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Appends to `problems` every bad run path entry of `file`; counts the files
# that have a run path in `with_path`.
function(check_file file)
  execute_process(COMMAND ${READELF} -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status
                  ERROR_QUIET)
  if(NOT status EQUAL 0)
    return()
  endif()
  string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*\\[[^]\n]*\\]" entries "${dynamic}")
  foreach(entry ${entries})
    string(REGEX REPLACE ".*\\[([^]]*)\\].*" "\\1" path "${entry}")
    # Split on ':' keeping empty entries.
    string(REPLACE ":" ";;" marked "${path}")
    string(REPLACE ";;" ";<>;" marked "${marked}")
    set(part "")
    set(parts)
    foreach(piece ${marked})
      if(piece STREQUAL "<>")
        list(APPEND parts "<${part}>")
        set(part "")
      else()
        set(part "${piece}")
      endif()
    endforeach()
    list(APPEND parts "<${part}>")
    foreach(one ${parts})
      string(REGEX REPLACE "^<(.*)>$" "\\1" one "${one}")
      if(one STREQUAL "" OR NOT (one MATCHES "^/" OR one MATCHES "^\\$ORIGIN"))
        set(problems "${problems}\n  ${file}: run path [${path}] has the entry '${one}'"
            PARENT_SCOPE)
      endif()
    endforeach()
  endforeach()
endfunction()

if(NOT READELF)
  set(READELF readelf)
endif()

file(GLOB_RECURSE candidates LIST_DIRECTORIES false ${BUILD_DIR}/src/* ${BUILD_DIR}/tests/*
     ${BUILD_DIR}/bench/* ${BUILD_DIR}/fuzz/*)
list(FILTER candidates EXCLUDE REGEX "/CMakeFiles/|\\.(o|a|cmake|txt|cpp|h|json|make)$")
elf_files(built ${candidates})
list(LENGTH built built_count)
if(built_count EQUAL 0)
  message(FATAL_ERROR "no programs or libraries found under ${BUILD_DIR}")
endif()

set(prefix ${BUILD_DIR}/run-path-check-install)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${prefix} failed")
endif()
file(GLOB_RECURSE installed_files LIST_DIRECTORIES false ${prefix}/*)
elf_files(installed_elf ${installed_files})
list(LENGTH installed_elf installed_count)

set(problems "")
foreach(file ${built} ${installed_elf})
  check_file(${file})
endforeach()
file(REMOVE_RECURSE ${prefix})
if(problems)
  message(FATAL_ERROR "empty or relative run path entries:${problems}")
endif()
message(STATUS "run paths checked: ${built_count} built and ${installed_count} installed files")
