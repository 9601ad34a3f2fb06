# Every third-party library comes from Debian's packages (scripts/setup installs them); the
# browser build has them from Debian's sources, built for wasm (scripts/web).
if(EMSCRIPTEN)
  include(WebDependencies)
  return()
endif()
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(TOMLPP REQUIRED IMPORTED_TARGET tomlplusplus)
find_package(CLI11 CONFIG REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(fmt CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
# Sound: the mixer, and libvorbisfile for the clip lengths the silent device measures.
if(NOT TARGET PkgConfig::SDL2_MIXER)
  pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
endif()
if(NOT TARGET PkgConfig::VORBISFILE)
  pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
endif()
# Window, GL loading, images and text for the renderer and the GUI.
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
# Downloaded pictures: a PNG decoder made for untrusted input.
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
# The desktop's reminder notification: freedesktop notifications over D-Bus.
pkg_check_modules(LIBNOTIFY REQUIRED IMPORTED_TARGET libnotify)

# zlib: the CRC-32 of a replay file.
find_package(ZLIB REQUIRED)
