// ROOT's compressed-block format: a payload is a sequence of blocks, each a
// 9-byte header ("ZL", method 8, compressed and uncompressed lengths as
// little-endian 24-bit numbers) and a complete zlib stream of at most
// 0xFFFFFF input bytes.
#pragma once

#include <string>
#include <vector>

// Compresses N bytes at SRC with zlib at LEVEL (1-9) and appends the blocks
// to OUT.  Returns false, leaving OUT as it was, when the result would not
// be smaller than the input (the payload is then stored raw).
bool R__zip(int level, const char* src, int n, std::vector<char>& out);

// Decompresses the blocks in N bytes at SRC into exactly M bytes at DST.
// Returns false with a message in *ERR on a damaged or unsupported block.
bool R__unzip(const char* src, int n, char* dst, int m, std::string* err);
