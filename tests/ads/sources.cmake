target_sources(hoops_tests PRIVATE
  ads/AdConfigTest.cpp
  ads/BannerTest.cpp
  ads/RequestTarnAdsFullTest.cpp
  ads/TextureLoaderTest.cpp
)
# The house-ad networks against the real hoops-server.
if(TARGET hoops-server)
  target_sources(hoops_tests PRIVATE
    ads/HouseAdsTest.cpp
    ${CMAKE_SOURCE_DIR}/server/tests/ServerProcess.cpp)
  target_include_directories(hoops_tests PRIVATE ${CMAKE_SOURCE_DIR}/server/tests)
  target_compile_definitions(hoops_tests PRIVATE HOOPS_SERVER_BINARY="$<TARGET_FILE:hoops-server>")
  add_dependencies(hoops_tests hoops-server)
endif()
