# Installation and the Debian package of the program: bin/pluie, its desktop entry and its
# icon. `cmake --install <build>` installs them; `cpack -G DEB` (in the build folder) builds
# the .deb.
include(GNUInstallDirs)

install(TARGETS pluie RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/pluie.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PLUIE_ASSET_DIR}/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME pluie.png)

set(CPACK_PACKAGE_NAME pluie)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "pluie")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Digital-rain display with a small French settings dialog")
set(CPACK_PACKAGE_DESCRIPTION
    "Columns of glyphs run down a borderless full-screen black window in three tinted \
layers, each ending in a mint head. A small settings dialog in French picks the grid and \
the speed, stored in Ecran.txt in the current folder.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "pluie developers <pluie@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries (Qt 6 Widgets among them) come from dpkg-shlibdeps (dpkg-dev); the font that
# stands in for the dialog's is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
