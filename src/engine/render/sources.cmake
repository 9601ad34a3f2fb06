target_sources(hoops_engine PRIVATE
  render/Camera.cpp
  render/DownloadedPicture.cpp
  render/Fonts.cpp
  render/Gl.cpp
  render/GlPainter2D.cpp
  render/GlTextures.cpp
  render/Graphics.cpp
  render/HeadlessPainter2D.cpp
  render/Mesh.cpp
  render/Preloader.cpp
  render/PainterBase.cpp
  render/Renderer.cpp
  render/TextLayout.cpp
  render/Texture.cpp
  render/Window.cpp
  render/WindowInput.cpp
  render/WindowedRunner.cpp
)
target_link_libraries(hoops_engine PRIVATE SDL2::SDL2 SDL2_image::SDL2_image SDL2_ttf::SDL2_ttf PkgConfig::EPOXY PkgConfig::SPNG)
