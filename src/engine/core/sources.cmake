target_sources(hoops_engine PRIVATE
  core/Component.cpp
  core/Engine.cpp
  core/GameObject.cpp
  core/Handle.cpp
  core/HeadlessRunner.cpp
  core/Http.cpp
  core/Input.cpp
  core/InputScript.cpp
  core/Log.cpp
  core/Prefs.cpp
  core/Resources.cpp
  core/Routine.cpp
  core/Settings.cpp
  core/Time.cpp
  core/Trace.cpp
  core/Transform.cpp
)
