# The Debian package, made by CPack from the install rules: in the build
# folder, "cpack -G DEB" writes zorvane_VERSION_ARCH.deb, installed under
# /usr.
#
# The package has no maintainer scripts, so that apt-get remove leaves
# nothing of it behind, not even its entry in dpkg's records: its libraries
# are private (/usr/lib/zorvane, found through $ORIGIN), so the loader cache
# never needs to know of them, and the shared library dependencies come from
# dpkg-shlibdeps run on the built programs when cpack starts
# (debian/package_config.cmake), since CPack's own dependency scan would add
# ldconfig scripts.
set(CPACK_PACKAGE_NAME zorvane)
set(CPACK_PACKAGE_VENDOR "Zorvane")
# Whoever builds the package for others names themselves here, or in
# DEBFULLNAME and DEBEMAIL as Debian's own tools read them.
set(maintainer "Zorvane developers <dev@zorvane.invalid>")
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if(DEFINED ENV{DEBFULLNAME} AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    set(maintainer "$ENV{DEBEMAIL}")
  endif()
endif()
set(ZOR_PACKAGE_MAINTAINER "${maintainer}" CACHE STRING "The Debian package's Maintainer field")
# A build folder made before keeps the old default in its cache.
if(ZOR_PACKAGE_MAINTAINER STREQUAL "Zorvane developers <zorvane@localhost>")
  set_property(CACHE ZOR_PACKAGE_MAINTAINER PROPERTY VALUE "${maintainer}")
endif()
if(ZOR_PACKAGE_MAINTAINER MATCHES "@localhost|@[^.>]*>")
  message(FATAL_ERROR "ZOR_PACKAGE_MAINTAINER '${ZOR_PACKAGE_MAINTAINER}' has no mail domain: "
                      "name a reachable address, as in \"Name <name@example.org>\"")
endif()
set(CPACK_PACKAGE_CONTACT "${ZOR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CMY colour filter plug-in for video, with a host and a frei0r filter")
set(CPACK_PACKAGE_DESCRIPTION
  "Zorvane recolours the pixels inside an effect rectangle of every frame\n"
  "in the CMY colour model and fades the effect in and out over a clip's\n"
  "ends. This package holds the plug-in bundle, hyhost (renders clips\n"
  "through it and opens its settings window), the frei0r filter for\n"
  "FFmpeg, MLT and GStreamer, zorprefs, the resource tools, the man pages\n"
  "and the manual.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
# The package holds stripped programs; an install from the build keeps the
# debug information (cmake --install --strip drops it).
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Text is drawn in DejaVu Sans; the Help button opens the manual with xdg-open.
set(ZOR_DEB_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg")
# The MLT filter and its panels are for these.
set(CPACK_DEBIAN_PACKAGE_ENHANCES "kdenlive, shotcut, melt")

set(ZOR_DEB_CONTROL ${CMAKE_BINARY_DIR}/debian)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Only for dpkg-shlibdeps' scan, which must learn that the platform library
# is the package's own; a private library gets no shlibs file in the package.
file(WRITE ${ZOR_DEB_CONTROL}/shlibs
  "libzorplatform ${PROJECT_VERSION_MAJOR} zorvane (>= ${PROJECT_VERSION})\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

list(TRANSFORM ZOR_INSTALLED_BINARIES REPLACE "(.+)" "$<TARGET_FILE:\\1>" OUTPUT_VARIABLE binaries)
file(GENERATE OUTPUT ${ZOR_DEB_CONTROL}/binaries.txt CONTENT "$<JOIN:${binaries},\n>\n")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/package_config.cmake.in
  ${ZOR_DEB_CONTROL}/package_config.cmake.genex @ONLY)
file(GENERATE OUTPUT ${ZOR_DEB_CONTROL}/package_config.cmake
  INPUT ${ZOR_DEB_CONTROL}/package_config.cmake.genex)
set(CPACK_PROJECT_CONFIG_FILE ${ZOR_DEB_CONTROL}/package_config.cmake)

include(CPack)
