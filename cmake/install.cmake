# What an installed copy is made of, in the usual layout, and the Debian package made of it.
include(GNUInstallDirs)

install(TARGETS zorvat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The desktop program is started by `zorvat`, not by the user: out of the commands' way.
install(TARGETS zorvat-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zorvat)
# Every user's own database is made from this copy (see docs/features.md), in a folder of its own: an install
# into ~/.local puts share/zorvat/ where that user's own database lies.
install(FILES ${ZORVAT_DELIVERED_DATABASE} DESTINATION ${CMAKE_INSTALL_DATADIR}/zorvat/${ZORVAT_DELIVERED_FOLDER}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Zorvat.qch DESTINATION ${CMAKE_INSTALL_DATADIR}/zorvat)
install(FILES data/holidays.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/zorvat)
install(FILES packaging/org.zorvat.Zorvat.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(packaging/org.zorvat.Zorvat.metainfo.xml.in ${CMAKE_BINARY_DIR}/org.zorvat.Zorvat.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/org.zorvat.Zorvat.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The program's icon: the drawing itself, and the sizes menus and panels ask for.
set(icon ${PROJECT_SOURCE_DIR}/assets/icons/zorvat.svg)
install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME org.zorvat.Zorvat.svg)
find_program(ZORVAT_RSVG rsvg-convert REQUIRED)
set(pngs)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}/org.zorvat.Zorvat.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
    COMMAND ${ZORVAT_RSVG} --width=${size} --height=${size} --output=${png} ${icon}
    DEPENDS ${icon} VERBATIM)
  list(APPEND pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(zorvat_icons ALL DEPENDS ${pngs})

install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorvat)
# The manual page, compressed as Debian keeps them.
set(manpage ${CMAKE_BINARY_DIR}/zorvat.1.gz)
add_custom_command(OUTPUT ${manpage}
  COMMAND sh -c "gzip -9n < '${PROJECT_SOURCE_DIR}/packaging/zorvat.1' > '${manpage}'"
  DEPENDS packaging/zorvat.1 VERBATIM)
add_custom_target(zorvat_manpage ALL DEPENDS ${manpage})
install(FILES ${manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Loaded by bash when the command is first completed.
install(FILES packaging/zorvat.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME zorvat)

# Debian wants the changelog compressed, without a time stamp, so the package is reproducible;
# with a revision in its version (0.1.0-1) the package is not native, so it is the Debian one.
set(changelog ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND sh -c "gzip -9n < '${PROJECT_SOURCE_DIR}/packaging/changelog' > '${changelog}'"
  DEPENDS packaging/changelog VERBATIM)
add_custom_target(zorvat_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorvat)
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zorvat)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvat)
set(CPACK_PACKAGE_VENDOR "Zorvat developers")
set(CPACK_PACKAGE_CONTACT "Zorvat developers <dev@zorvat.invalid>")
# Debian writes a version as upstream-revision: the file version's first three numbers, then its
# build number as the package's revision (0.1.0.1 is 0.1.0-1).
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PROJECT_VERSION_TWEAK})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "task scheduler in the Solar Hijri calendar")
set(CPACK_PACKAGE_DESCRIPTION "Zorvat lives in the system tray and performs one action a task at a Solar
Hijri date and time, once or every day, month or year: wake the computer,
restart, shut down, lock, sleep, hibernate, log off, put the monitor in low
power, run a program or open a web address, or reboot an ADSL modem. Its
interface is Persian, right to left.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside the linked libraries: setcap for the maintainer script, the SVG plugin Qt loads at
# run time, the SQLite driver the help engine loads, Qt's Wayland platform plugin, xdg-open
# for web addresses and documents.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin, libqt6svg6, libqt6sql6-sqlite, qt6-wayland, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
