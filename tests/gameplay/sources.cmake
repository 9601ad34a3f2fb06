target_sources(hoops_tests PRIVATE
  gameplay/GameModelTest.cpp
)
