#include "deps/root/RZip.h"

#include <zlib.h>

#include <cstring>
#include <memory>

#ifdef VROOT_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace {

constexpr int kHeader = 9;
constexpr int kMaxBlock = 0xFFFFFF;

// Output buffer of this thread, grown as needed.
struct OutBuffer {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  char* Need(size_t n) {
    if (n > size) {
      size_t s = size ? size : 4096;
      while (s < n) s *= 2;
      data.reset(new char[s]);
      size = s;
    }
    return data.get();
  }
};

#ifdef VROOT_HAVE_LIBDEFLATE
// libdeflate writes zlib streams that every zlib reader inflates, several
// times faster on the small baskets a tree writes; its bytes differ from
// zlib's deflate.
struct Compressors {
  libdeflate_compressor* c[10] = {}; // never freed (see compressors)
  libdeflate_compressor* Get(int level) {
    if (!c[level]) c[level] = libdeflate_alloc_compressor(level);
    return c[level];
  }
};

// One set for the process, never destroyed: files still open when the
// process ends are written while static objects are being destroyed.
Compressors& compressors() {
  static Compressors& comp = *new Compressors;
  return comp;
}

size_t compressBlock(int level, const char* src, int n, char* dst, size_t cap) {
  libdeflate_compressor* c = compressors().Get(level);
  if (!c) return 0;
  return libdeflate_zlib_compress(c, src, static_cast<size_t>(n), dst, cap);
}

size_t blockBound(int level, int n) {
  libdeflate_compressor* c = compressors().Get(level);
  return c ? libdeflate_zlib_compress_bound(c, static_cast<size_t>(n)) : 0;
}
#else
// One deflate state per level and size class, reset for every block
// (building a state costs more than compressing a small basket); kept to
// the end of the process (see compressBlock), so never ended there.
struct Deflater {
  z_stream zs{};
  int level = -1;
  bool ok = false;
  z_stream* Get(int lev, int memLevel) {
    if (ok && level == lev) return deflateReset(&zs) == Z_OK ? &zs : nullptr;
    if (ok) deflateEnd(&zs);
    std::memset(&zs, 0, sizeof zs);
    ok = deflateInit2(&zs, lev, Z_DEFLATED, 15, memLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    level = lev;
    return ok ? &zs : nullptr;
  }
};

size_t compressBlock(int level, const char* src, int n, char* dst, size_t cap) {
  // Never destroyed (see R__zip).
  static Deflater& small = *new Deflater;
  static Deflater& large = *new Deflater;
  z_stream* zs = n <= 16384 ? small.Get(level, 4) : large.Get(level, 8);
  if (!zs) return 0;
  zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(src));
  zs->avail_in = static_cast<uInt>(n);
  zs->next_out = reinterpret_cast<Bytef*>(dst);
  zs->avail_out = static_cast<uInt>(cap);
  if (deflate(zs, Z_FINISH) != Z_STREAM_END) return 0;
  return cap - zs->avail_out;
}

size_t blockBound(int, int n) { return compressBound(static_cast<uLong>(n)); }
#endif

} // namespace

const char* R__zip(int level, const char* src, int n, int* outlen) {
  if (level < 1) level = 1;
  if (level > 9) level = 9;
  // Never destroyed: a file still open when the process ends is closed, and
  // compressed, after the static objects constructed later than the file
  // layer's own have been destroyed.
  static OutBuffer& out = *new OutBuffer;
  size_t need = 0;
  for (int done = 0; done < n; done += kMaxBlock) {
    int chunk = n - done < kMaxBlock ? n - done : kMaxBlock;
    need += kHeader + blockBound(level, chunk);
  }
  char* buf = out.Need(need);
  size_t pos = 0;
  for (int done = 0; done < n;) {
    int chunk = n - done < kMaxBlock ? n - done : kMaxBlock;
    size_t cap = need - pos - kHeader;
    size_t clen = compressBlock(level, src + done, chunk, buf + pos + kHeader, cap);
    if (clen == 0 || clen > static_cast<size_t>(kMaxBlock)) return nullptr;
    char* h = buf + pos;
    h[0] = 'Z';
    h[1] = 'L';
    h[2] = 8;
    h[3] = static_cast<char>(clen & 0xff);
    h[4] = static_cast<char>((clen >> 8) & 0xff);
    h[5] = static_cast<char>((clen >> 16) & 0xff);
    h[6] = static_cast<char>(chunk & 0xff);
    h[7] = static_cast<char>((chunk >> 8) & 0xff);
    h[8] = static_cast<char>((chunk >> 16) & 0xff);
    pos += kHeader + clen;
    done += chunk;
  }
  if (pos >= static_cast<size_t>(n)) return nullptr;
  *outlen = static_cast<int>(pos);
  return buf;
}

bool R__unzip(const char* src, int n, char* dst, int m, std::string* err) {
  int in = 0, outpos = 0;
  auto fail = [&](const std::string& what) {
    if (err) *err = what;
    return false;
  };
  while (outpos < m) {
    if (n - in < kHeader) return fail("compressed data ends inside a block header");
    const auto* h = reinterpret_cast<const unsigned char*>(src + in);
    int clen = h[3] | (h[4] << 8) | (h[5] << 16);
    int ulen = h[6] | (h[7] << 8) | (h[8] << 16);
    if (clen > n - in - kHeader) return fail("compressed block longer than the record");
    if (ulen > m - outpos) return fail("compressed block larger than the object length");
    if (h[0] == 'Z' && h[1] == 'L') {
      z_stream zs{};
      if (inflateInit(&zs) != Z_OK) return fail("zlib initialisation failed");
      zs.next_in = const_cast<Bytef*>(h + kHeader);
      zs.avail_in = static_cast<uInt>(clen);
      zs.next_out = reinterpret_cast<Bytef*>(dst + outpos);
      zs.avail_out = static_cast<uInt>(ulen);
      int rc = inflate(&zs, Z_FINISH);
      uLong produced = zs.total_out;
      inflateEnd(&zs);
      if (rc != Z_STREAM_END || produced != static_cast<uLong>(ulen))
        return fail("damaged zlib block");
    } else {
      char tag[3] = {static_cast<char>(h[0]), static_cast<char>(h[1]), 0};
      return fail(std::string("compression algorithm '") + tag + "' is not supported");
    }
    in += kHeader + clen;
    outpos += ulen;
  }
  return true;
}
