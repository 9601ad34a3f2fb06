# The browser build's libraries: Debian's sources built for wasm by scripts/web into
# HOOPS_WEB_PREFIX, as static libraries. Each gets the imported name the desktop build finds
# through pkg-config or CMake, so the game's lists are the same for both.
set(HOOPS_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "Folder of the libraries built for wasm (scripts/web)")
set(web_include ${HOOPS_WEB_PREFIX}/include)

# hoops_web_library(<imported target> [INCLUDE dir...] [LIBS name...] [DEFINES def...])
function(hoops_web_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "INCLUDE;LIBS;DEFINES")
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(dirs ${web_include})
  foreach(dir ${arg_INCLUDE})
    list(APPEND dirs ${web_include}/${dir})
  endforeach()
  set(files)
  foreach(lib ${arg_LIBS})
    set(file ${HOOPS_WEB_PREFIX}/lib/lib${lib}.a)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${file} is missing: scripts/web builds the browser's libraries")
    endif()
    list(APPEND files ${file})
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${dirs}"
                        INTERFACE_LINK_LIBRARIES "${files}"
                        INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINES}")
endfunction()

hoops_web_library(PkgConfig::SQLITE3 LIBS sqlite3)
hoops_web_library(PkgConfig::PUGIXML LIBS pugixml)
hoops_web_library(PkgConfig::TOMLPP)
hoops_web_library(CLI11::CLI11)
hoops_web_library(glm::glm)
hoops_web_library(fmt::fmt DEFINES FMT_HEADER_ONLY)
hoops_web_library(nlohmann_json::nlohmann_json)
hoops_web_library(PkgConfig::VORBISFILE LIBS vorbisfile vorbis ogg)
hoops_web_library(PkgConfig::SDL2_MIXER INCLUDE SDL2 LIBS SDL2_mixer vorbisfile vorbis ogg)
hoops_web_library(SDL2::SDL2 INCLUDE SDL2 LIBS SDL2)
hoops_web_library(SDL2_image::SDL2_image INCLUDE SDL2 LIBS SDL2_image)
hoops_web_library(SDL2_ttf::SDL2_ttf INCLUDE SDL2 LIBS SDL2_ttf freetype z)
hoops_web_library(PkgConfig::SPNG LIBS spng z DEFINES SPNG_STATIC)
hoops_web_library(ZLIB::ZLIB LIBS z)
hoops_web_library(PkgConfig::BULLET INCLUDE bullet LIBS BulletDynamics BulletCollision LinearMath)
# The page's WebGL 2 context is the GL.
add_library(PkgConfig::EPOXY INTERFACE IMPORTED GLOBAL)

# C++ exceptions are off by default in wasm; the game throws and catches them.
# libc++ 13 has the coroutine types as experimental only (core/Routine.h): clang 14 warns of
# that; the page's script written inside C++ (EM_ASM) names its arguments $0, $1, ...
target_compile_options(hoops_warnings INTERFACE -fexceptions -Wno-deprecated-experimental-coroutine
                       -Wno-dollar-in-identifier-extension)
target_link_options(hoops_warnings INTERFACE -fexceptions)
