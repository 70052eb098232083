# The Debian package: cpack -G DEB in the build tree (or cmake --build
# --target package) writes package/orvae_VERSION_ARCH.deb with both programs,
# the xscreensaver module and its description, the desktop entries, icons,
# manual pages and translations, its dependencies read from the binaries by
# dpkg-shlibdeps.
find_program(ORVAE_DPKG_SHLIBDEPS NAMES dpkg-shlibdeps)
if(NOT ORVAE_DPKG_SHLIBDEPS)
  message(WARNING "dpkg-shlibdeps was not found (Debian: dpkg-dev): cpack -G DEB cannot compute the dependencies")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvae)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Kestavo)
set(CPACK_PACKAGE_CONTACT ${ORVAE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D character screen saver for X11 with a settings window")
# The summary above heads it; cpack indents these lines as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Orvae draws a walking boy or girl over a slideshow of backgrounds, in
OpenGL. It runs as a display module of xscreensaver or MATE's screen
saver, on the root window, in a window of its own or full screen.

The settings window, orvae-settings, edits the character, the animation
speed, the backgrounds and the logo, with a live preview of the saver,
and adds Orvae to the user's xscreensaver list.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ORVAE_WEB_ADDRESS})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libGL loads its driver at run time, out of dpkg-shlibdeps' sight; a
# screen saver daemon to run it as the screen saver.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xscreensaver | mate-screensaver")
# The xscreensaver folders are absolute: staged under DESTDIR, not in /,
# with the package's prefix whatever the build tree's.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
