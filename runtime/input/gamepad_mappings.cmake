# Writes the built-in gamepad mapping rows (gamepad_mappings.txt: one row a
# line, '#' lines and blank lines skipped) as the C++ table the runtime links.
#   cmake -DIN=gamepad_mappings.txt -DOUT=gamepad_mapping_rows.cpp -P gamepad_mappings.cmake
file(STRINGS "${IN}" ORV_ROWS ENCODING UTF-8)
set(ORV_BODY "")
foreach(ORV_ROW IN LISTS ORV_ROWS)
  string(STRIP "${ORV_ROW}" ORV_ROW)
  if(ORV_ROW STREQUAL "" OR ORV_ROW MATCHES "^#")
    continue()
  endif()
  string(REPLACE "\\" "\\\\" ORV_ROW "${ORV_ROW}")
  string(REPLACE "\"" "\\\"" ORV_ROW "${ORV_ROW}")
  string(APPEND ORV_BODY "    \"${ORV_ROW}\",\n")
endforeach()
file(WRITE "${OUT}.tmp"
  "// Generated from runtime/input/gamepad_mappings.txt; edit that file.\n"
  "#include \"runtime/input/gamepad_mapping_rows.h\"\n\n"
  "const char* const kGamepadMappingRows[] = {\n${ORV_BODY}    nullptr,\n};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
