target_sources(hoops_engine PRIVATE
  ui/Animator.cpp
  ui/Button.cpp
  ui/Canvas.cpp
  ui/Image.cpp
  ui/InputField.cpp
  ui/RectTransform.cpp
  ui/Selectable.cpp
  ui/Text.cpp
  ui/Translations.cpp
  ui/UiBuild.cpp
  ui/UiSystem.cpp
  ui/Utf8.cpp
)
