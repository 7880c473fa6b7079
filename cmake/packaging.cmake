# The Debian package: `cpack -G DEB` in the build directory, after a build
# configured with CMAKE_INSTALL_PREFIX=/usr. The copyright file and the
# changelog are installed by `cmake --install` as well, where a distribution
# expects them.
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${changelog} COPYONLY)
dedurovaz_gzip(${changelog} "Compressing the changelog")
add_custom_target(dedurovaz_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME dedurovaz)
set(CPACK_PACKAGE_VENDOR "The Dedurovaz developers")
set(CPACK_PACKAGE_CONTACT "The Dedurovaz developers <dedurovaz@users.noreply.github.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "regular polygons with all their chords, turning and bouncing")
set(CPACK_PACKAGE_DESCRIPTION
    "Dedurovaz animates between one and thirty regular polygons, each drawn with
all of its chords, in one maximised window. The figures turn, grow and
shrink, and bounce off the window's edges and off each other.

A settings panel chooses how many figures, for how many seconds, whether they
rotate, move and pulse, and whether they are made at random or typed into a
table that can also be filled from a plain text figure file. Sample figure
files are included.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/dedurovaz/dedurovaz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform plugin, for a Wayland session without XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/")
include(CPack)
