# cmake --install: the four programs in bin (the door's name helper in
# libexec/quorixtg), the question file in share/games/quorixtg, the man
# pages, the sysop's docs, and the systemd recipe for hosting the door alone
# on a telnet port (units, the system user and the list's folder, the node
# script in libexec/quorixtg). Every file in
# systemd/ names its paths as @QX_...@ and is filled in from the prefix at
# install time, so `cmake --install --prefix DIR` gives units that name DIR.
include(GNUInstallDirs)
set(QX_STATE_DIR /var/games/quorixtg CACHE PATH "The shared top-ten list's folder")
set(QX_LOG_DIR /var/log/quorixtg CACHE PATH "The sysop's log's folder for the telnet-port service")
set(QX_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING "Where the units go, under the prefix")

install(TARGETS quorixtg quorixtg-questions quorixtg-dropfile quorixtg-topten
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The door's helper for names that need ICU (text/nearest_ascii_apart.cpp).
install(TARGETS quorixtg-nearest-ascii RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quorixtg)
install(FILES ${CMAKE_BINARY_DIR}/QUORIXTG.DAT DESTINATION ${CMAKE_INSTALL_DATADIR}/games/quorixtg)
# Its source, with the subject comments that build --subject reads.
install(FILES ${CMAKE_SOURCE_DIR}/data/questions.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/games/quorixtg)
install(FILES ${CMAKE_SOURCE_DIR}/docs/sysop.md ${CMAKE_SOURCE_DIR}/docs/questions.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The man pages, their footer naming the project (an empty .Os is the
# system's name, "BSD" under groff), compressed as Debian keeps them
# (gzip -n: no name or time in the header, so each build gives the same bytes).
set(QX_MAN_PAGES quorixtg.6 quorixtg-questions.1 quorixtg-dropfile.1 quorixtg-topten.1
                  quorixtg-web.1)
set(QX_MAN_GZ)
foreach(page ${QX_MAN_PAGES})
  set(gz ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(
    OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "sed 's/^[.]Os$/.Os QUORIX TRIVIA ${PROJECT_VERSION}/' \"$1\" | gzip -9n >\"$2\""
            sh ${CMAKE_SOURCE_DIR}/man/${page} ${gz}
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}
    VERBATIM)
  list(APPEND QX_MAN_GZ ${gz})
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${QX_MAN_GZ})
# Everything `cmake --install` takes, for a build that makes only that.
add_custom_target(installable DEPENDS quorixtg quorixtg-questions quorixtg-dropfile
                                      quorixtg-topten quorixtg-nearest-ascii questions_dat
                                      man_pages)
if(TARGET quorixtg-web)
  add_dependencies(installable quorixtg-web)
endif()

# The systemd recipe, filled in at install time from the prefix then in force
# (DESTDIR, as a package build gives it, is not part of the paths named),
# in a folder of that install's own (removed after), so that installs at
# once do not mix.
set(QX_TEMPLATED ${CMAKE_BINARY_DIR}/installed-systemd)
file(GLOB QX_UNITS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/systemd/*.socket
     ${CMAKE_SOURCE_DIR}/systemd/*.service ${CMAKE_SOURCE_DIR}/systemd/*.timer)
set(QX_SYSTEMD_FILES ${QX_UNITS} ${CMAKE_SOURCE_DIR}/systemd/quorixtg-telnet-node
                     ${CMAKE_SOURCE_DIR}/systemd/quorixtg.sysusers
                     ${CMAKE_SOURCE_DIR}/systemd/quorixtg.tmpfiles)
install(CODE "
  set(QX_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(QX_LIBEXECDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/quorixtg\")
  set(QX_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/games/quorixtg\")
  set(QX_WEBPAGEDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/quorixtg/web\")
  set(QX_STATEDIR \"${QX_STATE_DIR}\")
  set(QX_LOGDIR \"${QX_LOG_DIR}\")
  string(MD5 key \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(dir \"${QX_TEMPLATED}/\${key}\")
  set(units)
  foreach(file ${QX_SYSTEMD_FILES})
    get_filename_component(name \"\${file}\" NAME)
    configure_file(\"\${file}\" \"\${dir}/\${name}\" @ONLY)
    if(name MATCHES \"[.](socket|service|timer)$\")
      list(APPEND units \"\${dir}/\${name}\")
    endif()
  endforeach()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${QX_SYSTEMD_UNIT_DIR}\" TYPE FILE
       FILES \${units})
  file(INSTALL DESTINATION \"\${QX_LIBEXECDIR}\" TYPE PROGRAM
       FILES \"\${dir}/quorixtg-telnet-node\")
  foreach(kind sysusers tmpfiles)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/\${kind}.d\" TYPE FILE
         RENAME quorixtg.conf FILES \"\${dir}/quorixtg.\${kind}\")
  endforeach()
  file(REMOVE_RECURSE \"\${dir}\")
")

if(QX_TESTS)
  find_program(QX_MANDOC mandoc)
  if(QX_MANDOC)
    add_test(NAME man_pages_lint COMMAND ${CMAKE_SOURCE_DIR}/man/lint)
    set_tests_properties(man_pages_lint PROPERTIES LABELS man TIMEOUT 30)
  else()
    message(WARNING "mandoc not found: the man pages' lint test is left out (apt-get install mandoc)")
  endif()
endif()
include(cmake/package.cmake)
