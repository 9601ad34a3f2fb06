target_sources(hoops_leaderboard PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ScoreModuleHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScoreText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerLoaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SubmitScoreHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorldBestReplay.cpp
)
