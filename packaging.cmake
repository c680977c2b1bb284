# Installing: `cmake --install` puts the program in games/, its content and
# navigation meshes in share/prowl/ (where it looks for them, relative to
# itself) with links to the system's fonts (words and icons), and a desktop
# entry, icon, AppStream metainfo, manual page and bash completion where
# desktops and shells find them. `cpack` (or the target "package") makes a
# .deb of that tree; tools/deb.sh builds one as Debian's packagers do.
include(GNUInstallDirs)
set(PROWL_INSTALL_GAMESDIR games CACHE STRING "Where the program goes, under the prefix")
install(TARGETS prowl RUNTIME DESTINATION ${PROWL_INSTALL_GAMESDIR})
install(DIRECTORY ${PROWL_CONTENT_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/prowl/content)
# The levels' navigation meshes, made by the build (app/CMakeLists.txt).
install(DIRECTORY ${PROWL_BUILD_DATA_DIR}/navmesh/ DESTINATION ${CMAKE_INSTALL_DATADIR}/prowl/navmesh
  FILES_MATCHING PATTERN "*.navmesh")
# The fonts stay the font packages' own: relative links to where they were
# found, so a font update reaches the game and nothing is copied.
install(CODE "
  set(to \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/prowl/fonts\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${to}\")
  foreach(font \"${PROWL_FONT_FILE}\" \"${PROWL_ICON_FONT_FILE}\")
    get_filename_component(name \"\${font}\" NAME)
    file(RELATIVE_PATH link \"\${to}\" \"\${font}\")
    message(STATUS \"Linking: \$ENV{DESTDIR}\${to}/\${name} -> \${link}\")
    file(CREATE_LINK \"\${link}\" \"\$ENV{DESTDIR}\${to}/\${name}\" SYMBOLIC)
  endforeach()")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/prowl.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/prowl.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.prowl_game.Prowl.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/prowl.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME prowl)

# The notices and the change log, in the forms Debian reads: a
# machine-readable copyright file made from LICENSE and THIRD_PARTY.md, and
# a Debian change log made from CHANGELOG.md; both compressed as dpkg
# expects (no name or time inside, so the package builds the same twice).
set(PROWL_MAINTAINER "Prowl developers <developers@prowl-game.org>")
set(PROWL_DOC_DIR ${CMAKE_BINARY_DIR}/packaging-doc)
file(MAKE_DIRECTORY ${PROWL_DOC_DIR})
function(prowl_debian_text source out)
  # Each line indented one space, an empty line as " .".
  file(STRINGS ${source} lines)
  set(text "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      string(APPEND text " .\n")
    else()
      string(APPEND text " ${line}\n")
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
prowl_debian_text(${CMAKE_SOURCE_DIR}/LICENSE license_text)
prowl_debian_text(${CMAKE_SOURCE_DIR}/THIRD_PARTY.md notices_text)
file(WRITE ${PROWL_DOC_DIR}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: prowl\n"
  "Upstream-Contact: ${PROWL_MAINTAINER}\n"
  "Comment:\n${notices_text}"
  "\n"
  "Files: *\n"
  "Copyright: 2026-2027 The Prowl developers\n"
  "License: Expat\n${license_text}")
# CHANGELOG.md: "## VERSION DATE" headings, "- " items with two-space
# continuation lines.
file(STRINGS ${CMAKE_SOURCE_DIR}/CHANGELOG.md changes)
set(debian_log "")
set(entry_end "")
foreach(line IN LISTS changes)
  if(line MATCHES "^## ([^ ]+) ([0-9-]+)$")
    execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2} 12:00" OUTPUT_VARIABLE when
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND debian_log "${entry_end}prowl (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
    set(entry_end "\n -- ${PROWL_MAINTAINER}  ${when}\n\n")
  elseif(entry_end AND line MATCHES "^- (.*)")
    string(APPEND debian_log "  * ${CMAKE_MATCH_1}\n")
  elseif(entry_end AND line MATCHES "^  (.*)")
    string(APPEND debian_log "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
string(APPEND debian_log "${entry_end}")
file(WRITE ${PROWL_DOC_DIR}/changelog "${debian_log}")
foreach(doc changelog prowl.6)
  set(from ${PROWL_DOC_DIR}/${doc})
  if(doc STREQUAL "prowl.6")
    set(from ${CMAKE_SOURCE_DIR}/packaging/prowl.6)
  endif()
  execute_process(COMMAND gzip -9nc ${from} OUTPUT_FILE ${PROWL_DOC_DIR}/${doc}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/THIRD_PARTY.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md
  ${CMAKE_SOURCE_DIR}/packaging/prowl.6)
install(FILES ${PROWL_DOC_DIR}/copyright ${PROWL_DOC_DIR}/changelog.gz ${CMAKE_SOURCE_DIR}/THIRD_PARTY.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROWL_DOC_DIR}/prowl.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME prowl)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PROWL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hunt as a predator through forty missions in 3D")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "You are a predator: steer with the keys, a game controller or the on-screen
stick, hunt deer, zebras, pigs, giraffes and more through forty missions,
drink where the crocodiles lurk, and keep your health, water and hunger
above zero.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://prowl-game.org/")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped, with the debug symbols in a package of their own (prowl-dbgsym,
# a .ddeb): the packager splits and strips them itself, so the files must
# reach it unstripped.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# The libraries it links come from dpkg-shlibdeps; the GL driver and the
# sound back end are loaded at run time, so they are named here, and so is
# FreeType, which reads the fonts (through the links above): the package is
# no use without them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, libglx-mesa0, libfreetype6, fonts-dejavu-core, fonts-fork-awesome")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2-plugins")
include(CPack)
