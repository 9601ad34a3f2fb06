target_sources(hoops_tests PRIVATE
  gameplay/BallTest.cpp
  gameplay/CourtTest.cpp
  gameplay/GameModelTest.cpp
  gameplay/TriggersTest.cpp
  gameplay/WidgetsTest.cpp
)
