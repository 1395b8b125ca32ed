// The resonance differential cross sections bit for bit against values of
// the build before their speed-ups (the per-point hashes below were printed
// by this file built with -DVESK_PRINT_TABLE against that build), apart
// from the massive current above 20 GeV, whose lepton kinematics are now in
// double precision (kDoubleLepton).  The calls
// come in the samplers' order, h = +1 then h = -1 at one point, mixed with
// single calls, swapped helicities and points that differ from the last one
// in one argument only, so that no value left over from an earlier call can
// pass unnoticed.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "resonance/resonance.h"

#ifndef VESK_PRINT_TABLE
#include <gtest/gtest.h>
#endif

namespace {

// Small fixed generator of the points (not the event stream).
struct Lcg {
  // Generator state, stepped on every draw; the fixed seed in evaluate makes the same points come
  // out in every build.
  std::uint64_t s;
  // Returns a float in [0, 1): the top 24 bits of the new state divided by 2^24, so all 2^24
  // values are exact in a float. For example, top bits 8388608 give 0.5.
  float next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>(s >> 40) / 16777216.0f;
  }
  // Scales a draw to 0..n-1. The final % n keeps the result below n if the float product rounds up
  // to n. For example, next() = 0.6 with n = 4 gives 2.
  int pick(int n) { return static_cast<int>(next() * static_cast<float>(n)) % n; }
};

// Order-sensitive 64-bit hash, byte-wise xor then multiply (the FNV-1a form). The same values
// added in another order give another hash, so the order of the calls at a point is part of what
// is checked.
struct Hash {
  std::uint64_t h = 1469598103934665603ull;
  // Feeds the 8 bytes from least to most significant. The hash therefore depends only on the
  // value, not on the host's byte order.
  void add(std::uint64_t x) {
    for (int i = 0; i < 8; ++i) {
      h ^= (x >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  // Hashes the exact bit pattern rather than the numeric value. So -0.0 and 0.0 differ, NaNs with
  // different payloads differ, and any change in the last bit of a result changes the hash.
  void add(float x) {
    std::uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    // Widened to 64 bits, so each float contributes 8 bytes, the upper four always zero.
    add(static_cast<std::uint64_t>(u));
  }
};

// Fixed counts. Changing either one changes which draws go to which point, so every stored hash
// would have to be printed anew.
constexpr int kPionPoints = 400, kMesonPoints = 200;

struct Args {
  int iflag, iorg;
  float m, e, q2, w;
};

// One call of rsdcrs at the current arguments with helicity lam. It hashes both outputs and the
// number of nanterms added by this call alone.
void pion_call(Hash& hs, const Args& a, int lam) {
  // Snapshot of the running counter. Hashing only the difference keeps each point's hash
  // independent of how many NaN terms earlier points produced.
  const std::uint64_t n0 = rsdiag.nanterms;
  // Both outputs start at zero, so an output the call leaves unwritten still hashes to the same
  // value each run.
  float d = 0.0f, d0 = 0.0f;
  rsdcrs(a.iflag, a.iorg, lam, a.m, a.e, a.q2, a.w, d, d0);
  hs.add(d);
  hs.add(d0);
  hs.add(rsdiag.nanterms - n0);
}

// Hashes of the pion points and the meson points, in order; DBL marks the
// pion points of the massive current above kRsLeptonDouble GeV.
void evaluate(std::uint64_t (&out)[kPionPoints + kMesonPoints], bool (&dbl)[kPionPoints]) {
  // One generator serves both loops. Any extra or missing draw in the pion loop shifts every later
  // pion point and all meson points.
  Lcg g{20240601u};
  // The flags come in pairs n and n + 10 (1..7 with 11..17, 8 with 18). The toggle in the change
  // == 2 branch therefore always lands on another listed flag.
  constexpr int kFlags[16] = {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17, 8, 18};
  // Four lepton masses, one of them zero; the fresh-point branch picks each with chance 1/4.
  constexpr float kMass[4] = {0.105658f, 0.000511f, 1.77686f, 0.0f};
  // Starting arguments; the first eight points overwrite them in full before any call.
  Args a{1, 0, 0.105658f, 1.0f, -0.3f, 1.232f};
  for (int p = 0; p < kPionPoints; ++p) {
    // Drawn at every point, including the first eight where it is ignored, so the draw sequence
    // stays the same regardless of the branch taken. Values 3..7 (5 in 8) give a fresh point.
    // Values 0, 1 and 2 each change one argument of the previous point.
    const int change = g.pick(8);
    if (p < 8) { // q^2 = 0: terms that are not numbers, both currents
      // For p = 0..7: flag 4 on even p and 14 on odd p; iorg 0 for p < 4 and 1 for p >= 4; mass
      // 0.105658 when p is a multiple of 3, else 0; e = 1 + 0.5p. For example, p = 5 gives flag
      // 14, iorg 1, mass 0, e = 3.5.
      a = {p % 2 ? 14 : 4, p / 4, p % 3 ? 0.0f : 0.105658f, 1.0f + 0.5f * p, 0.0f, 1.232f};
    } else if (p == 8 || change >= 3) {
      a.iflag = kFlags[g.pick(16)];
      // iorg is 1 with chance 1/3 and 0 otherwise.
      a.iorg = g.pick(3) == 0 ? 1 : 0;
      a.m = kMass[g.pick(4)];
      // Energy in [0.25, 60.25). The product of two uniform draws crowds the points toward low
      // energies while still reaching the top.
      a.e = 0.25f + 60.0f * g.next() * g.next();
      // w in [1.05, 2.35).
      a.w = 1.05f + 1.3f * g.next();
      // q2 is always negative, with |q2| from 0.001 up to 0.001 + 2.5e. Because e is drawn first,
      // the range grows with the energy. For example, e = 10 with a product of 0.1 gives q2 =
      // -2.501.
      a.q2 = -(0.001f + 2.5f * a.e * g.next() * g.next());
    } else if (change == 0) {
      // Flips iorg between 0 and 1 and keeps everything else. This also moves the point into or
      // out of the set marked in dbl when e is above the threshold.
      a.iorg = 1 - a.iorg;
    } else if (change == 1) {
      // A relative change of 0.1% in one argument only. A value kept from the previous call with
      // the old q2 would change this point's hash.
      a.q2 = a.q2 * 0.999f;
    } else {
      // Toggles between the paired flags, e.g. 4 becomes 14 and 18 becomes 8.
      a.iflag = a.iflag > 10 ? a.iflag - 10 : a.iflag + 10;
    }
    Hash hs;
    // Pattern of calls: a lone h = -1 call (chance 1/4), h = -1 then +1 (1/4), or +1 then -1
    // (1/2). Cases 2 and 3 share the default branch.
    switch (g.pick(4)) {
    case 0:
      pion_call(hs, a, -1);
      break;
    case 1:
      pion_call(hs, a, -1);
      pion_call(hs, a, 1);
      break;
    default:
      pion_call(hs, a, 1);
      pion_call(hs, a, -1);
      break;
    }
    // One hash per point covers every call made there, so the table entry depends on the pattern
    // drawn as well as on the results.
    out[p] = hs.h;
    // Set from the arguments actually used at this point, after any one-argument change. It is
    // true only when iorg is not 1 and e is strictly above kRsLeptonDouble.
    dbl[p] = a.iorg != 1 && a.e > kRsLeptonDouble;
  }
  // Seven modes, each picked with chance 1/7 for every meson point.
  constexpr int kModes[7] = {1, 2, 3, 11, 12, 13, 4};
  // Lower edge of w for each family; each point's w lies in [edge, edge + 1).
  constexpr float kWlow[3] = {1.49f, 1.611f, 0.9401f};
  for (int p = 0; p < kMesonPoints; ++p) {
    // Families take turns by index: 0 goes to rsdcrse, 1 to rsdcrsk, 2 to rsdcrsg. With 200
    // points, families 0 and 1 get 67 points each and family 2 gets 66.
    const int fam = p % 3;
    const int mode = kModes[g.pick(7)];
    // Energy in [0.5, 40.5), skewed low the same way as the pion energies.
    const float e = 0.5f + 40.0f * g.next() * g.next();
    const float w = kWlow[fam] + 1.0f * g.next();
    // Negative q2 bounded by 0.001 + 2e in size, drawn after e for the same reason as at the pion
    // points.
    const float q2 = -(0.001f + 2.0f * e * g.next() * g.next());
    float d = 0.0f, d0 = 0.0f;
    if (fam == 0)
      rsdcrse(mode, e, q2, w, d, d0);
    else if (fam == 1)
      rsdcrsk(mode, e, q2, w, d, d0);
    else
      rsdcrsg(mode, e, q2, w, d, d0);
    // Meson hashes cover only the two outputs, with no NaN count. There is one call per point.
    Hash hs;
    hs.add(d);
    hs.add(d0);
    // Meson hashes follow the pion hashes in the same array, starting at index kPionPoints.
    out[kPionPoints + p] = hs.h;
  }
}

} // namespace

#ifdef VESK_PRINT_TABLE
// Table printer. It fills the same arrays as the test and writes them in the source form of kOld
// and kDoubleLepton.
int main() {
  std::uint64_t out[kPionPoints + kMesonPoints];
  bool dbl[kPionPoints];
  evaluate(out, dbl);
  // Three hashes per line; the separator after every third index is a newline.
  for (int i = 0; i < kPionPoints + kMesonPoints; ++i)
    std::printf("0x%016llxull,%s", static_cast<unsigned long long>(out[i]), i % 3 == 2 ? "\n" : " ");
  std::printf("\n");
  // n counts only the printed entries, so the {point, hash} pairs come out two per line whatever
  // their indices.
  for (int i = 0, n = 0; i < kPionPoints; ++i)
    if (dbl[i])
      std::printf("{%d, 0x%016llxull},%s", i, static_cast<unsigned long long>(out[i]),
                  ++n % 2 == 0 ? "\n" : " ");
  std::printf("\n");
  return 0;
}
#else
namespace {
// Expected hash of each point, indexed like out: pion points first, then meson points.
constexpr std::uint64_t kOld[kPionPoints + kMesonPoints] = {
    0x29a57a12a815e743ull, 0x7bd5044ad7ff9a83ull, 0x7bd5044ad7ff9a83ull,
    0x543df8dca72c3b27ull, 0xc371f2e117ec2103ull, 0xc371f2e117ec2103ull,
    0xc371f2e117ec2103ull, 0xc371f2e117ec2103ull, 0x472539af24e27e3cull,
    0x851d9697d15356a2ull, 0x3d56631b47601027ull, 0x2164b0711872f657ull,
    0x65eea3555bf553bfull, 0x12f6f4b38f73e2a3ull, 0x12f6f4b38f73e2a3ull,
    0xbdbeb2433d9ceac3ull, 0x6db5c9c340d316f7ull, 0xe04f62ee4a286557ull,
    0x6bc7f3cbe9ad559full, 0xbdbeb2433d9ceac3ull, 0xbdbeb2433d9ceac3ull,
    0xbdbeb2433d9ceac3ull, 0x9ebf0fda4fa474f9ull, 0xd34ab21f6f12966cull,
    0xfe8e2624cd69a9b5ull, 0x00dd0a4d4dbb3683ull, 0x5e5c1e7352756613ull,
    0x50dafe6fd542b80bull, 0x39c2de204a0de13eull, 0x3895d51df5247b3full,
    0x72dbd0bdb66c04a2ull, 0x8b3d2af4cc4d51d8ull, 0x902dd483f6e0c6faull,
    0x6f2bd06a95abc1ebull, 0x578aa130edb66743ull, 0x578aa130edb66743ull,
    0x38e24066f4bee851ull, 0xfd7c9825f2ae022cull, 0x86f7c272b44ff608ull,
    0xe93df62f537df0e9ull, 0x64097a8b6056085bull, 0x90e32c95d99ac027ull,
    0x76f75b588d394c21ull, 0xbdbeb2433d9ceac3ull, 0xa8631c67d7f201a8ull,
    0x018ecd375730b3ebull, 0xc94bf3f8b9692f8eull, 0x7d5130851d16e5c6ull,
    0xfd13bc3f1e777ee8ull, 0x4ec0eaacba1039beull, 0x578aa130edb66743ull,
    0x1ee0cfcbb6ddf00aull, 0x578aa130edb66743ull, 0x578aa130edb66743ull,
    0x13a8e69ab9984921ull, 0x49dab0274de07c4bull, 0x2adb8306e919cb90ull,
    0xbc21254a96611f14ull, 0xb0d26c8943db58ebull, 0x55f01586d64ad3d3ull,
    0xd967d0b93eaf0061ull, 0x12f6f4b38f73e2a3ull, 0xbdbeb2433d9ceac3ull,
    0x9c608d04bef8bd77ull, 0xe095241fc5a6c36full, 0xb06b7733ed807fbbull,
    0x5f0be0d794e41b67ull, 0xbdbeb2433d9ceac3ull, 0x578aa130edb66743ull,
    0xc750ba290b933eb3ull, 0x964b6515aace8471ull, 0xf8d4ccc8b3aef593ull,
    0x8ae1f1f7bd6b8ea7ull, 0xdc92a76eb0526a0dull, 0x0e0a58b71a6c5b7aull,
    0x87227a997983998bull, 0x6375b410dc93a705ull, 0x5ddb36d0578d20cbull,
    0x38ad65f68952b618ull, 0x5ddb36d0578d20cbull, 0x578aa130edb66743ull,
    0x6348e268188afb6aull, 0x795ab8dd8387ad83ull, 0xbdbeb2433d9ceac3ull,
    0x12f6f4b38f73e2a3ull, 0xff3c37fb692ae645ull, 0xe87e9061de495acbull,
    0x0ec09efbae857976ull, 0xaff700f04a53bd52ull, 0x7c31aa94034310a4ull,
    0x4820ac7e40bd24dbull, 0xea2d4e494ca8f98cull, 0x15f8cdb04a6f189eull,
    0x119c326a6388d443ull, 0xbdbeb2433d9ceac3ull, 0x20cc192b91b680cdull,
    0xbdbeb2433d9ceac3ull, 0x1119fe6fcc3bc809ull, 0x12f6f4b38f73e2a3ull,
    0xe9d7f2948dbbd5ebull, 0xaa7b12234136860cull, 0xbdbeb2433d9ceac3ull,
    0xbdbeb2433d9ceac3ull, 0xa4bd376e761e4a79ull, 0x291e0c16569df77eull,
    0x4de12bd142dd635dull, 0x89547b8d5382a4c9ull, 0x5fd5e690ef6bcce3ull,
    0x578aa130edb66743ull, 0x72882e081585dee7ull, 0x519067e0a991e61full,
    0xf87b4b0b847befebull, 0x893d273d57120b03ull, 0xadc94a6a08fb92e3ull,
    0x9059f553c71f7851ull, 0x5fd5e690ef6bcce3ull, 0x13d939ede4493393ull,
    0x12f6f4b38f73e2a3ull, 0xbdbeb2433d9ceac3ull, 0xbdbeb2433d9ceac3ull,
    0x6d781bd3d1cbb701ull, 0x98e5729bdfb4602full, 0x4c9ee3ffe4a1f058ull,
    0xada85dbf2a6785a0ull, 0xbdbeb2433d9ceac3ull, 0xf152ffc24189fd53ull,
    0xf1984f883d063948ull, 0x535d19d9104a5739ull, 0xe2da429f9494484eull,
    0xc87ceb1d9b413240ull, 0x612e0a394b0cd76full, 0x1797fd8e794c8defull,
    0xd67b075d16b9c3e6ull, 0x109c6c13512c2653ull, 0x00a2cd63aac7e3b6ull,
    0x88c2e23f1ae1a0cfull, 0x5fd5e690ef6bcce3ull, 0x42fc2af7635f0bffull,
    0x2414ed6cd3db0392ull, 0xb3623f7a0d46c5bcull, 0x6f3fd5ad60771676ull,
    0x46fe2d2ce64fe299ull, 0xffa40fd0675f20eeull, 0x6b8d8fb2859ca935ull,
    0xbdbeb2433d9ceac3ull, 0x726f247ceb580eccull, 0xac422e0df7440243ull,
    0x930578f2e3ee30e3ull, 0x228c70180b283197ull, 0x12f6f4b38f73e2a3ull,
    0xbdbeb2433d9ceac3ull, 0x12f6f4b38f73e2a3ull, 0x5e137f41b5f64272ull,
    0xd90e680e50849797ull, 0x1043c7dad62a62ebull, 0xed2e327de06472e3ull,
    0x578aa130edb66743ull, 0xbdbeb2433d9ceac3ull, 0x129dbdf999b744c7ull,
    0x456ad724919363dfull, 0x4c2dc8e7cb6fec42ull, 0xd2fd91a9872a12c3ull,
    0x5be7a89ea8760dd3ull, 0x398a4336c89c1a83ull, 0xd1c84c24834abc2bull,
    0x34f0c7ac5c69179bull, 0x5fd5e690ef6bcce3ull, 0x578aa130edb66743ull,
    0x578aa130edb66743ull, 0xc4775c033cbd73c0ull, 0xcbcebcd58acaa2b2ull,
    0x12f6f4b38f73e2a3ull, 0xbdbeb2433d9ceac3ull, 0x60cb1fb7646e3087ull,
    0x578aa130edb66743ull, 0x578aa130edb66743ull, 0xc81220900097a546ull,
    0x3873503752610e78ull, 0xd37dd5c4df33460bull, 0x3f5344130b04ff67ull,
    0x3a3f6e3d10723e84ull, 0xd472415e8cc725baull, 0xc709555a3ed93cedull,
    0xc53d2c0137d4e55bull, 0x291118a98fcb36a7ull, 0x3c25216e2d6cb582ull,
    0xedc8d8a4724a4ab0ull, 0x024e274b0376416cull, 0x5fd5e690ef6bcce3ull,
    0xcfdf452fdcf55d90ull, 0x53d50accb3ae3be3ull, 0x8d1c8a5e2c82a9dfull,
    0x1caae8c5709c847bull, 0xa39958acabb9b731ull, 0x5fd5e690ef6bcce3ull,
    0x5ccc634ebc949333ull, 0x94f941feda6dd56cull, 0xb649787399a74022ull,
    0xa8e7019bd5b01f81ull, 0x9e4e6f526cfffe7cull, 0xa658386ee4835f50ull,
    0xb3632d454d769cf7ull, 0xaa34305600ae7e4dull, 0x12f6f4b38f73e2a3ull,
    0x2792164834f65896ull, 0xd44148217fd1172bull, 0xbfdf1ef6e7ac127bull,
    0x5780962c1d1d7815ull, 0x229c3b79e5680ed8ull, 0x578aa130edb66743ull,
    0xe5cd7b1e4f4855bfull, 0x2766f863f30c010full, 0x34c4fa9867d31e12ull,
    0x578aa130edb66743ull, 0x578aa130edb66743ull, 0x578aa130edb66743ull,
    0x578aa130edb66743ull, 0x578aa130edb66743ull, 0xb966925852434eaeull,
    0xbdbeb2433d9ceac3ull, 0xd777814cfe5c2117ull, 0x8f063828a1111811ull,
    0x22b3ed12b20fd0daull, 0x535050bc30988e6bull, 0x22b3ed12b20fd0daull,
    0x35971e5769a48150ull, 0xb6086c149b1feeddull, 0x578aa130edb66743ull,
    0x578aa130edb66743ull, 0x9abf661acbd22e83ull, 0xdadb5950bf699572ull,
    0xcf975c59fb1cd12cull, 0x31e51ad4cf47a3abull, 0xdc1770f7a04b8b1bull,
    0x444ea43a35841a53ull, 0xd31935fcbd7d33acull, 0x421f4bb3d4cceddfull,
    0x0cd676c2da5d1143ull, 0xd369be0967b27283ull, 0x836ec35bb9370fdbull,
    0x578aa130edb66743ull, 0xdbb00b5bfeb2d077ull, 0xc000d51e69a34d1dull,
    0x3ed39922d7ed1793ull, 0xa2523b9f5a4b450bull, 0x7e066c77385ac9e7ull,
    0x691091f5a5bcdae1ull, 0x578aa130edb66743ull, 0x6bbbaa91cc0754fbull,
    0xd2ea0be2e8e8b0d7ull, 0xa9949e946e718ce9ull, 0x64151b2f4377275full,
    0xbdbeb2433d9ceac3ull, 0xbdbeb2433d9ceac3ull, 0x145ead624ad06468ull,
    0x461faa08911d9a17ull, 0x9530bcffaefd203bull, 0x5fd5e690ef6bcce3ull,
    0xbdbeb2433d9ceac3ull, 0x02d06709a1a2f9feull, 0x2952932debc0c07cull,
    0x578aa130edb66743ull, 0x8017561d092149daull, 0x9d07ac97082141f7ull,
    0x55e0ca70d5fa4769ull, 0xaa57b143a4c90e2full, 0x53f17b23e1742ddfull,
    0xe4e1e39e663ba187ull, 0x53f17b23e1742ddfull, 0x28aba1f2459e1b8eull,
    0x312664a7ad1ddd44ull, 0x9feb87eed0497083ull, 0x1f41b9917e748cdfull,
    0x578aa130edb66743ull, 0xbdbeb2433d9ceac3ull, 0xbdbeb2433d9ceac3ull,
    0x8bb8dfc74c5ae79cull, 0xff6992d2dd95dba3ull, 0xf6f894736f77efa4ull,
    0xbe057663b95081d7ull, 0x8b397b06a831dac3ull, 0xd858829097475effull,
    0x8b397b06a831dac3ull, 0xae80aa4889cd9eafull, 0x35a562105ece0b77ull,
    0x578aa130edb66743ull, 0x5d62eff84428e4e5ull, 0xbdbeb2433d9ceac3ull,
    0xea1f35a94d5b6f43ull, 0xd7fd40ade2f7c43bull, 0x2c31194bf0aae877ull,
    0xd379e18f18a4398eull, 0x4e07ee35da8ce0b9ull, 0xbdbeb2433d9ceac3ull,
    0xd5a77a71e2b11e3bull, 0x248af620f3ec47e0ull, 0x27eefbb01cdb702eull,
    0x12f6f4b38f73e2a3ull, 0xf80c72e81fabd118ull, 0xc790f925646be78dull,
    0x12f6f4b38f73e2a3ull, 0xd31b95b7d35df367ull, 0x321faef07654c5a4ull,
    0xbe5c1a776c9fe3f2ull, 0x12f6f4b38f73e2a3ull, 0xbdbeb2433d9ceac3ull,
    0x2f662bfe85f4e55eull, 0xbdbeb2433d9ceac3ull, 0x15046139a65deb77ull,
    0x1dbd41d07c989307ull, 0xfe2b2d136cc41f2aull, 0x462b4fbe012d6be8ull,
    0x807059bfd8709c37ull, 0x0e5b42cb334f56ceull, 0xed67a9569c5da189ull,
    0xbdbeb2433d9ceac3ull, 0x12f6f4b38f73e2a3ull, 0xc2133d24985ab4feull,
    0x6ba83fda50f8b99full, 0xd9561ae4f63c33d3ull, 0x6ba83fda50f8b99full,
    0xbdbeb2433d9ceac3ull, 0x8cf1f89e44158f96ull, 0xb0e87847ebb1521bull,
    0x14ac8184d1ae34ebull, 0xcd23cd4859ba3507ull, 0xbdbeb2433d9ceac3ull,
    0x59bc18de24e18e7eull, 0xce34fbb58daf143bull, 0x12f6f4b38f73e2a3ull,
    0x803554068a5fd614ull, 0x7fe8e9f61a932e0bull, 0x8cd1fd49b32534fdull,
    0xd2c85ae60ff9f9c7ull, 0x81cccbb85733729aull, 0x40dc8ca28a266ef9ull,
    0x1b5cba1312246a31ull, 0xb4b5ab84c3bc922eull, 0xf0bc8a6a102f3a57ull,
    0xb4b5ab84c3bc922eull, 0xedbf82cc11ea8425ull, 0xda5ca4c0de4e3773ull,
    0xc59b2a75180fa22bull, 0xbdbeb2433d9ceac3ull, 0xf8735b63d8b861fcull,
    0x4c2f5307d4173524ull, 0x650966eb16072a41ull, 0x578aa130edb66743ull,
    0x578aa130edb66743ull, 0x26fee22e355e7052ull, 0x1290a2ffc72427aaull,
    0xbdbeb2433d9ceac3ull, 0x3cb6b24b5ec882a6ull, 0x6370165f75eaf4f1ull,
    0x7bac45a673e48343ull, 0x1bbe8fae95a995cfull, 0x743d4f47a9c300dbull,
    0x6b7767d91c370753ull, 0x17f7f57d3ec3c4dfull, 0xf230a2bf7687d2fdull,
    0x9ae569df96198ad2ull, 0xe3cd28da18b9b73dull, 0x5fd5e690ef6bcce3ull,
    0xbdbeb2433d9ceac3ull, 0xbdbeb2433d9ceac3ull, 0x5fd5e690ef6bcce3ull,
    0x578aa130edb66743ull, 0xee774730f4e75746ull, 0x933c9bd741f43533ull,
    0xbdbeb2433d9ceac3ull, 0xbdbeb2433d9ceac3ull, 0xbdbeb2433d9ceac3ull,
    0x35c410d14f6d5467ull, 0x6cefd2d82e622c96ull, 0x260aa3c08473d318ull,
    0xbdbeb2433d9ceac3ull, 0xbdbeb2433d9ceac3ull, 0x25e79d398e83a44aull,
    0xbdbeb2433d9ceac3ull, 0xbdbeb2433d9ceac3ull, 0x68706e0b4e663043ull,
    0x810f458917c46a68ull, 0x1bbe4e9eb37f66e8ull, 0xbdbeb2433d9ceac3ull,
    0x578aa130edb66743ull, 0x578aa130edb66743ull, 0x12f6f4b38f73e2a3ull,
    0xe3d85ac156546f97ull, 0x2f8c217471a0fac8ull, 0xe3d85ac156546f97ull,
    0xd063824868b64e02ull, 0x75246565fee451edull, 0x578aa130edb66743ull,
    0x578aa130edb66743ull, 0x39bdd70eead70c60ull, 0xfb003e78e9de7bfbull,
    0x6b78988a8e71f72bull, 0x2708600713c4b778ull, 0x8bee241a1c142521ull,
    0x08f9c917b624edc7ull, 0xc4055f6fa7d088c5ull, 0x6295a9d9cd291e83ull,
    0xba598635508b31e7ull, 0xb7f2934660256c26ull, 0xaa475b7244585f50ull,
    0x01e27f38887bfc43ull, 0x6295a9d9cd291e83ull, 0xb82c154302a9f11eull,
    0x1ad78f61ce5da7f8ull, 0x01e27f38887bfc43ull, 0x2b9dfe32af3a05b4ull,
    0x6d6c8d44cb5c7715ull, 0x01e27f38887bfc43ull, 0x5537b9675d257607ull,
    0x01e27f38887bfc43ull, 0x01e27f38887bfc43ull, 0x84ae5ed95679507cull,
    0x6295a9d9cd291e83ull, 0xc0ae87bfa6f0cef6ull, 0x39cf157e48ab4dc1ull,
    0xf72b056fee271ecfull, 0x7e2bedd67d51dda7ull, 0xcbe92de3247e11f4ull,
    0xfc060659524264c3ull, 0x6295a9d9cd291e83ull, 0xd23fbcb7fe7f830eull,
    0xb47191a9d1518d45ull, 0x2bb615057d356d8aull, 0x01e27f38887bfc43ull,
    0x6295a9d9cd291e83ull, 0x118b81925d517453ull, 0x6295a9d9cd291e83ull,
    0x01e27f38887bfc43ull, 0xcf01036ba250c339ull, 0x1021a3c7c89c3456ull,
    0x4262c6dc03af1c58ull, 0x7cce88c3b07f01a6ull, 0x8bb144b2dd2be60aull,
    0xc6d3868d0132f4ecull, 0x01e27f38887bfc43ull, 0x6295a9d9cd291e83ull,
    0x5fa8388e2bff7c3aull, 0xcbe89184a90f05baull, 0x01e27f38887bfc43ull,
    0x926c9b2d5182e1e6ull, 0x37dcd546be833a7dull, 0x7f75dcabd59a372full,
    0x30a6f2dab1538a13ull, 0xd9a9f86448773342ull, 0xabebd5c1c051d974ull,
    0x6295a9d9cd291e83ull, 0x451ad957827b78e7ull, 0x6295a9d9cd291e83ull,
    0xe185ee4ebb6fa05dull, 0x02394c3c8d0d460dull, 0x7877fa7484b5204aull,
    0x30ae751d7f8cacc1ull, 0x01e27f38887bfc43ull, 0x7ca3c1b749406f9full,
    0xf494acd890b33561ull, 0x4c70c134d9411a13ull, 0x06066b1572f1ad6eull,
    0x5bccb5b28bfc9d21ull, 0xe926803d2bbb54a5ull, 0x3f04b6574aea3eb6ull,
    0xcac29551fa2f178aull, 0x44ea5a87dfe32dffull, 0xb845db867e9a00d0ull,
    0x0d66c0d48b0d319eull, 0x01e27f38887bfc43ull, 0x710b9a3b4d28f1b7ull,
    0xf0cdf270bedc29deull, 0xd7fcf8db01504032ull, 0x6295a9d9cd291e83ull,
    0xccd7eca7c5ef2451ull, 0x3c66eea56b2e7b6eull, 0xd15ee32cf777a138ull,
    0x27c592a2aeffa00eull, 0x18eacbd6d90da4d2ull, 0x98b30aa612bd616bull,
    0x19248472bf6e61b8ull, 0xa54fcb4b1e8c1d7dull, 0x6295a9d9cd291e83ull,
    0x6295a9d9cd291e83ull, 0xbf2b8dae3a27f90bull, 0x4e91fd0ae63d2861ull,
    0x01e27f38887bfc43ull, 0xa6bc8a394b044a5full, 0xf80ed5358f6b0da7ull,
    0x6295a9d9cd291e83ull, 0x62c702152db937c8ull, 0x7268cd5893e78674ull,
    0x251fdb239de9f44aull, 0x01e27f38887bfc43ull, 0x40e06c41ebb5641cull,
    0x370dbf67ec9addf1ull, 0x070a3c5ebaa3f159ull, 0x6295a9d9cd291e83ull,
    0xe86c324501ecd9d9ull, 0x9ec0c9a072c29610ull, 0x01e27f38887bfc43ull,
    0xc5f9776b217befd1ull, 0x6cd739aee9e1ecc7ull, 0xca2c7d165b2e84c8ull,
    0x65b83f85e9b703adull, 0x6295a9d9cd291e83ull, 0xb07edbc37bcdc4baull,
    0x784aefd9b8dd1540ull, 0x6295a9d9cd291e83ull, 0x2ed7098a07c759a1ull,
    0x41f0063b50a9a5ceull, 0xab4b5e404ef09953ull, 0x71102cf33b22fecfull,
    0x58a5fc7100b0304eull, 0x658476b18f08af7bull, 0x6295a9d9cd291e83ull,
    0xd0e553573d102a57ull, 0x6295a9d9cd291e83ull, 0x01e27f38887bfc43ull,
    0x6295a9d9cd291e83ull, 0x3292c2004e70354bull, 0x6295a9d9cd291e83ull,
    0x1159e5b995d66787ull, 0x58fa9acf4fd9672bull, 0x6295a9d9cd291e83ull,
    0x0c6bcfea1749a1a4ull, 0xbfc9e37c4568364full, 0x01e27f38887bfc43ull,
    0x01d64596342dfeb1ull, 0x6295a9d9cd291e83ull, 0x0888aec158aa5c2full,
    0xdcd27f1eed48ab1eull, 0x63298195f2524faeull, 0x01e27f38887bfc43ull,
    0x62519475a29e852full, 0xe5485424965834b9ull, 0x2b15c4b06790ba38ull,
    0x74dbd268aedf4a2aull, 0x8046c9db6a794af3ull, 0x01e27f38887bfc43ull,
    0x4497dc5343ee4cc8ull, 0x6295a9d9cd291e83ull, 0x5b3dfe8ff9bbe77eull,
    0x8258b5b5edb458b8ull, 0x437716491330a7d6ull, 0x37dcc55311aaecb2ull,
    0xc7f24e0d29ae91e7ull, 0x6295a9d9cd291e83ull, 0x01e27f38887bfc43ull,
    0x79179c7f5771371aull, 0x0373981836a9a40full, 0x4e6f36772f097fb9ull,
    0x6eaf356fb93f7b17ull, 0xb32fc99aaa6dff2dull, 0xe2b24a9c201c5adcull,
    0x6295a9d9cd291e83ull, 0xe97e560f00ca87c2ull, 0x506f2458394c09f4ull,
    0x6295a9d9cd291e83ull, 0x01e27f38887bfc43ull, 0x01e27f38887bfc43ull,
    0x0b28627e96fc57f9ull, 0x61d045c410faa147ull, 0x01e27f38887bfc43ull,
    0x6295a9d9cd291e83ull, 0x6295a9d9cd291e83ull, 0x30bb2f7e96776588ull,
    0xcc19fc69a18b5b36ull, 0x01e27f38887bfc43ull, 0xb0bed9270d38dde9ull,
    0xb5147d51a23ca5c5ull, 0x01e27f38887bfc43ull, 0xe2fd1374c6cf8d48ull,
    0xf329c38ba7b00555ull, 0x075838f5b57f151bull, 0x107df975d3fb5748ull,
    0x6295a9d9cd291e83ull, 0x01e27f38887bfc43ull, 0x7ad4bcdd1dd11637ull,
    0x5e90d2a06f33b3dbull, 0x9062776ce7c218a2ull, 0x3ae2821aa67cafebull,
    0xa4cd89b4227c4785ull, 0x6295a9d9cd291e83ull, 0x01e27f38887bfc43ull,
    0xc7cff3ae83e0ffa4ull, 0xf015d06c60691bd9ull, 0x01e27f38887bfc43ull,
    0x01e27f38887bfc43ull, 0x0e35fd19ccec7953ull, 0x01e27f38887bfc43ull,
    0x220ccc9d8f7d551aull, 0x6295a9d9cd291e83ull, 0x01e27f38887bfc43ull,
    0x860f58590bf1368cull, 0x4a5b88bf56992ef7ull, 0x01e27f38887bfc43ull,
    0x272b9d4f210494ffull, 0xc735b40d11b5c082ull, 0x01e27f38887bfc43ull,
};
// The pion points of the massive current above kRsLeptonDouble GeV, whose
// lepton kinematics are computed in double precision since (their hashes
// printed by this file after that change; 55 of the 69 differ from kOld).
struct Changed {
  // Index into kOld; always a pion point, below kPionPoints.
  int point;
  // Hash that replaces kOld[point].
  std::uint64_t hash;
};
// Entries override kOld at their points. The set of points listed must equal the set evaluate
// marks in dbl, which the test checks separately from the hashes.
constexpr Changed kDoubleLepton[] = {
    {11, 0x9260c7c8c571fd16ull},  {12, 0x21e0e8240d8666e4ull},  {39, 0x9722b25ade87b122ull},
    {42, 0x8ae9798ec398a9eaull},  {52, 0x578aa130edb66743ull},  {53, 0x578aa130edb66743ull},
    {59, 0x161a687bda146bb7ull},  {60, 0x2c59b2663013f307ull},  {63, 0x068284341d17c01dull},
    {81, 0x571babc6f7ad5b53ull},  {86, 0xa2bdeccf03d6b144ull},  {90, 0xd639d9883af7fcc3ull},
    {91, 0x8c6623c176c53debull},  {97, 0x42a2ffe3d851027eull},  {103, 0xc4714c84f2edcfc8ull},
    {104, 0x2c2f23775b2a6d62ull}, {110, 0x0a208ce25ab3af51ull}, {112, 0xd5c38573f0be600bull},
    {113, 0x369733f6bd485a45ull}, {114, 0x037afdde529d0752ull}, {115, 0x5fd5e690ef6bcce3ull},
    {120, 0x0da062f62bb59e06ull}, {122, 0xdebdebe0025f08fcull}, {123, 0xc09cea996367b8dbull},
    {127, 0x2175b232918e7c2aull}, {128, 0xbede03114dea9856ull}, {129, 0xfc2c4baf06a1cfb3ull},
    {134, 0x8b035129f33f9aa9ull}, {143, 0x4398738933b6fceeull}, {145, 0x67040e4186f4c0e3ull},
    {146, 0x6aa9efb41e921806ull}, {152, 0x418eafd87339d76cull}, {166, 0x5fd5e690ef6bcce3ull},
    {168, 0x578aa130edb66743ull}, {175, 0x578aa130edb66743ull}, {181, 0x7b4e1371a2aa54f9ull},
    {193, 0x5a9b49c681813e5eull}, {194, 0x5fd5e690ef6bcce3ull}, {201, 0x4d0502db571c7e07ull},
    {213, 0x578aa130edb66743ull}, {214, 0x578aa130edb66743ull}, {249, 0x116e9dee34170247ull},
    {250, 0x7a4fdda8f9837c0cull}, {260, 0x22be4d72261e8200ull}, {262, 0x473cb193ce031ff2ull},
    {272, 0xf7efc0e475770ac7ull}, {274, 0xbdbeb2433d9ceac3ull}, {275, 0xbdbeb2433d9ceac3ull},
    {276, 0x3a7b8f916d15389aull}, {278, 0x5f032be8cba04b11ull}, {303, 0x6813d22c19fdae8bull},
    {308, 0xecf03028b27d9937ull}, {309, 0x7402872e8a5e39acull}, {311, 0xc8a55d46c3bc7c0full},
    {313, 0x34f0b53d4aedc411ull}, {327, 0xe7547c545d7946baull}, {329, 0x12f6f4b38f73e2a3ull},
    {330, 0x1c89ec7e012dd518ull}, {332, 0x394906d3a20b4781ull}, {335, 0xa925edfb63e0d78aull},
    {340, 0x8517e881ba084600ull}, {342, 0xafd2f519835ebfc7ull}, {347, 0x578aa130edb66743ull},
    {348, 0x578aa130edb66743ull}, {359, 0x805a0dd56b4131bfull}, {360, 0x5fb83a65af72339bull},
    {361, 0x08416670626aeca3ull}, {397, 0x3236d1725f9b942aull}, {398, 0x9e87f4dcb39701f5ull},
};
} // namespace

// Builds the expected array from kOld plus the overrides, then compares every point's hash and,
// for the pion points, whether it is marked.
TEST(RsdcrsExact, EveryPointAsBeforeTheSpeedUps) {
  std::uint64_t out[kPionPoints + kMesonPoints];
  bool dbl[kPionPoints];
  evaluate(out, dbl);
  std::uint64_t want[kPionPoints + kMesonPoints];
  // Zero-initialised, so every point not in kDoubleLepton must come out unmarked.
  bool listed[kPionPoints] = {};
  // Copies the whole table first, so the overrides below replace only their own entries.
  for (int i = 0; i < kPionPoints + kMesonPoints; ++i) want[i] = kOld[i];
  // A point listed twice would take its last hash, and listed would still read true.
  for (const Changed& c : kDoubleLepton) {
    want[c.point] = c.hash;
    listed[c.point] = true;
  }
  // Counts every mismatching hash, but only the first five are reported one by one, keeping the
  // output short when many points change at once.
  int bad = 0;
  for (int i = 0; i < kPionPoints + kMesonPoints; ++i) {
    // A mismatch beyond the fifth adds no message of its own but is still counted and fails the
    // final check.
    if (out[i] != want[i] && ++bad <= 5) ADD_FAILURE() << "point " << i << " differs";
    if (i < kPionPoints) {
      // Fails when a point crosses the threshold or changes iorg without kDoubleLepton being
      // updated, even if its hash happens to match.
      EXPECT_EQ(dbl[i], listed[i]) << "point " << i;
    }
  }
  // The total makes the test fail on any mismatch, including those not reported by index.
  EXPECT_EQ(bad, 0);
}
#endif
