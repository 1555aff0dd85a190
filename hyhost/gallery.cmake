# The gallery's small bundle: an Info property list and the gallery's
# layout, beside hyhost, so "hyhost gallery" opens its windows from a bundle
# as the plug-in does.
set(ZOR_GALLERY_BUNDLE ${ZOR_BIN_DIR}/ToolkitGallery.bundle)
set(gallery_out ${ZOR_GALLERY_BUNDLE}/Contents/Resources/gallery.nib)
add_custom_command(OUTPUT ${gallery_out} ${ZOR_GALLERY_BUNDLE}/Contents/Info.plist
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZOR_GALLERY_BUNDLE}/Contents/Resources
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/gallery/Info.plist
          ${ZOR_GALLERY_BUNDLE}/Contents/Info.plist
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/gallery/gallery.nib ${gallery_out}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gallery/gallery.nib ${CMAKE_CURRENT_SOURCE_DIR}/gallery/Info.plist
  COMMENT "Making the toolkit gallery's bundle")
add_custom_target(zorgallery ALL DEPENDS ${gallery_out})
add_dependencies(hyhost zorgallery)
