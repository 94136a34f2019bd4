# What building for Windows adds (included from the top CMakeLists.txt only when
# the target is Windows; the Linux build never reads it).

# Wide-character Windows calls, and no min/max macros from <windows.h> in the
# way of std::min and std::max. (mingw-w64 targets Windows 10 by default.)
add_compile_definitions(UNICODE _UNICODE NOMINMAX)

# The mingw-w64 runtime (libgcc, libstdc++, winpthread) is copied beside the
# programs by scripts/windows-build.sh, as Qt's own DLLs need it too.

# kesta_windows_resources(TARGET DESCRIPTION): the executable's version block
# (VERSIONINFO, read back by the program at start-up and shown by Explorer's
# properties) and its icon, from app/kesta.rc.in.
function(kesta_windows_resources target description)
  set(KESTA_RC_DESCRIPTION "${description}")
  set(KESTA_RC_FILENAME "${target}.exe")
  set(KESTA_RC_ICON "${PROJECT_SOURCE_DIR}/resources/icons/kesta.ico")
  configure_file(${PROJECT_SOURCE_DIR}/app/kesta.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
