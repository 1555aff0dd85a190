# Run by the man page rule (ManPages.cmake) with HELP2MAN, GZIP, PROGRAM
# (the built command), NAME, VERSION, INCLUDE (the page's include file),
# WORK and OUTPUT (the gzipped page) set. The page is made from the
# command's own --help, so the two cannot drift apart; a command that lists
# sub-commands ("commands:") gets a section per sub-command from its --help.
# Everything the command prints is read with sanitizer leak reports off.
set(run ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0)

function(help_of out)
  execute_process(COMMAND ${run} ${PROGRAM} ${ARGN} --help
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR text STREQUAL "")
    message(FATAL_ERROR "'${NAME} ${ARGN} --help' ended with ${status} and printed no help:\n${err}")
  endif()
  # help2man reads "Usage:" and headings that start with a capital.
  string(REGEX REPLACE "(^|\n)usage:" "\\1Usage:" text "${text}")
  # More usage lines: one "or:" line per form, its wrapped parts joined.
  if(text MATCHES "^(Usage: [^\n]*(\n +[^\n]*)*)\n\n")
    set(block "${CMAKE_MATCH_1}")
    string(LENGTH "${block}" length)
    string(SUBSTRING "${text}" ${length} -1 rest)
    string(REGEX REPLACE "\n +${NAME} " "\n  or:  ${NAME} " block "${block}")
    string(REGEX REPLACE "\n +([^o ]|o[^r])" " \\1" block "${block}")
    set(text "${block}${rest}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

help_of(help)

# Sub-commands: the lines of the "commands:" paragraph, two spaces then a name.
set(commands "")
if(help MATCHES "\ncommands:\n(([ ][ ][^\n]*\n)+)")
  string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" names "\n${CMAKE_MATCH_1}")
  foreach(n IN LISTS names)
    string(STRIP "${n}" n)
    list(APPEND commands ${n})
  endforeach()
endif()
# The list of commands is a section of its own.
string(REPLACE "\ncommands:\n" "\n*Commands*\n" help "${help}")

set(usages "")
set(sections "")
foreach(command IN LISTS commands)
  help_of(text ${command})
  # Its usage lines join the page's synopsis; the rest is a section of its
  # own, with the options in it rather than under a heading of their own.
  if(text MATCHES "^Usage: ([^\n]*)\n")
    string(APPEND usages "  or:  ${CMAKE_MATCH_1}\n")
    string(LENGTH "${CMAKE_MATCH_0}" used)
    string(SUBSTRING "${text}" ${used} -1 text)
  endif()
  string(REGEX REPLACE "\noptions:\n" "\n" text "${text}")
  string(APPEND sections "\n*${NAME} ${command}*\n${text}")
endforeach()
if(usages)
  string(REGEX REPLACE "^(Usage: [^\n]*\n)" "\\1${usages}" help "${help}")
endif()

# help2man runs a program by the command's name that prints the whole text.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/bin)
file(WRITE ${WORK}/help.txt "${help}${sections}")
file(WRITE ${WORK}/bin/${NAME} "#!/bin/sh\ncat '${WORK}/help.txt'\n")
file(CHMOD ${WORK}/bin/${NAME} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
          "--version-string=${NAME} ${VERSION}" --include=${INCLUDE}
          --output=${WORK}/${NAME}.1 ${WORK}/bin/${NAME}
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man could not make the page of ${NAME}:\n${err}")
endif()
# Each sub-command is a part of COMMANDS, and EXIT STATUS comes after them,
# where man pages keep it (help2man puts the include file's sections first).
file(READ ${WORK}/${NAME}.1 page)
foreach(command IN LISTS commands)
  string(TOUPPER "${NAME} ${command}" heading)
  string(REPLACE "\n.SH \"${heading}\"\n" "\n.SS \"${NAME} ${command}\"\n" page "${page}")
endforeach()
string(FIND "${page}" "\n.SH \"EXIT STATUS\"\n" from)
if(from GREATER -1)
  math(EXPR after "${from} + 1")
  string(SUBSTRING "${page}" ${after} -1 rest)
  string(FIND "${rest}" "\n.SH " length)
  if(length GREATER -1)
    math(EXPR length "${length} + 1")
    string(SUBSTRING "${rest}" 0 ${length} block)
    string(SUBSTRING "${page}" 0 ${after} head)
    string(SUBSTRING "${rest}" ${length} -1 rest)
    set(page "${head}${rest}")
    set(to -1)
    foreach(next IN ITEMS ENVIRONMENT FILES EXAMPLES "\"SEE ALSO\"")
      string(FIND "${page}" "\n.SH ${next}\n" to)
      if(to GREATER -1)
        break()
      endif()
    endforeach()
    if(to GREATER -1)
      math(EXPR to "${to} + 1")
      string(SUBSTRING "${page}" 0 ${to} head)
      string(SUBSTRING "${page}" ${to} -1 rest)
      set(page "${head}${block}${rest}")
    else()
      string(APPEND page "${block}")
    endif()
  endif()
endif()
file(WRITE ${WORK}/${NAME}.1 "${page}")
execute_process(COMMAND ${GZIP} -9nc ${WORK}/${NAME}.1 OUTPUT_FILE ${OUTPUT}.tmp RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the page of ${NAME}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
