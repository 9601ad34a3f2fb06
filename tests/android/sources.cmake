target_sources(hoops_tests PRIVATE
  android/AlertHandlerPluginTest.cpp
  android/DesktopBackendTest.cpp
  android/DesktopServicesTest.cpp
  android/XmlParserTest.cpp
)
