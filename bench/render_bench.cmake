# The renderer's figures (start-up, memory, frame cost) beside their bare figures;
# render_bench.sh runs it under a virtual display.
add_executable(hoops_render_bench render_bench.cpp)
target_link_libraries(hoops_render_bench PRIVATE hoops_game hoops_dev_scenes SDL2::SDL2 PkgConfig::EPOXY)
# The bare start the game's start is measured against: SDL and libepoxy alone.
add_executable(hoops_bare_gl bare_gl.cpp)
target_link_libraries(hoops_bare_gl PRIVATE SDL2::SDL2 PkgConfig::EPOXY)
target_compile_definitions(hoops_render_bench PRIVATE HOOPS_BENCH_ASSETS="${HOOPS_ASSETS_DIR}"
  HOOPS_BENCH_GAME="$<TARGET_FILE:hoops>" HOOPS_BENCH_BARE="$<TARGET_FILE:hoops_bare_gl>")
add_dependencies(hoops_render_bench hoops_assets hoops hoops_bare_gl)
# Screenshots before and after a change to the drawing, compared pixel by pixel.
add_executable(hoops_pixel_diff pixel_diff.cpp)
target_link_libraries(hoops_pixel_diff PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
