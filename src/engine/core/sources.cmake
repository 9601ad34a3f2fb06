target_sources(hoops_engine PRIVATE
  core/Component.cpp
  core/Engine.cpp
  core/Find.cpp
  core/GameObject.cpp
  core/Handle.cpp
  core/HeadlessRunner.cpp
  core/Http.cpp
  core/Input.cpp
  core/LateLibrary.cpp
  core/InputScript.cpp
  core/LaunchValues.cpp
  core/Log.cpp
  core/Prefs.cpp
  core/Resources.cpp
  core/Routine.cpp
  core/Settings.cpp
  core/Time.cpp
  core/Trace.cpp
  core/Transform.cpp
  core/Worker.cpp
)
# The transfers: libcurl on a desktop, the page's fetch in a browser.
if(EMSCRIPTEN)
  target_sources(hoops_engine PRIVATE core/HttpFetch.cpp)
  target_link_options(hoops_engine PUBLIC -sFETCH=1)
else()
  target_sources(hoops_engine PRIVATE core/HttpCurl.cpp)
endif()
