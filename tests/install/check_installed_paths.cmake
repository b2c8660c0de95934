# Fails when an installed program holds a path of the build machine (the
# build tree's mesher module, the source tree's templates and help) or
# follows one: installed into a temporary prefix, the converter prints with
# the mesher installed beside it, and with that one removed (or the
# templates) it fails rather than take the build tree's, which still exist.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DMESHER=... -DSTRINGS=strings
#         -DINPUT=a.pdb -P check_installed_paths.cmake

set(prefix ${BUILD_DIR}/installed-paths-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${prefix} failed")
endif()

set(problems "")
set(convert ${prefix}/bin/zelto-convert)
foreach(program ${convert} ${prefix}/bin/zelto)
  if(NOT EXISTS ${program})
    continue()
  endif()
  execute_process(COMMAND ${STRINGS} -n 8 ${program} OUTPUT_VARIABLE text)
  string(REPLACE "\n" ";" lines "${text}")
  foreach(line ${lines})
    if(line MATCHES "libzelto-mesher" AND line MATCHES "^/")
      string(APPEND problems "\n  ${program} holds the module path '${line}'")
    elseif(line STREQUAL SOURCE_DIR OR line MATCHES "^${SOURCE_DIR}/(data|docs)")
      string(APPEND problems "\n  ${program} holds the source path '${line}'")
    endif()
  endforeach()
  # The compiler may store a long literal in pieces: the folder alone is
  # enough to tell it.
  get_filename_component(module_folder ${MESHER} DIRECTORY)
  string(FIND "${text}" "${module_folder}" at)
  if(NOT at EQUAL -1)
    string(APPEND problems "\n  ${program} holds the build tree's module folder ${module_folder}")
  endif()
endforeach()

# What the installed converter does with and without its installed files.
function(convert output expected what)
  execute_process(COMMAND ${convert} ${INPUT} -q -o ${prefix}/${output}
                  RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
  if(NOT status EQUAL expected)
    set(problems "${problems}\n  ${what}: status ${status}, not ${expected}: ${err}" PARENT_SCOPE)
  endif()
endfunction()
convert(helix.stl 0 "a print with the installed mesher")
file(GLOB_RECURSE modules ${prefix}/*libzelto-mesher.so)
file(REMOVE ${modules})
convert(again.stl 1 "a print without the installed mesher (the build tree's is there)")
convert(helix.3ds 0 "a scene with the installed templates")
file(REMOVE_RECURSE ${prefix}/share/zelto/templates)
convert(again.3ds 1 "a scene without the installed templates (the source tree's are there)")

file(REMOVE_RECURSE ${prefix})
if(problems)
  message(FATAL_ERROR "installed programs reach into the build machine:${problems}")
endif()
message(STATUS "installed programs hold and follow no build path")
