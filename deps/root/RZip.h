// ROOT's compressed-block format: a payload is a sequence of blocks, each a
// 9-byte header ("ZL", method 8, compressed and uncompressed lengths as
// little-endian 24-bit numbers) and a complete zlib stream (RFC 1950) of at
// most 0xFFFFFF input bytes.
#pragma once

#include <string>

// Compresses N bytes at SRC at zlib level LEVEL (1-9) into blocks.  Returns
// the blocks (in a buffer owned by this thread, valid until the next call)
// and their length in *OUTLEN, or null when the result would not be smaller
// than the input (the payload is then stored raw).
const char* R__zip(int level, const char* src, int n, int* outlen);

// Decompresses the blocks in N bytes at SRC into exactly M bytes at DST.
// Returns false with a message in *ERR on a damaged or unsupported block.
bool R__unzip(const char* src, int n, char* dst, int m, std::string* err);
