# Rasterises one SVG to PNG (cmake -P, run by assets/CMakeLists.txt).
# In: RSVG (rsvg-convert), SVG (source), PNG (output), and SIZE (optional: a square of SIZE pixels
# in place of the declared size, for the desktop's icon sizes). A failure stops the build and names the
# SVG; the output is written under a temporary name first so that a failed run leaves nothing
# that looks up to date.
get_filename_component(dir "${PNG}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
set(scale "")
if(SIZE)
  set(scale --width ${SIZE} --height ${SIZE})
endif()
execute_process(
  COMMAND "${RSVG}" --format=png ${scale} --output "${PNG}.part" "${SVG}"
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
set(size 0)
if(EXISTS "${PNG}.part")
  file(SIZE "${PNG}.part" size)
endif()
if(NOT result EQUAL 0 OR size EQUAL 0)
  file(REMOVE "${PNG}.part")
  message(FATAL_ERROR "cannot rasterise ${SVG}: ${errors}")
endif()
if(errors)
  message(WARNING "${SVG}: ${errors}")
endif()
file(RENAME "${PNG}.part" "${PNG}")
