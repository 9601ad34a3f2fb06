target_sources(hoops_tests PRIVATE
  engine/EventRoutineTest.cpp
  engine/HttpTest.cpp
  engine/InputTest.cpp
  engine/LateLibraryTest.cpp
  engine/LookupTest.cpp
  engine/PrefsTest.cpp
  engine/RunnerTest.cpp
  engine/SceneTest.cpp
)
