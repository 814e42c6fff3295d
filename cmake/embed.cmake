# Turns the file IN into a C++ source OUT defining
#   extern const unsigned char SYMBOL[]; extern const std::size_t SYMBOL_size;
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "#include <cstddef>\nnamespace corvind::embedded {\nextern const unsigned char ${SYMBOL}[] = {${bytes}0};\nextern const std::size_t ${SYMBOL}_size = ${size};\n}\n")
