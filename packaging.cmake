# Installing: `cmake --install` puts the program in bin/, its content,
# navigation meshes and fonts (words and icons) in share/prowl/ (where it
# looks for them, relative to itself), and a desktop entry and icon where
# desktops find them.
# `cpack` (or the target "package") makes a .deb of that tree.
include(GNUInstallDirs)
install(TARGETS prowl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROWL_CONTENT_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/prowl/content)
# The levels' navigation meshes, made by the build (app/CMakeLists.txt).
install(DIRECTORY ${PROWL_BUILD_DATA_DIR}/navmesh/ DESTINATION ${CMAKE_INSTALL_DATADIR}/prowl/navmesh
  FILES_MATCHING PATTERN "*.navmesh")
install(FILES ${PROWL_FONT_FILE} ${PROWL_ICON_FONT_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/prowl/fonts)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/prowl.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/prowl.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME prowl)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_CONTACT "Prowl developers <prowl@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A small 3D hunting game")
set(CPACK_PACKAGE_DESCRIPTION "You are a predator: steer with the on-screen stick, hunt through forty missions, drink where the crocodiles lurk, and keep your health, water and hunger above zero.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The libraries it links come from dpkg-shlibdeps; the GL driver and the
# sound back end are loaded at run time, so they are named here, and so is
# FreeType, which reads the fonts: the package is no use without it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, libglx-mesa0, libfreetype6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2-plugins")
include(CPack)
