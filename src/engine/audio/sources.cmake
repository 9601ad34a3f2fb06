target_sources(hoops_engine PRIVATE
  audio/AudioClip.cpp
  audio/AudioDevice.cpp
  audio/AudioSource.cpp
  audio/MixerAudioDevice.cpp
  audio/SilentAudioDevice.cpp
)
target_link_libraries(hoops_engine PRIVATE PkgConfig::SDL2_MIXER PkgConfig::VORBISFILE ${CMAKE_DL_LIBS})
