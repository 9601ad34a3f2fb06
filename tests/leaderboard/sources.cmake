# The leaderboard dialog against the real hoops-server and a local HTTP server.
if(TARGET hoops-server)
  target_sources(hoops_tests PRIVATE
    leaderboard/LeaderboardDialogTest.cpp
    ${CMAKE_SOURCE_DIR}/server/tests/ServerProcess.cpp)
  target_include_directories(hoops_tests PRIVATE ${CMAKE_SOURCE_DIR}/server/tests)
  add_dependencies(hoops_tests hoops-server)
endif()
