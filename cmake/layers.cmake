# Fails when a file of an engine room includes a header of a room that is
# not below it. Run by the build for each room:
#   cmake -DROOM=name -DBELOW="room|room" -DFILES="file|file" -DSTAMP=file -P layers.cmake
cmake_policy(SET CMP0057 NEW) # IN_LIST
string(REPLACE "|" ";" BELOW "${BELOW}")
string(REPLACE "|" ";" FILES "${FILES}")
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"engine/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE ".*\"engine/([^\"]+)\".*" "\\1" header "${line}")
    if(header MATCHES "^([a-z0-9]+)/")
      set(room "${CMAKE_MATCH_1}")
    else()
      string(REGEX REPLACE "\\.[a-z]+$" "" room "${header}")
    endif()
    if(NOT room STREQUAL ROOM AND NOT room IN_LIST BELOW)
      message(FATAL_ERROR "${file}: the ${ROOM} room includes engine/${header}, "
        "but the ${room} room is not below it (below ${ROOM}: ${BELOW})")
    endif()
  endforeach()
endforeach()
file(TOUCH "${STAMP}")
