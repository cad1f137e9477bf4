# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts where, and the Debian package CPack makes of it.
#
# The programs and everything they open at run time live together in one
# private folder, <libdir>/quillmont: the dialer finds its sibling libraries
# (siblings/), the SIP module and the database client with its PostgreSQL
# module beside itself, so an install staged anywhere (DESTDIR, a package
# root) works as it is. <bindir> holds links to the three programs.
# The documents go to share/doc/<package>, as Debian has them.
set(CMAKE_INSTALL_DOCDIR share/doc/quillmont-dialer CACHE PATH "")
include(GNUInstallDirs)

set(QD_INSTALL_PRIVATE_DIR ${CMAKE_INSTALL_LIBDIR}/quillmont)
set(QD_PROGRAMS quillmont-dialer quillmont-admin quillmont-peer)

# Each installed file finds the database client beside itself (or one
# folder up, from siblings/); the build tree keeps its own paths.
set_target_properties(${QD_PROGRAMS} qd_sqlclient qd_sqlclient_pg qd_line_sip_module qd_sqlite_collations
                      PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(qd_qmparse qd_qmsec PROPERTIES INSTALL_RPATH "$ORIGIN/..")

install(TARGETS ${QD_PROGRAMS} RUNTIME DESTINATION ${QD_INSTALL_PRIVATE_DIR})
# The SIP stack's own process, which the dialer starts from its own folder
# and which opens the SIP module there: beside them, not on the PATH.
set_target_properties(qdline-sip-stack PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS qdline-sip-stack RUNTIME DESTINATION ${QD_INSTALL_PRIVATE_DIR})
install(TARGETS qd_sqlclient LIBRARY DESTINATION ${QD_INSTALL_PRIVATE_DIR} NAMELINK_SKIP)
install(TARGETS qd_sqlclient_pg qd_line_sip_module qd_sqlite_collations LIBRARY DESTINATION ${QD_INSTALL_PRIVATE_DIR})
install(TARGETS qd_qmparse qd_qmsec LIBRARY DESTINATION ${QD_INSTALL_PRIVATE_DIR}/siblings)

# The links on the PATH: relative, so they hold in any root.
file(RELATIVE_PATH QD_BIN_TO_PRIVATE /${CMAKE_INSTALL_BINDIR} /${QD_INSTALL_PRIVATE_DIR})
foreach(program ${QD_PROGRAMS})
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"${QD_BIN_TO_PRIVATE}/${program}\"
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" SYMBOLIC)")
endforeach()

# The desktop: launcher, metadata, icons, manual pages, documents.
set(QD_DESKTOP ${CMAKE_SOURCE_DIR}/resources/desktop)
install(FILES ${QD_DESKTOP}/com.quillmont.dialer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QD_DESKTOP}/com.quillmont.dialer.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${QD_DESKTOP}/quillmont-dialer.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${QD_DESKTOP}/quillmont-dialer-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME quillmont-dialer.png)
endforeach()
foreach(page quillmont-dialer quillmont-admin quillmont-peer)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/screenshot.png
              ${CMAKE_SOURCE_DIR}/docs/incoming-call.png ${CMAKE_SOURCE_DIR}/docs/call-log.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${QD_DESKTOP}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `cpack -G DEB` in a release build tree.
set(CPACK_PACKAGE_NAME quillmont-dialer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillmont")
set(CPACK_PACKAGE_CONTACT "Quillmont Dialer developers <dialer@quillmont.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "telephony front end of the Quillmont contact database")
set(CPACK_PACKAGE_DESCRIPTION "Places calls through a line device by the user's dialing rules, presents \
incoming calls with caller ID and the best known name, and logs every call to \
the Quillmont product database (SQLite or PostgreSQL).")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quillmont-dialer)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries the files link: Qt's window-system plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR}/platform/sqlclient ${CMAKE_BINARY_DIR}/app)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
