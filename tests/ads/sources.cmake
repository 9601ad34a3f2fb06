target_sources(hoops_tests PRIVATE
  ads/TextureLoaderTest.cpp
)
