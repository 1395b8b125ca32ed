#include "deps/root/RZip.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr int kHeader = 9;
constexpr int kMaxBlock = 0xFFFFFF;

// One deflate state per memory level, kept for the whole process and reset
// for every block (building a state costs far more than a small basket).
struct Deflater {
  z_stream zs{};
  int level = -1;
  bool ok = false;
  ~Deflater() {
    if (ok) deflateEnd(&zs);
  }
  bool Init(int lev, int memLevel) {
    if (ok && level == lev) return deflateReset(&zs) == Z_OK;
    if (ok) deflateEnd(&zs);
    std::memset(&zs, 0, sizeof zs);
    ok = deflateInit2(&zs, lev, Z_DEFLATED, 15, memLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    level = lev;
    return ok;
  }
};

Deflater& deflaterFor(int n) {
  // Small inputs get a small hash table: resetting the default one (64 KiB)
  // would cost more than compressing a one-kilobyte basket.
  static thread_local Deflater small, large;
  return n <= 16384 ? small : large;
}

} // namespace

bool R__zip(int level, const char* src, int n, std::vector<char>& out) {
  if (level < 1) level = 1;
  if (level > 9) level = 9;
  size_t start = out.size();
  int done = 0;
  while (done < n) {
    int chunk = n - done < kMaxBlock ? n - done : kMaxBlock;
    Deflater& d = deflaterFor(chunk);
    if (!d.Init(level, chunk <= 16384 ? 4 : 8)) {
      out.resize(start);
      return false;
    }
    uLong bound = deflateBound(&d.zs, static_cast<uLong>(chunk));
    size_t pos = out.size();
    out.resize(pos + kHeader + bound);
    d.zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(src + done));
    d.zs.avail_in = static_cast<uInt>(chunk);
    d.zs.next_out = reinterpret_cast<Bytef*>(out.data() + pos + kHeader);
    d.zs.avail_out = static_cast<uInt>(bound);
    int rc = deflate(&d.zs, Z_FINISH);
    size_t clen = bound - d.zs.avail_out;
    if (rc != Z_STREAM_END || clen > static_cast<size_t>(kMaxBlock)) {
      out.resize(start);
      return false;
    }
    char* h = out.data() + pos;
    h[0] = 'Z';
    h[1] = 'L';
    h[2] = 8;
    h[3] = static_cast<char>(clen & 0xff);
    h[4] = static_cast<char>((clen >> 8) & 0xff);
    h[5] = static_cast<char>((clen >> 16) & 0xff);
    h[6] = static_cast<char>(chunk & 0xff);
    h[7] = static_cast<char>((chunk >> 8) & 0xff);
    h[8] = static_cast<char>((chunk >> 16) & 0xff);
    out.resize(pos + kHeader + clen);
    done += chunk;
  }
  if (out.size() - start >= static_cast<size_t>(n)) {
    out.resize(start);
    return false;
  }
  return true;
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
