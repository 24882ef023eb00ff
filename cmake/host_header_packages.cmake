# Cross builds: Debian's header-only packages (CLI11, nlohmann-json) serve any target, but
# the cross toolchain searches only its own root. Expose just these two, with their CMake
# package files, in a root of their own inside the build folder: the build machine's other
# headers must stay out of a Windows build.
set(_hostHeaders ${CMAKE_BINARY_DIR}/host-header-packages)
foreach(_entry include/CLI include/nlohmann share/cmake/CLI11 share/cmake/nlohmann_json)
  if(EXISTS /usr/${_entry} AND NOT EXISTS ${_hostHeaders}/usr/${_entry})
    get_filename_component(_parent ${_hostHeaders}/usr/${_entry} DIRECTORY)
    file(MAKE_DIRECTORY ${_parent})
    file(CREATE_LINK /usr/${_entry} ${_hostHeaders}/usr/${_entry} SYMBOLIC)
  endif()
endforeach()
list(APPEND CMAKE_FIND_ROOT_PATH ${_hostHeaders})
