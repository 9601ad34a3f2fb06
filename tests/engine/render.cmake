# The drawing layer: textures, fonts and text layout, the GUI's rich text and pass, the window's
# input, GL drawing read back from an offscreen window, and screenshots of the real game under a
# virtual display.
target_sources(hoops_tests PRIVATE
  engine/gui_pass_test.cpp
  engine/gui_rich_text_test.cpp
  engine/render_downloaded_picture_test.cpp
  engine/render_gl_test.cpp
  engine/render_window_test.cpp
  engine/WindowedLoopTest.cpp
  engine/render_text_test.cpp
  engine/render_textures_test.cpp
)
# The tests write their own PNG and JPEG fixtures and read screenshots back.
target_link_libraries(hoops_tests PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
target_compile_definitions(hoops_tests PRIVATE HOOPS_RENDER_ASSETS="${HOOPS_ASSETS_DIR}"
  HOOPS_FUZZ_CORPUS="${CMAKE_SOURCE_DIR}/fuzz/corpus")
# The fonts and the showcase's art come from the built assets.
add_dependencies(hoops_tests hoops_assets)
