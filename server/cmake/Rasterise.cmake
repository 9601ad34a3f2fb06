# Rasterises one SVG to a PNG of an exact size; run by the build as
#   cmake -DRSVG=... -DSVG=in.svg -DPNG=out.png -DWIDTH=w -DHEIGHT=h -P Rasterise.cmake
# A failure stops the build with the SVG's path in the message, and leaves no partial PNG.
execute_process(
  COMMAND "${RSVG}" --width ${WIDTH} --height ${HEIGHT} --format png --output "${PNG}" "${SVG}"
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT EXISTS "${PNG}")
  file(REMOVE "${PNG}")
  string(STRIP "${errors}" errors)
  message(FATAL_ERROR "cannot rasterise ${SVG}: ${errors}")
endif()
