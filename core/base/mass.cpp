// Particle mass table (MeV).
#include "core/base/mass.h"

#include <cstdlib>

namespace {
struct MassEntry {
  int code;
  float mass;
};
constexpr MassEntry kMasses[] = {
    {11, 0.511f},     {12, 0.0f},         {13, 105.658f},     {14, 0.0f},        {15, 1776.99f},
    {16, 0.0f},       {22, 0.0f},         {23, 91173.0f},     {24, 80220.0f},    {211, 139.568f},
    {111, 134.973f},  {221, 548.8f},      {213, 770.0f},      {113, 770.0f},     {223, 782.0f},
    {20113, 1260.0f}, {20213, 1260.0f},   {321, 493.646f},    {311, 497.671f},   {310, 497.671f},
    {130, 497.671f},  {323, 892.1f},      {313, 892.1f},      {331, 957.77f},    {2212, 938.272f},
    {2112, 939.566f}, {3122, 1115.68f},   {100045, 1875.61f}, {100046, 2808.0f}, {100047, 3727.42f},
    {100048, 0.0f},   {100049, 2814.48f}, {100069, 14899.1f},
};
} // namespace

void mcmass(int ipart, float& amass) {
  amass = 0.0f;
  const int code = std::abs(ipart);
  for (const MassEntry& e : kMasses) {
    if (e.code == code) {
      amass = e.mass;
      return;
    }
  }
}

void mcmassgv(int ipart, float& amass) {
  float m;
  mcmass(ipart, m);
  amass = m * 0.001f;
}
