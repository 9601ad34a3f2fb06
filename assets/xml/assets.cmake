# The eleven language files, resource "xml/lang_" + the stored language name, and beside each
# "xml/texts_" + the name with the texts of the game's own screens (included by
# ../CMakeLists.txt: a custom command is only seen by targets of its own directory).
foreach(language English French Dutch PORTUGUESE SPANISH POLISH RUSSIAN GERMAN ROMANIAN TURKISH DANISH)
  hoops_copy_asset(xml/lang_${language}.xml ${CMAKE_CURRENT_LIST_DIR}/lang_${language}.xml)
  hoops_copy_asset(xml/texts_${language}.xml ${CMAKE_CURRENT_LIST_DIR}/texts_${language}.xml)
endforeach()
