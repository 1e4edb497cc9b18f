# cpack: the Debian package quorixtg_VERSION_ARCH.deb of what cmake --install
# puts under /usr (scripts/package builds it), with the copyright file, the
# changelog and the scripts that make the telnet-port service's user and
# folder.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Why the door, linked whole, holds copies of libraries (lintian).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quorixtg)
set(QX_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${QX_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9nc \"$1\" >\"$2\"" sh ${CMAKE_SOURCE_DIR}/packaging/changelog
          ${QX_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(changelog_gz ALL DEPENDS ${QX_CHANGELOG_GZ})
add_dependencies(installable changelog_gz)
install(FILES ${QX_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorixtg)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "trivia game door for bulletin-board systems")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "QUORIX TRIVIA maintainers <quorixtg@example.org>")
# comm, with the BBS and modem programs: section games would want the door
# in /usr/games, which neither root's PATH nor a service's holds.
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The extended description; CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "QUORIX TRIVIA is a door: the BBS starts one for each caller, in that
caller's node folder. It plays four-choice questions against the clock
with the caller and on the sysop's screen, keeps a top-ten list shared
by every node, and ends with an exit code for the BBS.

The package holds the door, the question-file tool, the drop-file
bridge, the shipped questions, the manuals, the sysop's guide and a
systemd socket and service that host the door alone on a telnet port.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/postinst
                                       ${CMAKE_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
