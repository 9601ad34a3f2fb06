# Physics: the court's fixed step through the engine and the world, against bare Bullet.
add_executable(hoops_physics_bench physics_bench.cpp)
target_link_libraries(hoops_physics_bench PRIVATE hoops_engine benchmark::benchmark PkgConfig::BULLET)
