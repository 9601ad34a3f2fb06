# The physics layer on real Bullet, in headless engines.
target_sources(hoops_tests PRIVATE engine/physics_test.cpp)
