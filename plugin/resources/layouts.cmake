# The bundle's window layouts: every .nib file of plugin/resources/ is
# copied into the bundle's Resources/, and copied again when it changes.
file(GLOB ZOR_NIB_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.nib)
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
add_custom_target(zorlayouts DEPENDS ${ZOR_NIB_OUTPUTS})
add_dependencies(zorbundle zorlayouts)
