target_sources(hoops_scenes PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Launch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainGame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainMenuScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Preload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReplayRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scenes.cpp
)
