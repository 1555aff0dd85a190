# Run by the manual's build rule (manual.cmake) with GROFF, IMG2PDF, HYHOST,
# BUNDLE, SOURCE, SCRIPT, WORK and OUTPUT set. Takes the picture of the
# settings window headless, turns it into a PDF and typesets the manual
# around it; the manual appears under its name only when all went well.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/prefs ${WORK}/shots)

set(picture_options "")
if(EXISTS ${SCRIPT})
  # The window on the built-in clip with the plug-in's starting settings: a
  # Preferences folder of its own, so no one's saved settings show.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${WORK}/prefs ASAN_OPTIONS=detect_leaks=0
            ${HYHOST} configure --ui headless --script ${SCRIPT} --screenshots ${WORK}/shots
            --bundle ${BUNDLE}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(picture ${WORK}/shots/window.png)
  if(NOT status EQUAL 0 OR NOT EXISTS ${picture})
    message(FATAL_ERROR "The picture of the settings window for the manual was not made "
                        "(hyhost configure ended with ${status}):\n${out}")
  endif()

  # Its size in pixels, from the PNG header, sets the picture's height.
  file(READ ${picture} header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING ${header} 0 8 width_hex)
  string(SUBSTRING ${header} 8 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")

  execute_process(COMMAND ${IMG2PDF} ${picture} -o ${WORK}/window.pdf
                  RESULT_VARIABLE status ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "img2pdf could not convert the window's picture: ${out}")
  endif()
  set(picture_options -dPICFILE=${WORK}/window.pdf -rSW=${width} -rSH=${height})
endif()

execute_process(
  COMMAND ${GROFF} -ww -t -ms -mpdf -Tpdf ${picture_options} ${SOURCE}
  OUTPUT_FILE ${OUTPUT}.part
  RESULT_VARIABLE status ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "groff could not typeset ${SOURCE}:\n${out}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
