# Every folder under src/ is one library target, and a file includes another
# folder's headers as "folder/Header.h". Each folder gets an include root of
# its own in the build tree holding only a link named after it, so a target
# sees the headers of its own folder and of the targets it links, and a stray
# include of anything else fails to compile.
set(ZELVANE_INCLUDE_ROOTS ${PROJECT_BINARY_DIR}/include-roots)

# zelvane_include_root(<folder>): the include root of src/<folder>.
function(zelvane_include_root folder out)
  set(_root ${ZELVANE_INCLUDE_ROOTS}/${folder})
  if(NOT EXISTS ${_root}/${folder})
    file(MAKE_DIRECTORY ${_root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${_root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${_root} PARENT_SCOPE)
endfunction()

# zelvane_folder_target(<target> <folder>): publishes the folder's headers
# through its include root.
function(zelvane_folder_target target folder)
  zelvane_include_root(${folder} _root)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${_root})
  else()
    target_include_directories(${target} PUBLIC ${_root})
  endif()
endfunction()

# zelvane_uses_headers(<target> <folder>): the target includes the folder's
# header-only parts (base's lifetime and handle helpers) without linking it:
# a portable layer stays free of the core and the toolkit it links.
function(zelvane_uses_headers target folder)
  zelvane_include_root(${folder} _root)
  target_include_directories(${target} PUBLIC ${_root})
endfunction()

# zelvane_core_folder(<folder>): a folder of the shared core library. Its code,
# compiled once in zelvane_<folder>_objs, goes into libzelvane-core.so only
# (src/CMakeLists.txt); zelvane_<folder> is what the rest of the tree links:
# the folder's include root and usage requirements, and the core. So the
# executable, the web module, the tools and the tests all reach the one copy
# of the folder's code and state, and no link can take a second one.
function(zelvane_core_folder folder)
  add_library(zelvane_${folder} INTERFACE)
  target_link_libraries(zelvane_${folder} INTERFACE zelvane_${folder}_objs zelvane_core)
endfunction()
