# The bundle's string lists: plugin/resources/strings.r compiled into
# Contents/Resources/zor.rsrc by the resource compiler.
set(ZOR_STRINGS_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/resources/strings.r)
set(ZOR_STRINGS_RSRC ${ZOR_BUNDLE_DIR}/Contents/Resources/zor.rsrc)
add_custom_command(
  OUTPUT ${ZOR_STRINGS_RSRC}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZOR_BUNDLE_DIR}/Contents/Resources
  COMMAND rescompile ${ZOR_STRINGS_SOURCE} ${ZOR_STRINGS_RSRC}
  DEPENDS rescompile ${ZOR_STRINGS_SOURCE}
  COMMENT "Compiling the bundle's string lists"
  VERBATIM)
add_custom_target(zorstrings DEPENDS ${ZOR_STRINGS_RSRC})
add_dependencies(zorbundle zorstrings)
