# Draws the globe's resource tiles into OUTPUT from the downloaded world atlas,
# or, without it, the plain water tiles with a graticule. Redraws only when
# the atlas, this script or the tile tool's source is newer than the tiles, or
# when the atlas came or went. Run by the "globe-tiles" target:
# cmake -DTOOL= -DARCHIVE= -DTOOL_SOURCE= -DWORK= -DOUTPUT= -P ...
set(stamp "${OUTPUT}/tiles.stamp")
set(drawn "")
if(EXISTS "${stamp}")
  file(STRINGS "${stamp}" drawn LIMIT_COUNT 1)
endif()
if(EXISTS "${ARCHIVE}")
  set(wanted "data")
else()
  set(wanted "fallback")
endif()
if(drawn STREQUAL wanted
   AND NOT "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${stamp}"
   AND NOT "${TOOL_SOURCE}" IS_NEWER_THAN "${stamp}"
   AND NOT (wanted STREQUAL "data" AND "${ARCHIVE}" IS_NEWER_THAN "${stamp}"))
  return()
endif()

file(REMOVE_RECURSE "${OUTPUT}")
if(wanted STREQUAL "fallback")
  message(STATUS "Globe tiles: no world atlas (scripts/setup fetches it); "
                 "drawing water and a graticule")
  execute_process(COMMAND "${TOOL}" "${OUTPUT}" RESULT_VARIABLE result)
else()
  message(STATUS "Globe tiles: drawing ${OUTPUT} from the world atlas")
  file(REMOVE_RECURSE "${WORK}")
  file(ARCHIVE_EXTRACT INPUT "${ARCHIVE}" DESTINATION "${WORK}"
       PATTERNS package/countries-50m.json package/LICENSE)
  # npm packs its files under "package/".
  execute_process(COMMAND "${TOOL}" "${OUTPUT}" "${WORK}/package/countries-50m.json"
                  RESULT_VARIABLE result)
  if(result EQUAL 0 AND EXISTS "${WORK}/package/LICENSE")
    file(COPY_FILE "${WORK}/package/LICENSE" "${OUTPUT}/LICENSE-world-atlas")
  endif()
  file(REMOVE_RECURSE "${WORK}")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Globe tiles: the tile tool failed (${result})")
endif()
