# The Debian package: cpack -G DEB in the build tree makes zv_<version>_<arch>.deb
# with the installed tree under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive control program for EPROM emulator units")
set(CPACK_PACKAGE_DESCRIPTION
  "zv drives EPROM emulator units that sit in the EPROM socket of a target\n"
  "board and hang on a PC's parallel port (through Linux's ppdev driver).\n"
  "It loads Intel hex, Motorola S-record and binary images into the\n"
  "emulated memory, edits, dumps, fills, checksums and saves it, drives the\n"
  "target's reset line and watches the units' compare, trigger and snap\n"
  "features. It runs on simulated units out of the box, and reads keys from\n"
  "a script for repeatable transcripts.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(ZV_PACKAGE_MAINTAINER "zv maintainers <zv@example.org>" CACHE STRING
  "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${ZV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# dpkg-shlibdeps (dpkg-dev) works out the libraries and their versions; where
# it is missing the package names them without versions.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
find_program(ZV_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT ZV_DPKG_SHLIBDEPS)
  set(depends libc6)
  if(ZV_TINFO_LIBRARY MATCHES "tinfo")
    string(APPEND depends ", libtinfo6")
  elseif(ZV_TINFO_LIBRARY MATCHES "ncursesw")
    string(APPEND depends ", libncursesw6")
  elseif(ZV_TINFO_LIBRARY MATCHES "ncurses")
    string(APPEND depends ", libncurses6")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
endif()

include(CPack)
