// Speed of the resonance differential cross sections (evaluations per
// second, as inside the samplers' rejection loops) and of the dispatchers.
#include <chrono>
#include <cstdio>

#include "resonance/resonance.h"

namespace {

// Times n calls of f(i) and prints calls per second; sink is volatile, so every result is stored
// inside the timed loop.
template <class F>
void run(const char* name, int n, F&& f) {
  volatile float sink = 0.0f;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) sink = sink + f(i);
  const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%-40s %12.4g evaluations/s\n", name, n / dt);
}

} // namespace

int main() {
  constexpr int n = 2000000;
  // Points spread over W and q^2 as a sampler draws them.
  auto w_of = [](int i) { return 1.08f + 0.92f * static_cast<float>(i % 1000) / 1000.0f; };
  auto q_of = [](int i) { return -0.02f - 1.5f * static_cast<float>((i / 1000) % 97) / 97.0f; };
  run("rsdcrs CC nu_mu massive (iorg 0)", n, [&](int i) {
    float d, d0;
    // i % 2 alternates the third argument between 1 and -1.
    rsdcrs(1, 0, i % 2 ? 1 : -1, 0.1056f, 3.0f, q_of(i), w_of(i), d, d0);
    return d;
  });
  run("rsdcrs NC massless (iorg 1)", n, [&](int i) {
    float d, d0;
    rsdcrs(14, 1, -1, 0.0f, 3.0f, q_of(i), w_of(i), d, d0);
    return d;
  });
  run("rsdcrse eta", n, [&](int i) {
    float d, d0;
    // Maps the W cycle linearly onto [1.49, 1.99); the kaon call uses [1.611, 1.991), and the
    // photon call shifts W by 0.9401 - 1.08.
    rsdcrse(1, 3.0f, q_of(i), 1.49f + 0.5f * (w_of(i) - 1.08f) / 0.92f, d, d0);
    return d;
  });
  run("rsdcrsk kaon", n, [&](int i) {
    float d, d0;
    rsdcrsk(2, 3.0f, q_of(i), 1.611f + 0.38f * (w_of(i) - 1.08f) / 0.92f, d, d0);
    return d;
  });
  run("rsdcrsg photon", n, [&](int i) {
    float d, d0;
    rsdcrsg(12, 3.0f, q_of(i), 0.9401f + (w_of(i) - 1.08f), d, d0);
    return d;
  });
  constexpr int kTypes[7] = {1, 2, 3, 11, 12, 13, 14};
  run("rsspicrs (table lookup)", 20 * n, [&](int i) {
    // The first argument runs from 0.4 to 1000.2 in steps of 0.2, and the type cycles through the
    // seven codes.
    return rsspicrs(0.4f + static_cast<float>(i % 5000) * 0.2f, 14, kTypes[i % 7]);
  });
  return 0;
}
