# HTTP client and the portal services; see the net layer in src/CMakeLists.txt.
# No toolkit here: the heartbeat and the client run on worker threads and are
# tested without a display.
add_library(zelvane_net STATIC
  ${CMAKE_CURRENT_LIST_DIR}/HttpClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Heartbeat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortalEndpoints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UrlEncode.cpp
)
target_include_directories(zelvane_net PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zelvane_net PUBLIC zelvane_core CURL::libcurl Threads::Threads)
