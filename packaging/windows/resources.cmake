# Gives a Windows program its icon, application manifest and version
# resource: loomwright_windows_resources(TARGET "Description").
find_program(LOOMWRIGHT_ICOTOOL icotool REQUIRED)
set(LOOMWRIGHT_RC_ICON "${CMAKE_BINARY_DIR}/windows/ardelle-loomwright.ico")
add_custom_command(OUTPUT "${LOOMWRIGHT_RC_ICON}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/windows"
  # The frames Windows draws: 16 and 32 px in lists and title bars, 48 in
  # Explorer, 256 (stored as PNG) on large views.
  COMMAND ${LOOMWRIGHT_ICOTOOL} -c -o "${LOOMWRIGHT_RC_ICON}"
          "${CMAKE_SOURCE_DIR}/packaging/icons/16.png" "${CMAKE_SOURCE_DIR}/packaging/icons/32.png"
          "${CMAKE_SOURCE_DIR}/packaging/icons/48.png" "${CMAKE_SOURCE_DIR}/packaging/icons/128.png"
          -r "${CMAKE_SOURCE_DIR}/packaging/icons/256.png"
  DEPENDS "${CMAKE_SOURCE_DIR}/packaging/icons/16.png" "${CMAKE_SOURCE_DIR}/packaging/icons/32.png"
          "${CMAKE_SOURCE_DIR}/packaging/icons/48.png" "${CMAKE_SOURCE_DIR}/packaging/icons/128.png"
          "${CMAKE_SOURCE_DIR}/packaging/icons/256.png"
  VERBATIM)
add_custom_target(loomwright_windows_icon DEPENDS "${LOOMWRIGHT_RC_ICON}")

function(loomwright_windows_resources target description)
  set(LOOMWRIGHT_RC_NAME "${target}")
  set(LOOMWRIGHT_RC_DESCRIPTION "${description}")
  set(LOOMWRIGHT_RC_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
  set(LOOMWRIGHT_RC_MANIFEST "${CMAKE_BINARY_DIR}/windows/${target}.manifest")
  configure_file("${CMAKE_SOURCE_DIR}/packaging/windows/app.manifest.in" "${LOOMWRIGHT_RC_MANIFEST}" @ONLY)
  configure_file("${CMAKE_SOURCE_DIR}/packaging/windows/resources.rc.in" "${CMAKE_BINARY_DIR}/windows/${target}.rc" @ONLY)
  target_sources(${target} PRIVATE "${CMAKE_BINARY_DIR}/windows/${target}.rc")
  set_source_files_properties("${CMAKE_BINARY_DIR}/windows/${target}.rc" PROPERTIES
    OBJECT_DEPENDS "${LOOMWRIGHT_RC_ICON};${LOOMWRIGHT_RC_MANIFEST}")
  add_dependencies(${target} loomwright_windows_icon)
  # Stripped: the release carries no symbols.
  target_link_options(${target} PRIVATE -s)
endfunction()
