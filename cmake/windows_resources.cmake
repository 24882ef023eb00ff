# Windows resources of our executables, made from the project version: the VERSIONINFO
# resource (FileVersion, one translation) and, for windowed programs, the manifest.
#   ntpprobe_add_windows_resources(<target> [MANIFEST])
# Does nothing when not building for Windows.
if(WIN32)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in
                 ${CMAKE_BINARY_DIR}/generated/ntpprobe_version.rc @ONLY)
  set(NTPPROBE_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/ntpprobe.manifest)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/manifest.rc.in
                 ${CMAKE_BINARY_DIR}/generated/ntpprobe_manifest.rc @ONLY)
endif()

function(ntpprobe_add_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "MANIFEST" "" "")
  if(NOT WIN32)
    return()
  endif()
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated/ntpprobe_version.rc)
  if(ARG_MANIFEST)
    target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated/ntpprobe_manifest.rc)
  endif()
endfunction()
