target_sources(hoops_tests PRIVATE
  android/AlertHandlerPluginTest.cpp
  android/DesktopBackendTest.cpp
  android/XmlParserTest.cpp
)
