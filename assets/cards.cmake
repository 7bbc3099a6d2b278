# Card pictures: renders every SVG listed in cards/cards.tsv to a PNG of
# exactly CARD_PNG_WIDTH x CARD_PNG_HEIGHT pixels, the picture scaled to fit
# a slightly smaller box (so it keeps a small margin), proportions kept,
# centred on a transparent page.
#
# Use:   include(cards.cmake)       (from assets/CMakeLists.txt)
# Gives: CARD_PNGS   list of the PNG paths in card order, set in the including
#                    directory and in its parent directory, if it has one
#        card_pngs   custom target (part of ALL) that builds them
# PNGs:  ${CMAKE_CURRENT_BINARY_DIR}/cards/NNN.png, NNN = card number, 3 digits
#
# The same file doubles as the build-time render script (cmake -P): the
# picture's size is read from the SVG when the card is rendered, so editing an
# SVG only needs a rebuild, not a reconfigure.

set(CARD_PNG_WIDTH 250)
set(CARD_PNG_HEIGHT 220)
# The box the picture is fitted into; the rest of the page is margin.
set(CARD_FIT_WIDTH 230)
set(CARD_FIT_HEIGHT 200)

# ---------------------------------------------------------------------------
# Script mode: cmake -DRSVG_CONVERT=.. -DCARD_SVG=.. -DCARD_PNG=.. -P cards.cmake
# ---------------------------------------------------------------------------
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  foreach(_arg RSVG_CONVERT CARD_SVG CARD_PNG)
    if(NOT DEFINED ${_arg})
      message(FATAL_ERROR "cards.cmake: -D${_arg}=... is missing")
    endif()
  endforeach()

  file(READ "${CARD_SVG}" _svg LIMIT 4096)
  string(REGEX MATCH "<svg[^>]*>" _svg_tag "${_svg}")
  if(_svg_tag STREQUAL "")
    message(FATAL_ERROR "${CARD_SVG}: no <svg> element found")
  endif()

  # rsvg-convert scales the picture's own size (width and height attributes)
  # to the size asked for, so take the proportions from there; pictures
  # without both attributes get their size from the viewBox.
  set(_num "[0-9]*\\.?[0-9]+")
  set(_w "")
  set(_h "")
  if(_svg_tag MATCHES "[ \t\n]width=\"(${_num})(px)?\"")
    set(_w "${CMAKE_MATCH_1}")
  endif()
  if(_svg_tag MATCHES "[ \t\n]height=\"(${_num})(px)?\"")
    set(_h "${CMAKE_MATCH_1}")
  endif()
  if(_w STREQUAL "" OR _h STREQUAL "")
    if(_svg_tag MATCHES "viewBox=\"[ ]*[-+]?${_num}[ ,]+[-+]?${_num}[ ,]+(${_num})[ ,]+(${_num})[ ]*\"")
      set(_w "${CMAKE_MATCH_1}")
      set(_h "${CMAKE_MATCH_2}")
    endif()
  endif()
  if(NOT _w OR NOT _h)
    message(FATAL_ERROR "${CARD_SVG}: cannot tell the picture's size (need width and height, or a viewBox)")
  endif()

  # math() knows integers only: scale sizes by 1000 so fractional viewBoxes
  # still give the right proportions.
  foreach(_v _w _h)
    if(${_v} MATCHES "^([0-9]*)\\.([0-9]*)$")
      string(SUBSTRING "${CMAKE_MATCH_2}000" 0 3 _frac)
      set(_int "${CMAKE_MATCH_1}")
      if(_int STREQUAL "")
        set(_int 0)
      endif()
      math(EXPR ${_v} "${_int} * 1000 + ${_frac}")
    elseif(${_v} MATCHES "^[0-9]+$")
      math(EXPR ${_v} "${${_v}} * 1000")
    else()
      message(FATAL_ERROR "${CARD_SVG}: unusable picture size '${${_v}}'")
    endif()
  endforeach()
  if(_w LESS_EQUAL 0 OR _h LESS_EQUAL 0)
    message(FATAL_ERROR "${CARD_SVG}: picture has no area")
  endif()

  # Fit into the box, rounding to whole pixels.
  math(EXPR _wide "${_w} * ${CARD_FIT_HEIGHT}")
  math(EXPR _tall "${_h} * ${CARD_FIT_WIDTH}")
  if(_wide GREATER_EQUAL _tall)
    set(_out_w ${CARD_FIT_WIDTH})
    math(EXPR _out_h "(${_h} * ${CARD_FIT_WIDTH} * 2 + ${_w}) / (${_w} * 2)")
  else()
    set(_out_h ${CARD_FIT_HEIGHT})
    math(EXPR _out_w "(${_w} * ${CARD_FIT_HEIGHT} * 2 + ${_h}) / (${_h} * 2)")
  endif()
  if(_out_w LESS 1)
    set(_out_w 1)
  endif()
  if(_out_h LESS 1)
    set(_out_h 1)
  endif()
  math(EXPR _left "(${CARD_PNG_WIDTH} - ${_out_w}) / 2")
  math(EXPR _top "(${CARD_PNG_HEIGHT} - ${_out_h}) / 2")

  execute_process(
    COMMAND "${RSVG_CONVERT}"
            --format png
            --width ${_out_w} --height ${_out_h} --keep-aspect-ratio
            --page-width ${CARD_PNG_WIDTH} --page-height ${CARD_PNG_HEIGHT}
            --left ${_left} --top ${_top}
            --output "${CARD_PNG}"
            "${CARD_SVG}"
    RESULT_VARIABLE _rc
    ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    file(REMOVE "${CARD_PNG}")
    message(FATAL_ERROR "rsvg-convert failed on ${CARD_SVG}: ${_err}")
  endif()
  return()
endif()

# ---------------------------------------------------------------------------
# Include mode: one build rule per card.
# ---------------------------------------------------------------------------
set(_CARDS_LIST_FILE "${CMAKE_CURRENT_LIST_FILE}")
set(_CARDS_DIR "${CMAKE_CURRENT_LIST_DIR}/cards")

function(_cards_add_png_rules)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)

  set(_table "${_CARDS_DIR}/cards.tsv")
  # Adding or removing a card changes the set of rules: reconfigure then.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_table}")
  file(STRINGS "${_table}" _lines ENCODING UTF-8)

  set(_out_dir "${CMAKE_CURRENT_BINARY_DIR}/cards")
  file(MAKE_DIRECTORY "${_out_dir}")

  set(_pngs "")
  set(_seen "")
  set(_line_no 0)
  foreach(_line IN LISTS _lines)
    math(EXPR _line_no "${_line_no} + 1")
    # Header row and blank lines carry no card.
    if(_line MATCHES "^[ \t]*$" OR _line MATCHES "^number\t")
      continue()
    endif()
    if(NOT _line MATCHES "^([0-9]+)\t([^\t]+)\t([^\t]+\\.svg)$")
      message(FATAL_ERROR "${_table}:${_line_no}: expected number<TAB>word<TAB>file.svg, got '${_line}'")
    endif()
    set(_number "${CMAKE_MATCH_1}")
    set(_word "${CMAKE_MATCH_2}")
    set(_svg "${_CARDS_DIR}/svg/${CMAKE_MATCH_3}")
    if(NOT EXISTS "${_svg}")
      message(FATAL_ERROR "${_table}:${_line_no}: card ${_number} (${_word}): ${_svg} does not exist")
    endif()

    # Three-digit name whatever way the number is written in the table.
    math(EXPR _number "${_number}")
    if(_number IN_LIST _seen)
      message(FATAL_ERROR "${_table}:${_line_no}: card number ${_number} appears twice")
    endif()
    list(APPEND _seen ${_number})
    string(LENGTH "${_number}" _len)
    set(_name "${_number}")
    while(_len LESS 3)
      string(PREPEND _name "0")
      math(EXPR _len "${_len} + 1")
    endwhile()

    set(_png "${_out_dir}/${_name}.png")
    add_custom_command(
      OUTPUT "${_png}"
      COMMAND "${CMAKE_COMMAND}"
              "-DRSVG_CONVERT=${RSVG_CONVERT}"
              "-DCARD_SVG=${_svg}"
              "-DCARD_PNG=${_png}"
              -P "${_CARDS_LIST_FILE}"
      DEPENDS "${_svg}" "${_CARDS_LIST_FILE}"
      COMMENT "Rendering card ${_name} (${_word})"
      VERBATIM)
    list(APPEND _pngs "${_png}")
  endforeach()

  if(_pngs STREQUAL "")
    message(FATAL_ERROR "${_table}: no cards listed")
  endif()

  # The table is kept in card order, but sort anyway so CARD_PNGS follows the
  # card numbers even if rows get shuffled (the zero-padded names sort right).
  list(SORT _pngs)

  add_custom_target(card_pngs ALL DEPENDS ${_pngs})
  set(CARD_PNGS "${_pngs}" PARENT_SCOPE)
endfunction()

_cards_add_png_rules()

get_directory_property(_cards_parent_dir PARENT_DIRECTORY)
if(_cards_parent_dir)
  set(CARD_PNGS "${CARD_PNGS}" PARENT_SCOPE)
endif()
unset(_cards_parent_dir)
