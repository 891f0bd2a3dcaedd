# HTTP client and the portal services; see the net layer in src/CMakeLists.txt.
