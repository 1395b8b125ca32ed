// The particle mass table: every code, either sign, unknown codes, GeV form.
#include <gtest/gtest.h>

#include <limits>

#include "core/base/mass.h"

namespace {

TEST(Mass, EveryCodeBothSignsAndUnknownCodes) {
  struct Row {
    int code;
    float mev;
  };
  const Row rows[] = {
      {11, 0.511f},     {12, 0.0f},        {13, 105.658f},     {14, 0.0f},        {15, 1776.99f},
      {16, 0.0f},       {22, 0.0f},        {23, 91173.0f},     {24, 80220.0f},    {211, 139.568f},
      {111, 134.973f},  {221, 548.8f},     {213, 770.0f},      {113, 770.0f},     {223, 782.0f},
      {20113, 1260.0f}, {20213, 1260.0f},  {321, 493.646f},    {311, 497.671f},   {310, 497.671f},
      {130, 497.671f},  {323, 892.1f},     {313, 892.1f},      {331, 957.77f},    {2212, 938.272f},
      {2112, 939.566f}, {3122, 1115.68f},  {100045, 1875.61f}, {100046, 2808.0f}, {100047, 3727.42f},
      {100048, 0.0f},   {100049, 2814.48f}, {100069, 14899.1f},
      // not in the table
      {0, 0.0f},        {1, 0.0f},         {2214, 0.0f},       {100050, 0.0f},    {99999999, 0.0f},
  };
  for (const Row& r : rows) {
    for (const int sign : {1, -1}) {
      float m = -1.0f, g = -1.0f;
      mcmass(sign * r.code, m);
      mcmassgv(sign * r.code, g);
      EXPECT_EQ(m, r.mev) << sign * r.code;
      EXPECT_EQ(g, r.mev * 0.001f) << sign * r.code;
    }
  }
  // The extreme codes of a command line (hadtrack): no mass, no overflow.
  for (const int code : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
    float m = -1.0f;
    mcmass(code, m);
    EXPECT_EQ(m, 0.0f) << code;
  }
}

} // namespace
