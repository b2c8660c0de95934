# Removes what an installation from this build folder put in place: every
# file its install_manifest.txt lists (symbolic links included), then the
# folders of Zelto's own that it leaves empty (share/zelto and what is in
# it, lib/zelto, include/trivex). Shared folders such as bin/ or
# share/applications/ stay. Run by the `uninstall` target:
#
#   cmake --build BUILD --target uninstall
#   cmake -DMANIFEST=BUILD/install_manifest.txt -P cmake/uninstall.cmake

if(NOT MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "nothing to uninstall: ${MANIFEST} is missing "
                      "(it is written by cmake --install from this build folder)")
endif()

# A folder is Zelto's own when it is named zelto or trivex or lies in a
# folder named zelto.
function(zelto_owns_folder folder out)
  get_filename_component(name "${folder}" NAME)
  if(name STREQUAL "zelto" OR name STREQUAL "trivex" OR folder MATCHES "/zelto/")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

file(STRINGS "${MANIFEST}" installed)
set(removed 0)
set(folders)
foreach(file IN LISTS installed)
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    file(REMOVE "${path}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(FATAL_ERROR "cannot remove ${path} (run it as the user who installed)")
    endif()
    math(EXPR removed "${removed} + 1")
    get_filename_component(folder "${path}" DIRECTORY)
    list(APPEND folders "${folder}")
  endif()
endforeach()

# Deepest first, each folder of ours that is empty now, and its parents of
# ours in turn.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  while(IS_DIRECTORY "${folder}")
    zelto_owns_folder("${folder}" ours)
    file(GLOB left "${folder}/*" "${folder}/.*")
    if(NOT ours OR left)
      break()
    endif()
    file(REMOVE_RECURSE "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
message(STATUS "Uninstalled: ${removed} files removed")
