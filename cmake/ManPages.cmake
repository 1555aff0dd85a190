# Man pages for the commands people run, made at build time by help2man from
# each command's --help and an include file per page in man/ (the sections
# --help lacks), then gzipped as Debian keeps them: build/man/NAME.1.gz.
option(ZOR_MAN "Build the commands' man pages (needs help2man)" ON)
if(NOT ZOR_MAN)
  message(STATUS "The man pages are not built (ZOR_MAN is off)")
  return()
endif()

find_program(ZOR_HELP2MAN help2man)
find_program(ZOR_GZIP gzip)
if(NOT ZOR_HELP2MAN OR NOT ZOR_GZIP)
  message(FATAL_ERROR
    "The man pages need help2man and gzip, and this machine lacks them. Install them with "
    "'apt-get install help2man gzip' (scripts/deps.sh does), or configure with -DZOR_MAN=OFF "
    "to build without them.")
endif()

set(ZOR_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(ZOR_MAN_PAGES "")
foreach(command IN ITEMS hyhost zorprefs resdump rescompile)
  set(page ${ZOR_MAN_DIR}/${command}.1.gz)
  set(include ${PROJECT_SOURCE_DIR}/man/${command}.h2m)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND}
      -DHELP2MAN=${ZOR_HELP2MAN} -DGZIP=${ZOR_GZIP} -DPROGRAM=$<TARGET_FILE:${command}>
      -DNAME=${command} -DVERSION=${PROJECT_VERSION} -DINCLUDE=${include}
      -DWORK=${ZOR_MAN_DIR}/work/${command} -DOUTPUT=${page}
      -P ${PROJECT_SOURCE_DIR}/cmake/make_man_page.cmake
    DEPENDS ${command} ${include} ${PROJECT_SOURCE_DIR}/cmake/make_man_page.cmake
    COMMENT "Making the man page of ${command}"
    VERBATIM)
  list(APPEND ZOR_MAN_PAGES ${page})
endforeach()
add_custom_target(zormanpages ALL DEPENDS ${ZOR_MAN_PAGES})

# The filters' page (section 7), written by hand: it describes no command.
set(page7 ${ZOR_MAN_DIR}/zorvane.7.gz)
configure_file(${PROJECT_SOURCE_DIR}/man/zorvane.7 ${ZOR_MAN_DIR}/work/zorvane.7 @ONLY)
add_custom_command(OUTPUT ${page7}
  COMMAND ${ZOR_GZIP} -9nc ${ZOR_MAN_DIR}/work/zorvane.7 > ${page7}
  DEPENDS ${ZOR_MAN_DIR}/work/zorvane.7
  COMMENT "Making the filters' man page"
  VERBATIM)
set(ZOR_MAN7_PAGES ${page7})
add_custom_target(zorman7 ALL DEPENDS ${page7})
