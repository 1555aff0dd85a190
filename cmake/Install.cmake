# The install: cmake --install BUILD --prefix P lays out
#   bin/                         hyhost, zorprefs, resdump, rescompile
#   lib/zorvane/                 Zorvane.bundle, ToolkitGallery.bundle, and
#                                the package's private libraries: the
#                                platform library libzorplatform.so.MAJOR
#                                and its window backend
#   lib/frei0r-1/zorvane.so      the frei0r filter (where FFmpeg, MLT and
#                                GStreamer look for frei0r filters)
#   lib/TRIPLET/                 the host kit's library and pkgconfig/
#                                (the multiarch folder, as pkg-config and
#                                cross builds look there)
#   lib/TRIPLET/mlt-7/libmltzorvane.so  the MLT filter, in MLT 7's
#                                module folder (pkg-config's moduledir)
#   share/mlt-7/zorvane/         its metadata, filter_zorvane.yml
#   share/kdenlive/effects/      zorvane.xml, Kdenlive's panel for it
#   share/shotcut/qml/filters/zorvane/  Shotcut's panel for it
#   share/man/man1/, man7/       the man pages
#   share/doc/zorvane/           the manual, the README, docs/, the
#                                copyright file and the changelog
# Every installed file finds the others relative to itself ($ORIGIN), so an
# install works wherever it is moved. Rules name targets, not source folders.
# The build tree keeps its own absolute RUNPATHs and its layout (bin/ with the
# bundles beside it).
include(GNUInstallDirs)

# lib/ literally, not the multiarch folder: frei0r hosts search lib/frei0r-1,
# and hyhost looks for its bundle in ../lib/zorvane.
set(ZOR_INSTALL_LIBDIR lib)
set(ZOR_INSTALL_BUNDLES ${ZOR_INSTALL_LIBDIR}/zorvane)
# The libraries only the package's own programs load: beside the bundles,
# out of the loader's search path, so that no other package sees them.
set(ZOR_INSTALL_PRIVATE_LIBDIR ${ZOR_INSTALL_BUNDLES})
set(ZOR_INSTALL_FREI0R ${ZOR_INSTALL_LIBDIR}/frei0r-1)
set(ZOR_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/zorvane)
# The host kit's library and pkg-config file, in the multiarch folder.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(ZOR_INSTALL_ARCHLIBDIR ${ZOR_INSTALL_LIBDIR}/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(ZOR_INSTALL_ARCHLIBDIR ${ZOR_INSTALL_LIBDIR})
endif()

set_target_properties(zorplatform PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})

# $ORIGIN RUNPATH from an installed folder to the private libraries.
function(zor_install_rpath target from_dir)
  file(RELATIVE_PATH up /${from_dir} /${ZOR_INSTALL_PRIVATE_LIBDIR})
  string(REGEX REPLACE "/$" "" up "${up}")
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${up}")
endfunction()

set(ZOR_INSTALLED_COMMANDS hyhost zorprefs resdump rescompile)
foreach(command IN LISTS ZOR_INSTALLED_COMMANDS)
  zor_install_rpath(${command} ${CMAKE_INSTALL_BINDIR})
endforeach()
install(TARGETS ${ZOR_INSTALLED_COMMANDS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Every program and library the install holds, for the package's dependencies.
set(ZOR_INSTALLED_BINARIES ${ZOR_INSTALLED_COMMANDS} zorplatform zorplatform_sdl zor)
# The runtime library and its soname link; the bare .so link is for
# programs built against the platform and is not installed with it.
install(TARGETS zorplatform LIBRARY DESTINATION ${ZOR_INSTALL_PRIVATE_LIBDIR} NAMELINK_SKIP)
# The window backend, which the library loads from its own folder.
zor_install_rpath(zorplatform_sdl ${ZOR_INSTALL_PRIVATE_LIBDIR})
install(TARGETS zorplatform_sdl LIBRARY DESTINATION ${ZOR_INSTALL_PRIVATE_LIBDIR})

# The bundles as the build makes them, with the plug-in's library installed
# as a target so that its RUNPATH is rewritten.
set(bundle_dest ${ZOR_INSTALL_BUNDLES}/Zorvane.bundle)
zor_install_rpath(zor ${bundle_dest}/Contents/Linux)
# The toolkit's tests open a layout of their own from the built bundle;
# it is no part of the product.
install(DIRECTORY ${ZOR_BUNDLE_DIR}/ DESTINATION ${bundle_dest}
  REGEX "/Contents/Linux$" EXCLUDE
  PATTERN "toolkit-test.nib" EXCLUDE)
install(TARGETS zor LIBRARY DESTINATION ${bundle_dest}/Contents/Linux)
if(TARGET zorgallery)
  install(DIRECTORY ${ZOR_BIN_DIR}/ToolkitGallery.bundle DESTINATION ${ZOR_INSTALL_BUNDLES})
endif()

# The frei0r filter (target zorvane). It stands alone, with the effect core
# and the platform parts it needs linked in, so it needs no RUNPATH.
if(TARGET zorvane)
  install(TARGETS zorvane LIBRARY DESTINATION ${ZOR_INSTALL_FREI0R})
  list(APPEND ZOR_INSTALLED_BINARIES zorvane)
endif()

# The MLT filter (target mltzorvane) and the editors' files, where Debian's
# MLT 7, Kdenlive and Shotcut look for them. It stands alone like the frei0r
# filter, beside libmlt7 itself.
if(TARGET mltzorvane)
  install(TARGETS mltzorvane LIBRARY DESTINATION ${ZOR_INSTALL_MLT_MODULEDIR})
  # Left out of the package's dependency scan: MLT loads it, so libmlt7 is
  # there whenever it is used, and the package need not pull MLT in.
  install(FILES ${PROJECT_SOURCE_DIR}/plugin/mlt/filter_zorvane.yml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mlt-7/zorvane)
  install(FILES ${PROJECT_SOURCE_DIR}/plugin/mlt/kdenlive/zorvane.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/kdenlive/effects)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/plugin/mlt/shotcut/zorvane
    DESTINATION ${CMAKE_INSTALL_DATADIR}/shotcut/qml/filters)
endif()

if(TARGET zormanpages)
  install(FILES ${ZOR_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${ZOR_MAN7_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)
endif()
# What Debian asks of every package's documentation folder: the copyright
# file and the changelog, gzipped without a time stamp.
set(ZOR_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${ZOR_CHANGELOG_GZ}
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/cmake/debian/changelog > ${ZOR_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog VERBATIM)
add_custom_target(zorchangelog ALL DEPENDS ${ZOR_CHANGELOG_GZ})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${ZOR_INSTALL_DOCDIR})
install(FILES ${ZOR_CHANGELOG_GZ} DESTINATION ${ZOR_INSTALL_DOCDIR})
# The README and the docs (the --help texts point to them: script steps,
# layouts, the frei0r filter's use).
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${ZOR_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${ZOR_INSTALL_DOCDIR}/docs
  FILES_MATCHING PATTERN "*.md")
# The manual is in the bundle already; its copy here is where people look.
if(TARGET zormanual)
  install(FILES ${ZOR_BUNDLE_DIR}/Contents/Resources/manual.pdf DESTINATION ${ZOR_INSTALL_DOCDIR})
endif()
