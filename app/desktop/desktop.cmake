# The program on the desktop. Its icon is drawn here as SVG and rendered at build time to the PNG
# sizes of the bundle icons (32, 128 and 128@2x, that is 256 pixels) and to the raw pixels of the
# window icon that the executable carries. `cmake --install` puts the binary, the desktop entry
# and the icons where desktops look for them.
find_program(QB_RSVG_CONVERT rsvg-convert REQUIRED)
include(GNUInstallDirs)

set(QB_APP_ID com.tovin.quillbrook.school)
set(QB_ICON_SVG ${CMAKE_CURRENT_SOURCE_DIR}/desktop/${QB_APP_ID}.svg)
set(QB_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(QB_ICON_SIZES 32 128 256)
set(QB_WINDOW_ICON_SIZE 128)

set(QB_ICON_PNGS)
foreach(size IN LISTS QB_ICON_SIZES)
  set(png ${QB_ICON_DIR}/${size}x${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QB_ICON_DIR}
    COMMAND ${QB_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${QB_ICON_SVG}
    DEPENDS ${QB_ICON_SVG}
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  list(APPEND QB_ICON_PNGS ${png})
endforeach()
add_custom_target(desktop_icons ALL DEPENDS ${QB_ICON_PNGS})
# Installing the program installs its icons: building it alone builds them too.
add_dependencies(quillbrook-school desktop_icons)

set(QB_WINDOW_ICON_RGBA ${QB_ICON_DIR}/window-icon.rgba.br)
add_custom_command(
  OUTPUT ${QB_WINDOW_ICON_RGBA}
  COMMAND icon_pixels ${QB_ICON_DIR}/${QB_WINDOW_ICON_SIZE}x${QB_WINDOW_ICON_SIZE}.png
    ${QB_WINDOW_ICON_SIZE} ${QB_WINDOW_ICON_RGBA}
  DEPENDS icon_pixels ${QB_ICON_DIR}/${QB_WINDOW_ICON_SIZE}x${QB_WINDOW_ICON_SIZE}.png
  COMMENT "Taking the window icon's pixels"
  VERBATIM)
configure_file(desktop/window_icon.S.in ${QB_ICON_DIR}/window_icon.S @ONLY)
set_source_files_properties(${QB_ICON_DIR}/window_icon.S PROPERTIES
  OBJECT_DEPENDS ${QB_WINDOW_ICON_RGBA})
target_sources(app PRIVATE desktop/window_icon.cpp ${QB_ICON_DIR}/window_icon.S)
target_compile_definitions(app PRIVATE QB_WINDOW_ICON_SIZE=${QB_WINDOW_ICON_SIZE})
target_link_libraries(app PRIVATE PkgConfig::BROTLI)

install(TARGETS quillbrook-school RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES desktop/${QB_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS QB_ICON_SIZES)
  install(FILES ${QB_ICON_DIR}/${size}x${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${QB_APP_ID}.png)
endforeach()
install(FILES ${QB_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
