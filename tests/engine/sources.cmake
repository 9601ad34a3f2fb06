target_sources(hoops_tests PRIVATE
  engine/SceneTest.cpp
)
