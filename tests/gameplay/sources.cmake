target_sources(hoops_tests PRIVATE
  gameplay/AimTest.cpp
  gameplay/BallTest.cpp
  gameplay/ControllerTest.cpp
  gameplay/CourtTest.cpp
  gameplay/FloorTest.cpp
  gameplay/GameModelTest.cpp
  gameplay/ReplayTest.cpp
  gameplay/ScenarioTest.cpp
  gameplay/TriggersTest.cpp
  gameplay/WidgetsTest.cpp
  gameplay/WindowedGameTest.cpp
  gameplay/WindowedPicturesTest.cpp
  gameplay/WindowedRecordingTest.cpp
)
