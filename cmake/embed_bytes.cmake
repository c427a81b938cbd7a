# Writes a C++ source that defines a byte array with the content of a file.
# cmake -DINPUT=file -DOUTPUT=source.cpp -DNAME=Identifier -DHEADER=header.h -P embed_bytes.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT} at build time; edit the score, not this file.
#include \"${HEADER}\"

namespace morl {

const std::array<std::uint8_t, ${size}> ${NAME} = {
    ${bytes}
};

}  // namespace morl
")
