# The Debian package of the console tools: `cpack -G DEB` in the build folder makes
# arvid-tape-tools_<version>_<architecture>.deb of everything `cmake --install` installs
# (cmake/Install.cmake), under /usr. The version is the project's; the dependencies are the
# shared libraries the programs link, found by dpkg-shlibdeps. lintian finds no error and no
# warning in it (tests/install/CheckPackage.cmake): a machine-readable copyright file, a
# changelog, manual pages and changelog compressed, programs built hardened (cmake/Hardening.cmake).

set(CPACK_PACKAGE_NAME arvid-tape-tools)
set(CPACK_PACKAGE_VENDOR "Arvid Tape Tools")
set(CPACK_PACKAGE_CONTACT "Arvid Tape Tools <arvid-tape-tools@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console tools for the catalogues of Arvid tapes")
set(CPACK_PACKAGE_DESCRIPTION
    "Every tape recorded with the Arvid tape system keeps a catalogue of the\n\
folders and files on it, with sizes, dates and descriptions. These tools\n\
read AVT and TDR catalogues; they never write them.\n\
 - reells lists one tape's folders and files, or the catalogue's header.\n\
 - tapcat writes a printable list of selected folders of a tape,\n\
   configured by a small text file.\n\
 - tapeshelf finds, lists, counts and exports the files of a whole shelf\n\
   of AVT and TDR catalogues, and shows the shelf in a web browser\n\
   (tapeshelf serve).")
set(CPACK_PACKAGE_INSTALL_DIRECTORY arvid-tape-tools)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# man reells needs a manual page reader; a minimal system may have none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS man-db)
# tapeshelf mount needs fusermount3 (fuse3) to mount as a user other than root.
if(TAPE_HAVE_FUSE)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "man-db, fuse3")
endif()
# Manual pages go into a Debian package compressed, as man finds them there.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CompressManPages.cmake)

include(CPack)
