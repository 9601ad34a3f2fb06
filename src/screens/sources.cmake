target_sources(hoops_game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AudioPlayers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameMessageHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameStart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LevelSelection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SplashScene.cpp
)
