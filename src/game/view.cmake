# The game view host's channel and launcher.
#   zelvane_viewwire  the channel's messages, framing, sockets and main-loop
#                     reading, shared by the client and the host (GLib only)
#   zelvane_view      the game window's end: ViewChannel and LaunchGameView
pkg_check_modules(VIEWGLIB REQUIRED IMPORTED_TARGET glib-2.0)

add_library(zelvane_viewwire STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/game/ViewCommands.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/game/ViewWire.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/game/ViewSocket.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/game/ViewConnection.cpp
)
target_include_directories(zelvane_viewwire PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zelvane_viewwire PUBLIC PkgConfig::VIEWGLIB)

# The "程序数据破坏" message box is the platform layer's, in zelvane_ui (defined
# after this file; static libraries may depend on each other both ways).
add_library(zelvane_view STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/game/ViewChannel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/game/GameViewLauncher.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/game/GameViewController.cpp
)
target_include_directories(zelvane_view PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zelvane_view PUBLIC zelvane_viewwire zelvane_ui PkgConfig::GTKMM)
