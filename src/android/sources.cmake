target_sources(hoops_android PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AlertHandlerPlugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CountryListHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopBackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlatformBackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TarnDialogHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XmlFlatten.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XmlParser.cpp
)
# The reminder: libnotify on a desktop; in a browser, the page's notifications, and the
# browser's own way to open links and share.
if(EMSCRIPTEN)
  target_sources(hoops_android PRIVATE ${CMAKE_CURRENT_LIST_DIR}/BrowserBackend.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/BrowserNotifier.cpp)
else()
  target_sources(hoops_android PRIVATE ${CMAKE_CURRENT_LIST_DIR}/DesktopNotifier.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/Launcher.cpp)
endif()
target_link_libraries(hoops_android PRIVATE PkgConfig::PUGIXML SDL2::SDL2)
# libnotify is opened when the first reminder is shown (DesktopNotifier.cpp): only its headers
# are needed to build, and the game does not load it at start.
target_include_directories(hoops_android SYSTEM PRIVATE ${LIBNOTIFY_INCLUDE_DIRS})
# The version the app reports is the project's.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/DesktopBackend.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS HOOPS_VERSION="${PROJECT_VERSION}")
