target_sources(hoops_screens PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AudioPlayers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BallDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChoiceMarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameMessageHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameOverHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GamePauseHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameStart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LanguageLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LanguageSelectionDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LevelSelection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PauseDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SplashScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimeDialog.cpp
)
