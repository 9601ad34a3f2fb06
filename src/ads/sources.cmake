target_sources(hoops_game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RequestTarnAdsFull.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureLoader.cpp
)
