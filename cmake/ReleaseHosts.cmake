# The hosts a release names (`make deb PORTAL=... PAY=... SERVICE=...`), checked
# first thing in the configure step, before anything is searched for or built,
# with the rule the client reads them with: zelvane-check-host, built here from
# tools/check-host and src/net/HostSetting.cpp alone. A value that fails stops
# the configure with a message that names it, and is not kept in the cache.
#
# The Makefile hands the values over in the environment (ZELVANE_PORTAL,
# ZELVANE_PAY, ZELVANE_SERVICE), so no character of theirs is read by the
# shell or taken for another argument of CMake's; -DZELVANE_PORTAL=... works
# too. A value always goes on quoted, as one argument, whatever it holds.
set(ZELVANE_CHECK_HOST ${PROJECT_BINARY_DIR}/zelvane-check-host)
# Built again only when its sources changed: the configure step runs often.
set(_check_host_sources ${PROJECT_SOURCE_DIR}/tools/check-host/CheckHost.cpp
    ${PROJECT_SOURCE_DIR}/src/net/HostSetting.cpp ${PROJECT_SOURCE_DIR}/src/net/HostSetting.h)
set(_check_host_stale FALSE)
foreach(_source IN LISTS _check_host_sources)
  if(NOT EXISTS "${ZELVANE_CHECK_HOST}" OR "${_source}" IS_NEWER_THAN "${ZELVANE_CHECK_HOST}")
    set(_check_host_stale TRUE)
  endif()
endforeach()
zelvane_include_root(net _check_host_root)
if(_check_host_stale)
  file(REMOVE ${ZELVANE_CHECK_HOST})
  try_compile(_check_host_built ${PROJECT_BINARY_DIR}/check-host
    SOURCES ${PROJECT_SOURCE_DIR}/tools/check-host/CheckHost.cpp
            ${PROJECT_SOURCE_DIR}/src/net/HostSetting.cpp
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${_check_host_root}"
    COMPILE_DEFINITIONS -Wall -Wextra
    CXX_STANDARD 20
    CXX_STANDARD_REQUIRED ON
    OUTPUT_VARIABLE _check_host_log
    COPY_FILE ${ZELVANE_CHECK_HOST})
  if(NOT _check_host_built)
    message(FATAL_ERROR "zelvane-check-host could not be built:\n${_check_host_log}")
  endif()
endif()

foreach(_key PORTAL PAY SERVICE)
  if(DEFINED ENV{ZELVANE_${_key}})
    set(_release_${_key} "$ENV{ZELVANE_${_key}}")
  else()
    set(_release_${_key} "${ZELVANE_${_key}}")
  endif()
endforeach()
execute_process(COMMAND "${ZELVANE_CHECK_HOST}" PORTAL "${_release_PORTAL}" PAY "${_release_PAY}"
                        SERVICE "${_release_SERVICE}"
                RESULT_VARIABLE _result ERROR_VARIABLE _error)
if(NOT _result EQUAL 0)
  # Indented, the checker's lines are shown as they are, each value whole.
  string(STRIP "${_error}" _error)
  string(REPLACE "\n" "\n  " _error "${_error}")
  message(FATAL_ERROR "a release's hosts must be ones the client takes:\n  ${_error}")
endif()

# A release names its portal; without one the installed client has no portal
# and says so. It never falls back to the local portal's loopback hosts, which
# anyone on the machine could serve.
set(ZELVANE_PORTAL "${_release_PORTAL}" CACHE STRING
    "the portal host of a release: host[:port] or https://host[:port]" FORCE)
set(ZELVANE_PAY "${_release_PAY}" CACHE STRING "the pay host of a release" FORCE)
set(ZELVANE_SERVICE "${_release_SERVICE}" CACHE STRING
    "the customer-service server host of a release" FORCE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_check_host_sources})
