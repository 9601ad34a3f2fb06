target_sources(hoops_tests PRIVATE
  screens/SplashTest.cpp
)
