# cmake --install: the three programs in bin, the question file in
# share/quorixtg, the man pages, and the systemd recipe for hosting the
# door alone on a telnet port (units as examples, the node script in
# libexec/quorixtg).
include(GNUInstallDirs)
install(TARGETS quorixtg quorixtg-questions quorixtg-dropfile
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/QUORIXTG.DAT DESTINATION ${CMAKE_INSTALL_DATADIR}/quorixtg)
install(FILES ${CMAKE_SOURCE_DIR}/man/quorixtg.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/man/quorixtg-questions.1
              ${CMAKE_SOURCE_DIR}/man/quorixtg-dropfile.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/systemd/quorixtg-telnet.socket
              ${CMAKE_SOURCE_DIR}/systemd/quorixtg-telnet@.service
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quorixtg/systemd)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/systemd/quorixtg-telnet-node
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quorixtg)

if(QX_TESTS)
  find_program(QX_MANDOC mandoc)
  if(QX_MANDOC)
    add_test(NAME man_pages_lint COMMAND ${CMAKE_SOURCE_DIR}/man/lint)
  else()
    message(WARNING "mandoc not found: the man pages' lint test is left out (apt-get install mandoc)")
  endif()
endif()
