target_sources(hoops_ads PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AdNetwork.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GoogleAdBanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HouseAdNetwork.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RequestTarnAdsFull.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartAdsHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TarnAdsId.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureLoader.cpp
)
