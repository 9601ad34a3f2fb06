target_sources(hoops_tests PRIVATE
  ads/RequestTarnAdsFullTest.cpp
  ads/TextureLoaderTest.cpp
)
