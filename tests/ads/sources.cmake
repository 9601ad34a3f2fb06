target_sources(hoops_tests PRIVATE
  ads/AdConfigTest.cpp
  ads/BannerTest.cpp
  ads/RequestTarnAdsFullTest.cpp
  ads/TextureLoaderTest.cpp
)
