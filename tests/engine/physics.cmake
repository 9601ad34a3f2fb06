# The physics layer on real Bullet, in headless engines, and the engine's Bullet world bare.
target_sources(hoops_tests PRIVATE engine/physics_test.cpp)
target_link_libraries(hoops_tests PRIVATE PkgConfig::BULLET)
