# The application's own pictures, sounds and help texts.
#
# Include this file from a CMakeLists.txt (normally assets/CMakeLists.txt).
# Sources are found relative to this file, so it also works when included
# from a scratch project elsewhere. It provides:
#
#   soundgen           executable built from tools/soundgen.cpp
#   app_assets         custom target that builds all pictures and sounds
#   APP_PICTURE_PNGS   full paths of ${CMAKE_CURRENT_BINARY_DIR}/pictures/<name>.png
#   APP_SOUND_WAVS     full paths of ${CMAKE_CURRENT_BINARY_DIR}/sounds/<name>.wav
#   APP_HELP_TEXTS     full paths of the help texts (used as they are, from assets/help)
#
# The three lists are set in the including scope and, when that scope has a
# parent directory, in the parent as well.

set(_app_assets_dir "${CMAKE_CURRENT_LIST_DIR}")
cmake_path(GET _app_assets_dir PARENT_PATH _app_source_root)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)

if(NOT TARGET soundgen)
  add_executable(soundgen "${_app_source_root}/tools/soundgen.cpp")
  target_compile_features(soundgen PRIVATE cxx_std_20)
endif()

# Each picture with the exact pixel size the program lays it out at.
set(_app_pictures
  "redBlock 250 220"
  "blueBlock 250 220"
  "greenBlock 250 220"
  "yellowBlock 250 220"
  "Watch3 227 66"
  "Listen 227 66"
  "Repeat4 227 66"
  "GameOver3 227 66"
  "goodjob3 227 66"
  "pLoading 227 66"
  "GameOver2 470 96"
  "QELMemorySplashSmall 196 70"
  "QELMemorySplash 580 204"
)

set(_app_sounds
  Block1 Block2 Block3 Block4
  sWrongAnswer sGameOver sNewGame sNewRound sPoints sShowMe sRepeat
)

set(_app_help
  ReadMeFirstMac0 ReadMeFirstMac1 ReadMeFirstMac2 ReadMeFirstMac3 ReadMeFirstMac4
  ReadMeFirst6 ReadMeFirst7 ReadMeFirstMac8
)

file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/pictures" "${CMAKE_CURRENT_BINARY_DIR}/sounds")

set(APP_PICTURE_PNGS "")
foreach(_entry IN LISTS _app_pictures)
  string(REPLACE " " ";" _entry "${_entry}")
  list(GET _entry 0 _name)
  list(GET _entry 1 _w)
  list(GET _entry 2 _h)
  set(_svg "${_app_assets_dir}/pictures/${_name}.svg")
  set(_png "${CMAKE_CURRENT_BINARY_DIR}/pictures/${_name}.png")
  # Fail at configure time with the name, rather than with an obscure
  # "no rule to make target" in the middle of the build.
  if(NOT EXISTS "${_svg}")
    message(FATAL_ERROR "app.cmake: missing picture source ${_svg}")
  endif()
  add_custom_command(
    OUTPUT "${_png}"
    COMMAND "${RSVG_CONVERT}" -w ${_w} -h ${_h} -f png -o "${_png}" "${_svg}"
    DEPENDS "${_svg}"
    COMMENT "Rendering picture ${_name}.png (${_w}x${_h})"
    VERBATIM)
  list(APPEND APP_PICTURE_PNGS "${_png}")
endforeach()

set(APP_SOUND_WAVS "")
foreach(_name IN LISTS _app_sounds)
  set(_txt "${_app_assets_dir}/sounds/${_name}.txt")
  set(_wav "${CMAKE_CURRENT_BINARY_DIR}/sounds/${_name}.wav")
  if(NOT EXISTS "${_txt}")
    message(FATAL_ERROR "app.cmake: missing sound description ${_txt}")
  endif()
  add_custom_command(
    OUTPUT "${_wav}"
    COMMAND soundgen "${_txt}" "${_wav}"
    DEPENDS soundgen "${_txt}"
    COMMENT "Generating sound ${_name}.wav"
    VERBATIM)
  list(APPEND APP_SOUND_WAVS "${_wav}")
endforeach()

set(APP_HELP_TEXTS "")
foreach(_name IN LISTS _app_help)
  set(_text "${_app_assets_dir}/help/${_name}.txt")
  if(NOT EXISTS "${_text}")
    message(FATAL_ERROR "app.cmake: missing help text ${_text}")
  endif()
  list(APPEND APP_HELP_TEXTS "${_text}")
endforeach()

add_custom_target(app_assets ALL
  DEPENDS ${APP_PICTURE_PNGS} ${APP_SOUND_WAVS}
  SOURCES ${APP_HELP_TEXTS})

get_directory_property(_app_parent_dir PARENT_DIRECTORY)
if(_app_parent_dir)
  set(APP_PICTURE_PNGS "${APP_PICTURE_PNGS}" PARENT_SCOPE)
  set(APP_SOUND_WAVS "${APP_SOUND_WAVS}" PARENT_SCOPE)
  set(APP_HELP_TEXTS "${APP_HELP_TEXTS}" PARENT_SCOPE)
endif()
