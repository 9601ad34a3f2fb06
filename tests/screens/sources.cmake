target_sources(hoops_tests PRIVATE
  screens/AlertDialogTest.cpp
  screens/FramesTest.cpp
  screens/GamePauseTest.cpp
  screens/LanguageTest.cpp
  screens/LaunchScenarioTest.cpp
  screens/LaunchValuesTest.cpp
  screens/MainMenuTest.cpp
  screens/PauseActionsTest.cpp
  screens/PortsTest.cpp
  screens/PreloadTest.cpp
  screens/ReadmeTest.cpp
  screens/SelectionTest.cpp
  screens/SplashTest.cpp
  screens/WholeAppTest.cpp
  screens/WindowShareTest.cpp
)
# Every text against its box, with the leaderboard of a real hoops-server.
if(TARGET hoops-server)
  target_sources(hoops_tests PRIVATE screens/TextFitTest.cpp screens/VerifiedTopTenTest.cpp
                                    screens/WatchReplayTest.cpp)
endif()
