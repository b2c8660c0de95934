# Fails unless the library's dynamic symbol table defines exactly the thirteen
# exports the program binds by name. Run with -DLIBRARY=<path of the .so>.
set(wanted CLOSE3DSFILE GETVERSIONNUMBER LOADBYTE LOADMATERIAL OPEN3DSFILE READMESHSIZE
  WRITE3DSBITMAP WRITE3DSCOLOR WRITE3DSHEADER WRITE3DSMATERIAL WRITE3DSMESH WRITE3DSOMNILIGHT WRITE3DSSPOTLIGHT)

execute_process(COMMAND nm -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE table RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}: ${errors}")
endif()

string(REPLACE "\n" ";" lines "${table}")
set(exported)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] +([^ ]+)$")
    list(APPEND exported ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT exported)
list(SORT wanted)
if(NOT exported STREQUAL wanted)
  message(FATAL_ERROR "${LIBRARY} exports\n  ${exported}\ninstead of\n  ${wanted}")
endif()
message(STATUS "${LIBRARY}: exactly the thirteen exports")
