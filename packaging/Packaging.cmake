# Installation and the Debian package: bin/pluie and bin/pluie-menu (the menu entry's launcher,
# installed by launcher/), the desktop entry, the icon, the manual pages in English and French,
# and the package's copyright and changelog. `cmake --install <build>` installs them;
# `cpack -G DEB` (in the build folder) builds the .deb.
include(GNUInstallDirs)

install(TARGETS pluie RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/pluie.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icon at each size it is drawn for, so that menus and task bars need not scale it.
install(FILES ${PLUIE_ASSET_DIR}/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME pluie.png)
foreach(size 16 24 32 48)
  install(FILES ${PLUIE_ASSET_DIR}/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME pluie.png)
endforeach()

# Debian keeps manual pages and changelogs compressed, without a time stamp in the archive
# (gzip -n), so that two builds give the same files.
find_program(PLUIE_GZIP gzip REQUIRED)
set(pluie_packaged ${CMAKE_BINARY_DIR}/packaged)
set(pluie_compressed "")
foreach(pair "man/pluie.1:man/man1/pluie.1.gz" "man/fr/pluie.1:man/fr/man1/pluie.1.gz"
             "changelog:doc/changelog.gz")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 output)
  get_filename_component(output_dir ${pluie_packaged}/${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${pluie_packaged}/${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND ${PLUIE_GZIP} -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/${source} > ${pluie_packaged}/${output}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${source}
    VERBATIM)
  list(APPEND pluie_compressed ${pluie_packaged}/${output})
endforeach()
# pluie-menu shares the program's page.
foreach(lang_dir man/man1 man/fr/man1)
  file(MAKE_DIRECTORY ${pluie_packaged}/${lang_dir})
  file(CREATE_LINK pluie.1.gz ${pluie_packaged}/${lang_dir}/pluie-menu.1.gz SYMBOLIC)
endforeach()
add_custom_target(pluie_package_files ALL DEPENDS ${pluie_compressed})

install(FILES ${pluie_packaged}/man/man1/pluie.1.gz ${pluie_packaged}/man/man1/pluie-menu.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pluie_packaged}/man/fr/man1/pluie.1.gz
              ${pluie_packaged}/man/fr/man1/pluie-menu.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/fr/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${pluie_packaged}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME pluie)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "pluie")
set(CPACK_PACKAGE_CONTACT "pluie developers <pluie@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "digital rain on a full-screen black window")
# Debian's extended description, after the summary line: lines of at most 80 characters, each
# led by a space (CPack adds it).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Columns of glyphs (katakana, digits, Latin capitals) run down a borderless
black window that covers the screen, in three tinted layers, each column
ending in a glowing mint head. A small settings dialog in French picks the
size of the glyph grid and the speed; it counts down and closes itself when
nobody answers, so the rain also runs unattended.
.
The menu entry keeps each user's settings in ~/.config/pluie.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "pluie developers <pluie@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries (Qt 6 Widgets among them, whose package holds the X platform plugin) come from
# dpkg-shlibdeps (dpkg-dev); the font that stands in for the dialog's is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
