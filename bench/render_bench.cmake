# Frame time of the showcase against a bare clear-and-swap loop in the same window, and the
# peak memory with every asset loaded; render_bench.sh runs it under a virtual display.
add_executable(hoops_render_bench render_bench.cpp)
target_link_libraries(hoops_render_bench PRIVATE hoops_game SDL2::SDL2 PkgConfig::EPOXY)
target_compile_definitions(hoops_render_bench PRIVATE HOOPS_BENCH_ASSETS="${HOOPS_ASSETS_DIR}")
add_dependencies(hoops_render_bench hoops_assets)
