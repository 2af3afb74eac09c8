# The notes styles the program can be built for; any other value stops the configuration.
# Run as a script, `cmake -DSKELDA_NOTES_STYLE=<value> -P NotesStyle.cmake` checks that value.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_policy(VERSION 3.25)
endif()

set(SKELDA_NOTES_STYLES skelda obsidian)

function(skelda_check_notes_style style)
  if(NOT style IN_LIST SKELDA_NOTES_STYLES)
    string(JOIN " or " choices ${SKELDA_NOTES_STYLES})
    message(FATAL_ERROR "SKELDA_NOTES_STYLE must be ${choices}, not \"${style}\"")
  endif()
endfunction()

# The enumerator of the program's NotesStyle for `style`: its name with a capital.
function(skelda_notes_style_enumerator style out)
  string(SUBSTRING "${style}" 0 1 first)
  string(SUBSTRING "${style}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  set(${out} "${first}${rest}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  skelda_check_notes_style("${SKELDA_NOTES_STYLE}")
endif()
