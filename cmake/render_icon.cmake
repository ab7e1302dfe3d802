# Renders the program's icon, app/orvanta.svg, with rsvg-convert: the images that the window
# shows in its title bar, joined as bytes into a generated source file (OUTPUT), and, when ICO
# is given, the Windows icon file that the programs' resources hold (icotool: the small sizes
# as bitmaps, 128 and 256 pixels as PNG).
# Run as: cmake -DRSVG=... -DSOURCE=... -DDIR=... -DOUTPUT=... [-DICOTOOL=... -DICO=...]
#         -P render_icon.cmake
cmake_minimum_required(VERSION 3.22)

set(window_sizes 16 24 32 48 64 128)
set(sizes ${window_sizes})
if(ICO)
  list(APPEND sizes 256)
endif()
file(MAKE_DIRECTORY "${DIR}")
foreach(size ${sizes})
  execute_process(COMMAND "${RSVG}" -w ${size} -h ${size} -o "${DIR}/orvanta-${size}.png"
                          "${SOURCE}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "rsvg-convert could not render ${SOURCE} at ${size} pixels")
  endif()
endforeach()

set(arrays "")
set(table "")
foreach(size ${window_sizes})
  file(READ "${DIR}/orvanta-${size}.png" hex HEX)
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char kPng${size}[] = {\n${bytes}};\n")
  string(APPEND table "      {${size}, kPng${size}, sizeof kPng${size}},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from app/orvanta.svg by cmake/render_icon.cmake.\n"
  "#include \"gui/window_icon.h\"\n\nnamespace orvanta {\nnamespace {\n\n${arrays}\n}  // namespace\n\n"
  "std::span<const WindowIconImage> windowIcon() {\n"
  "  static const WindowIconImage images[] = {\n${table}  };\n  return images;\n}\n\n"
  "}  // namespace orvanta\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

if(ICO)
  set(images)
  foreach(size 16 24 32 48 64)
    list(APPEND images "${DIR}/orvanta-${size}.png")
  endforeach()
  execute_process(COMMAND "${ICOTOOL}" -c -o "${ICO}" ${images} "--raw=${DIR}/orvanta-128.png"
                          "--raw=${DIR}/orvanta-256.png" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "icotool could not write ${ICO}")
  endif()
endif()
