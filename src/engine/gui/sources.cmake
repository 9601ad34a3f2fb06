target_sources(hoops_engine PRIVATE
  gui/Gui.cpp
  gui/RichText.cpp
)
