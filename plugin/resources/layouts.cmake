# The bundle's window layouts, copied into the bundle's Resources/: every
# .nib file of plugin/resources/ as it is, and every .nib.in file with the
# custom control classes' prefix (the bundle identifier without its last
# component) put in for @ZOR_CLASS_PREFIX@.
string(REGEX REPLACE "\\.[^.]*$" "" ZOR_CLASS_PREFIX "${ZOR_BUNDLE_ID}")
file(GLOB ZOR_NIB_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.nib)
file(GLOB ZOR_NIB_TEMPLATES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.nib.in)
set(ZOR_NIB_OUTPUTS "")
foreach(nib IN LISTS ZOR_NIB_FILES)
  get_filename_component(nib_name ${nib} NAME)
  set(out ${ZOR_BUNDLE_DIR}/Contents/Resources/${nib_name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZOR_BUNDLE_DIR}/Contents/Resources
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${nib} ${out}
    DEPENDS ${nib}
    COMMENT "Copying layout ${nib_name} into the bundle")
  list(APPEND ZOR_NIB_OUTPUTS ${out})
endforeach()
# configure_file runs again whenever a template changes.
foreach(nib IN LISTS ZOR_NIB_TEMPLATES)
  get_filename_component(nib_name ${nib} NAME)
  string(REGEX REPLACE "\\.in$" "" nib_name "${nib_name}")
  configure_file(${nib} ${ZOR_BUNDLE_DIR}/Contents/Resources/${nib_name} @ONLY)
endforeach()
add_custom_target(zorlayouts DEPENDS ${ZOR_NIB_OUTPUTS})
add_dependencies(zorbundle zorlayouts)
