# The manual: plugin/resources/manual/manual.ms typeset by groff into the
# bundle's Contents/Resources/manual.pdf, with a picture of the settings
# window that hyhost takes headless during the build (window.script). It is
# a target of its own, since the picture needs hyhost and hyhost needs the
# bundle.
option(ZOR_MANUAL "Build the bundle's manual (needs groff and img2pdf)" ON)
if(NOT ZOR_MANUAL)
  message(STATUS "The bundle is built without its manual (ZOR_MANUAL is off)")
  return()
endif()

find_program(ZOR_GROFF groff)
find_program(ZOR_GROPDF gropdf)
find_program(ZOR_IMG2PDF img2pdf)
if(NOT ZOR_GROFF OR NOT ZOR_GROPDF OR NOT ZOR_IMG2PDF)
  message(FATAL_ERROR
    "The manual needs groff with its PDF output (gropdf) and img2pdf, and this machine "
    "lacks them. Install them with 'apt-get install groff img2pdf' (scripts/deps.sh does), "
    "or configure with -DZOR_MANUAL=OFF to build the bundle without its manual.")
endif()

set(ZOR_MANUAL_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ZOR_MANUAL_PDF ${ZOR_BUNDLE_DIR}/Contents/Resources/manual.pdf)
set(ZOR_MANUAL_WORK ${CMAKE_CURRENT_BINARY_DIR}/manual)
set(ZOR_MANUAL_SCRIPT ${ZOR_MANUAL_DIR}/window.script)
set(ZOR_MANUAL_HAS_PICTURE FALSE)
if(EXISTS ${ZOR_MANUAL_SCRIPT})
  set(ZOR_MANUAL_HAS_PICTURE TRUE)
endif()
add_custom_command(OUTPUT ${ZOR_MANUAL_PDF}
  COMMAND ${CMAKE_COMMAND}
    -DGROFF=${ZOR_GROFF} -DIMG2PDF=${ZOR_IMG2PDF}
    -DHYHOST=$<TARGET_FILE:hyhost> -DBUNDLE=${ZOR_BUNDLE_DIR}
    -DSOURCE=${ZOR_MANUAL_DIR}/manual.ms -DSCRIPT=${ZOR_MANUAL_SCRIPT}
    -DWORK=${ZOR_MANUAL_WORK} -DOUTPUT=${ZOR_MANUAL_PDF}
    -P ${ZOR_MANUAL_DIR}/build_manual.cmake
  DEPENDS ${ZOR_MANUAL_DIR}/manual.ms ${ZOR_MANUAL_DIR}/build_manual.cmake hyhost zorbundle
          $<$<BOOL:${ZOR_MANUAL_HAS_PICTURE}>:${ZOR_MANUAL_SCRIPT}>
  COMMENT "Typesetting the manual with a picture of the settings window"
  VERBATIM)
add_custom_target(zormanual ALL DEPENDS ${ZOR_MANUAL_PDF})
