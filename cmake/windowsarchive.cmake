# The Windows archive: both programs and the README in one ZIP, made by
# `cmake --build build-windows --target package`. The programs are linked
# statically, so nothing else goes with them.
install(TARGETS divevavavozo-cli RUNTIME DESTINATION .)
if(TARGET divevavavozo)
  install(TARGETS divevavavozo RUNTIME DESTINATION .)
endif()
install(FILES README.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME DivevaVavozo)
set(CPACK_PACKAGE_VENDOR DivevaVavozo)
set(CPACK_PACKAGE_FILE_NAME "DivevaVavozo-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
