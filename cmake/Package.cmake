# How Zelvane is installed and packaged. The programs keep the layout they
# have in the build folder: the client finds its host, its web module, its
# plug-in and the packaged static.ini beside its own executable, here
# <prefix>/lib/zelvane, and <prefix>/bin/zelvane is a link to it.
set(ZELVANE_APP_ID org.zelvane.Zelvane)
set(ZELVANE_PROGRAM_DIR lib/zelvane)

install(TARGETS zelvane trobelix RUNTIME DESTINATION ${ZELVANE_PROGRAM_DIR})
install(TARGETS zelvane-web zelvane_core LIBRARY DESTINATION ${ZELVANE_PROGRAM_DIR})
# The layers the client and the web module share are libzelvane-core.so, beside
# them: each finds it in its own folder, wherever the package is unpacked. The
# build folder's copies find it by the build's own path.
set_target_properties(zelvane trobelix zelvane-web PROPERTIES INSTALL_RPATH "$ORIGIN")
if(TARGET ostrelsvc)
  install(TARGETS ostrelsvc LIBRARY DESTINATION ${ZELVANE_PROGRAM_DIR})
endif()
# A release names its portal: `make deb PORTAL=... PAY=... SERVICE=...` sets
# ZELVANE_PORTAL, ZELVANE_PAY and ZELVANE_SERVICE, checked by
# cmake/ReleaseHosts.cmake, and the packaged static.ini carries them in its
# [hosts]. Each goes on quoted, as one argument, whatever it holds.
set(_packaged_ini ${PROJECT_BINARY_DIR}/packaging/static.ini)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DMODE=packaged "-DTEMPLATE=${PROJECT_SOURCE_DIR}/packaging/static.ini"
          "-DOUT=${_packaged_ini}" "-DCHECK_HOST=${ZELVANE_CHECK_HOST}"
          "-DPORTAL=${ZELVANE_PORTAL}" "-DPAY=${ZELVANE_PAY}" "-DSERVICE=${ZELVANE_SERVICE}"
          -P ${PROJECT_SOURCE_DIR}/cmake/StaticIni.cmake
  RESULT_VARIABLE _ini_result)
if(NOT _ini_result EQUAL 0)
  message(FATAL_ERROR "the packaged static.ini could not be written")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/static.ini ${PROJECT_SOURCE_DIR}/cmake/StaticIni.cmake)
install(FILES ${_packaged_ini} DESTINATION ${ZELVANE_PROGRAM_DIR})
install(DIRECTORY DESTINATION bin)
install(CODE "
  set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/zelvane\")
  file(REMOVE \"\${_link}\")
  file(CREATE_LINK ../${ZELVANE_PROGRAM_DIR}/zelvane \"\${_link}\" SYMBOLIC)
  message(STATUS \"Installing: \${_link}\")
")

install(FILES packaging/${ZELVANE_APP_ID}.desktop DESTINATION share/applications)
install(FILES packaging/${ZELVANE_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# The menu and notification icons, rendered from the skin's own icon picture.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(_icon_source ${PROJECT_SOURCE_DIR}/assets/skin/src/148.svg)
set(_icon_root ${PROJECT_BINARY_DIR}/icons/hicolor)
set(_icons)
foreach(size 16 24 32 48 64 128 256)
  set(_png ${_icon_root}/${size}x${size}/apps/${ZELVANE_APP_ID}.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_icon_root}/${size}x${size}/apps
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${_png} ${_icon_source}
    DEPENDS ${_icon_source} VERBATIM)
  list(APPEND _icons ${_png})
endforeach()
add_custom_target(zelvane-icons ALL DEPENDS ${_icons})
install(DIRECTORY ${_icon_root} DESTINATION share/icons)
install(FILES ${_icon_source} DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${ZELVANE_APP_ID}.svg)

# `make deb`: a Debian package whose dependencies come from the shared
# libraries the programs really link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zelvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for Velmira on the Vantoro game portal")
set(CPACK_PACKAGE_DESCRIPTION
    "Sign in on the Vantoro portal and play Velmira in a game window of its own, with a boss key, a notification icon, pay and promotion pages, customer-service chat and a cache cleaner.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Zelvane developers <dev@zelvane.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened by name on the first request, so no link shows it to shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
# The faces the skin's font names are mapped onto (assets/fonts): the texts
# are drawn without them too, in whatever fontconfig falls back to.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-arphic-uming, fonts-wqy-zenhei, fonts-dejavu-core")
# The web module and the plug-in are loaded by path, and the core is found
# beside the programs: nothing outside the package depends on them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/bin)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
