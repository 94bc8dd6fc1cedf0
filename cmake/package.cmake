# The Debian package (cpack -G DEB), built from the installation rules. Its
# dependencies come from dpkg-shlibdeps (Debian's dpkg-dev) over the programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME divevavavozo)
set(CPACK_PACKAGE_CONTACT "${DIVEVAVAVOZO_MAINTAINER}") # from data/CMakeLists.txt
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns linked MIPS32 ELF objects into BASIC CFunction blocks")
set(CPACK_PACKAGE_DESCRIPTION
    "DivevaVavozo lists the global functions of a linked MIPS32 object (ELF32,\n"
    "little-endian) and writes its .text words as BASIC CFunction blocks, one\n"
    "per function or one merged block, with absolute calls rewritten as\n"
    "relative branches. It comes as a window program, divevavavozo, and a\n"
    "command line, divevavavozo-cli.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
