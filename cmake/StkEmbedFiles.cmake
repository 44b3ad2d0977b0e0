# Turns files into constant byte arrays of a C++ source, so that the program carries them.
# Run as a script: cmake -DOUTPUT=<file.cpp> -DNAMES=<name,...> -DFILES=<path,...> -P StkEmbedFiles.cmake
# Each file becomes `const unsigned char <name>[]` with `const std::size_t <name>Size`.

# The lists come joined with commas (see src/gui/CMakeLists.txt).
string(REPLACE "," ";" FILES "${FILES}")
string(REPLACE "," ";" NAMES "${NAMES}")

set(source "// Generated from the files of src/gui/images by cmake/StkEmbedFiles.cmake; do not edit.\n")
string(APPEND source "#include <cstddef>\n\n")
list(LENGTH FILES count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  list(GET FILES ${index} file)
  list(GET NAMES ${index} name)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Twenty bytes a line.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){20})" "\\1\n    " bytes "${bytes}")
  string(APPEND source "extern const unsigned char ${name}[] = {\n    ${bytes}\n};\n")
  string(APPEND source "extern const std::size_t ${name}Size = ${size};\n\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${source}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
