# Retained UI and audio.
target_sources(hoops_tests PRIVATE
  engine/AudioTest.cpp
  engine/UiAnimatorTest.cpp
  engine/UiInputTest.cpp
  engine/UiLayoutTest.cpp
)
# The audio tests write their sound files with the game's own encoder.
target_link_libraries(hoops_tests PRIVATE hoops_synth_core)
