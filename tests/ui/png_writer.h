// A small PNG encoder for the UI driver's screenshots, so the driver needs no imaging
// library of the system it runs on.
//
// The picture is 8-bit RGB (colour type 2), one IDAT chunk, rows unfiltered. The zlib
// stream is one deflate block with the fixed Huffman codes of RFC 1951 and matches found
// through a hash of three bytes: a window's flat areas and repeated rows shrink to a
// few per cent, which keeps committed screenshots small without a full encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk::uitest {

uint32_t crc32(std::string_view bytes, uint32_t crc = 0);
uint32_t adler32(std::string_view bytes);

// A complete zlib stream (header, one fixed-code deflate block, Adler-32) of the bytes.
std::string zlib_compress(std::string_view bytes);

// rgb holds width * height * 3 bytes, rows from the top.
std::string encode_png(int width, int height, const std::vector<uint8_t>& rgb);

// True when every pixel has the same colour: a screenshot of nothing.
bool is_uniform(const std::vector<uint8_t>& rgb);

} // namespace vk::uitest
