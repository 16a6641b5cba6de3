# Writes a C++ header holding the page template, the style sheet and the player's scripts, so
# that `gyrolume view` carries the player inside the executable and runs from any folder.
# Called as: cmake -DOUTPUT=header -DTEMPLATE=page.html -DWEB_TEMPLATE=web_page.html -DSTYLE=player.css
#   -DSCRIPTS=a.js;b.js -P this
function(append_bytes name file)
  file(READ "${file}" hex HEX)
  # Every byte as a hex escape: no character of the source can end or bend the literal.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" hex "${hex}")
  file(APPEND "${OUTPUT}.new"
    "inline constexpr char ${name}_bytes[] = \"${hex}\";\n"
    "inline constexpr std::string_view ${name}{${name}_bytes, sizeof ${name}_bytes - 1};\n")
endfunction()

# Inlined text must not close its own element early.
function(check_inlinable file closing)
  file(READ "${file}" text)
  string(TOLOWER "${text}" text)
  string(FIND "${text}" "${closing}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${file} contains '${closing}', which would end the inlined element")
  endif()
endfunction()

file(WRITE "${OUTPUT}.new"
  "// Generated at build time from viewer/ by embed_assets.cmake; edit the sources instead.\n"
  "#pragma once\n#include <string_view>\n\nnamespace viewer::assets {\n")
append_bytes(page_template "${TEMPLATE}")
append_bytes(web_page_template "${WEB_TEMPLATE}")
check_inlinable("${STYLE}" "</style")
append_bytes(player_style "${STYLE}")
set(index 0)
set(names "")
foreach(script IN LISTS SCRIPTS)
  check_inlinable("${script}" "</script")
  append_bytes(script_${index} "${script}")
  list(APPEND names "script_${index}")
  math(EXPR index "${index} + 1")
endforeach()
list(JOIN names ", " joined)
file(APPEND "${OUTPUT}.new"
  "// The player's scripts in the order they must run.\n"
  "inline constexpr std::string_view player_scripts[] = {${joined}};\n}\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
