target_sources(hoops_gameplay PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BallMovement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraControllers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CourtMovers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GuiWidgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Look.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayingGame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Replay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReplayRecorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResumeGui.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TarnUrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Triggers.cpp
)
# The replay's checksum is zlib's CRC-32.
target_link_libraries(hoops_gameplay PRIVATE ZLIB::ZLIB)
