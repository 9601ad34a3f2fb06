# The browser build's page: the game as hoops.html (scripts/web names it index.html), hoops.js,
# hoops.wasm and hoops.data, the assets packed from HOOPS_WEB_ASSETS.
set(HOOPS_WEB_ASSETS "" CACHE PATH "The built assets to pack (a desktop build's assets folder)")
if(NOT IS_DIRECTORY "${HOOPS_WEB_ASSETS}")
  message(FATAL_ERROR "HOOPS_WEB_ASSETS='${HOOPS_WEB_ASSETS}' is no folder: scripts/web names the built assets")
endif()
set(HOOPS_WEB_OUTPUT ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Folder of the page")
set(shell ${CMAKE_SOURCE_DIR}/web/shell.html)
set(library ${CMAKE_SOURCE_DIR}/web/library.js)
set_target_properties(hoops PROPERTIES SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY ${HOOPS_WEB_OUTPUT}
                      LINK_DEPENDS "${shell};${library}")
target_link_options(hoops PRIVATE
  --shell-file ${shell} -sMINIFY_HTML=0 --js-library ${library}
  --preload-file ${HOOPS_WEB_ASSETS}@/assets
  -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFORCE_FILESYSTEM=1 -lidbfs.js
  # SDL's sound resumes the page's audio at the first touch or key, and calls back through the
  # script functions listed there (a file: a '$' in the option would meet make's own).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library-funcs.json
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_hoops_element_rect']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','ccall','UTF8ToString','stringToUTF8','lengthBytesUTF8']")
