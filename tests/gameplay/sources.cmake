target_sources(hoops_tests PRIVATE
  gameplay/CourtTest.cpp
  gameplay/GameModelTest.cpp
)
