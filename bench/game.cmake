# The game: a whole headless game, one game step, and bare Bullet with the same court.
add_executable(hoops_game_bench game_bench.cpp)
target_link_libraries(hoops_game_bench PRIVATE hoops_game benchmark::benchmark PkgConfig::BULLET)
target_compile_definitions(hoops_game_bench PRIVATE HOOPS_ASSETS_DIR="${HOOPS_ASSETS_DIR}"
  HOOPS_REFERENCE_REPLAY="${CMAKE_SOURCE_DIR}/tests/data/replays/reference-timeattack.replay")
if(TARGET hoops_assets)
  add_dependencies(hoops_game_bench hoops_assets)
endif()
# The aim sweep: a table of the sideways windows that score at every distance step (README).
add_executable(hoops_aim_sweep aim_sweep.cpp)
target_link_libraries(hoops_aim_sweep PRIVATE hoops_game)
target_compile_definitions(hoops_aim_sweep PRIVATE HOOPS_ASSETS_DIR="${HOOPS_ASSETS_DIR}")
if(TARGET hoops_assets)
  add_dependencies(hoops_aim_sweep hoops_assets)
endif()
