# Writes a static.ini with a [hosts] section, in script mode:
#   cmake -DMODE=packaged -DTEMPLATE=<in> -DOUT=<out> -DCHECK_HOST=<zelvane-check-host>
#         ["-DPORTAL=h"] ["-DPAY=h"] ["-DSERVICE=h"] -P StaticIni.cmake
#     the packaged file: the template with the hosts a release names; a host
#     left empty is left out, and the client then has no such host.
#   cmake -DMODE=local -DOUT=<out> [-DPORT=18470] -P StaticIni.cmake
#     the build folder's own file: the hosts of the local portal that
#     `make run` and the tests start, added once to a file that names no hosts,
#     so that what the client wrote there on its first start stays.
# A host is checked by zelvane-check-host, with the rule the client reads it
# with (src/net/HostSetting.cpp); anything else stops the build rather than
# give a release the client would not take.
cmake_minimum_required(VERSION 3.25)

function(zelvane_check_hosts)
  if(NOT CHECK_HOST OR NOT EXISTS "${CHECK_HOST}")
    message(FATAL_ERROR "StaticIni.cmake: CHECK_HOST must name zelvane-check-host")
  endif()
  execute_process(COMMAND "${CHECK_HOST}" portal "${PORTAL}" pay "${PAY}" service "${SERVICE}"
                  RESULT_VARIABLE _result ERROR_VARIABLE _error)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "static.ini: ${_error}")
  endif()
endfunction()

if(MODE STREQUAL "packaged")
  zelvane_check_hosts()
  file(READ "${TEMPLATE}" _text)
  set(_hosts "")
  foreach(_key portal pay service)
    string(TOUPPER ${_key} _var)
    if(NOT "${${_var}}" STREQUAL "")
      string(APPEND _hosts "${_key}=${${_var}}\n")
    endif()
  endforeach()
  if(NOT _hosts STREQUAL "")
    string(APPEND _text "[hosts]\n${_hosts}")
  endif()
  # Unchanged output keeps its time, so nothing is packaged again for nothing.
  file(CONFIGURE OUTPUT "${OUT}" CONTENT "${_text}" @ONLY)
elseif(MODE STREQUAL "local")
  if(NOT PORT)
    set(PORT 18470)
  endif()
  set(_text "")
  if(EXISTS ${OUT})
    file(READ ${OUT} _text)
    # Section names compare without regard to case, as the client reads them.
    string(TOLOWER "${_text}" _lower)
    if(_lower MATCHES "(^|\n)[ \t]*\\[[ \t]*hosts[ \t]*\\]")
      return()
    endif()
    if(NOT _text STREQUAL "" AND NOT _text MATCHES "\n$")
      string(APPEND _text "\n")
    endif()
  endif()
  string(APPEND _text "[hosts]\nportal=127.0.0.1:${PORT}\npay=localhost:${PORT}\nservice=127.0.0.1:${PORT}\n")
  file(WRITE ${OUT} "${_text}")
else()
  message(FATAL_ERROR "StaticIni.cmake: MODE must be packaged or local")
endif()
