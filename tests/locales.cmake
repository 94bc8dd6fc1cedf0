# The code-page tests need an 8-bit locale, which few machines have
# installed: build it from glibc's locale sources (Debian's locales package)
# into the build folder, for the tests' LOCPATH. Without localedef or those
# sources the tests that need it skip.
set(DIVEVAVAVOZO_LOCALES ${CMAKE_CURRENT_BINARY_DIR}/locales)
find_program(LOCALEDEF localedef)
set(latin1 ${DIVEVAVAVOZO_LOCALES}/en_US.ISO-8859-1)
if(LOCALEDEF AND NOT EXISTS ${latin1}/LC_CTYPE)
  file(MAKE_DIRECTORY ${DIVEVAVAVOZO_LOCALES})
  execute_process(COMMAND ${LOCALEDEF} -i en_US -f ISO-8859-1 ${latin1}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(STATUS "No ISO-8859-1 locale for the tests: ${errors}")
    file(REMOVE_RECURSE ${latin1})
  endif()
endif()
