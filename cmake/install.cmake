# Installation, all in one place: the two programs, libtrivex.so and its
# header, the bundled templates, the help pages and the desktop entry.
#
#   bin/zelto, bin/zelto-convert
#   <libdir>/libtrivex.so (with its versioned names)
#   <libdir>/zelto/libzelto-mesher.so (the printable solid's mesher)
#   include/trivex/trivex.h
#   share/zelto/templates/*.asc, share/zelto/help/
#   share/applications/zelto.desktop, share/mime/packages/zelto.xml
#
# The uninstall target at the end removes them again.
#
# The programs find the library in ../<libdir> and the data in ../share/zelto
# relative to themselves, so an installation can be moved as a whole.

set(ZELTO_PROGRAM_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")

foreach(program zelto zelto-convert)
  if(TARGET ${program})
    # They bind libtrivex.so by path at run time; the run path serves
    # whatever else of ours they may link one day.
    # The same run path in the build tree: built with a shorter one, the
    # program would get it padded with ':' for the install to rewrite, and
    # the loader takes each empty entry for the current directory.
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "${ZELTO_PROGRAM_RPATH}"
                                                BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The mesher module, loaded by the programs when they first print.
if(TARGET zelto-mesher)
  install(TARGETS zelto-mesher LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zelto)
endif()

if(TARGET trivex)
  install(TARGETS trivex LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/src/trivex/trivex.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/trivex)
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/templates/
        DESTINATION ${ZELTO_DATA_INSTALL_DIR}/templates
        FILES_MATCHING PATTERN "*.asc")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/help/
        DESTINATION ${ZELTO_DATA_INSTALL_DIR}/help)
if(TARGET zelto)
  install(FILES ${PROJECT_SOURCE_DIR}/data/zelto.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The molecule file types the entry opens, for file managers whose type
  # database lacks them (update-mime-database takes them in).
  install(FILES ${PROJECT_SOURCE_DIR}/data/zelto-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME zelto.xml)
endif()

# `cmake --build BUILD --target uninstall` removes what `cmake --install
# BUILD` installed, as its install_manifest.txt lists it.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing the installed files"
  VERBATIM)
