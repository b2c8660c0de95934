# Fails when a source or header of src/ includes a file by a path that
# leaves its folder ("../view/view.h").
file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(found "")
foreach(file ${files})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
  foreach(line ${lines})
    string(APPEND found "\n  ${file}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes that leave their folder:${found}")
endif()
message(STATUS "no relative includes in ${SOURCE_DIR}/src")
