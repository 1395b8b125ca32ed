// Formatted and list-directed output against what gfortran writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "deps/cern/fortran.h"

namespace {

struct FmtCase {
  const char* fmt;
  std::initializer_list<FArg> args;
  const char* want;
};

TEST(FortranFormat, EditDescriptorsMatchGfortran) {
  const FmtCase cases[] = {
      {"(A,I7.7,A)", {"/tmp/pid", 12345, ".tmp"}, "/tmp/pid0012345.tmp"},
      {"(A7,A10,A10,A10,A10)",
       {"Energy", "numu", "numubar", "nue", "nuebar"},
       " Energy      numu   numubar       nue    nuebar"},
      {"(F7.3,F10.6,F10.6,F10.6,F10.6)",
       {0.105f, 1.234567f, 0.0f, 12.5f, 99999.0f},
       "  0.105  1.234567  0.000000 12.500000**********"},
      {"(' RAND ',6F8.3)",
       {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f},
       " RAND    0.100   0.200   0.300   0.400   0.500   0.600"},
      {"(' RAMBO WARNS : WEIGHT = EXP(',F20.9,') MAY UNDERFLOW')",
       {-181.5},
       " RAMBO WARNS : WEIGHT = EXP(      -181.500000000) MAY UNDERFLOW"},
      {"(' RAMBO FAILS : TOTAL MASS =',D15.6,' IS NOT',' SMALLER THAN TOTAL ENERGY =',D15.6)",
       {1.5, 1.0},
       " RAMBO FAILS : TOTAL MASS =   0.150000D+01 IS NOT SMALLER THAN TOTAL ENERGY =   "
       "0.100000D+01"},
      // The list ends before the D descriptor: the record stops there.
      {"(' RAMBO WARNS : ',I3,' ITERATIONS DIS NOT GIVE THE','DESIRED ACCURACY =',D15.6)",
       {6},
       " RAMBO WARNS :   6 ITERATIONS DIS NOT GIVE THEDESIRED ACCURACY ="},
      {"(' *** WARNING *** KINEMATICAL ERROR','AT SPIVCT (MODE,E) ',I3,G15.7)",
       {11, 1.25f},
       " *** WARNING *** KINEMATICAL ERRORAT SPIVCT (MODE,E)  11   1.250000    "},
      {"(' *** ERROR IN APIVCT *** PLEP < 0.',G15.7,/,/,'  E,X,Y,ELEP,W ',5G15.7)",
       {-0.5f, 1.0f, 0.2f, 0.3f, 1e-3f, 1e8f},
       " *** ERROR IN APIVCT *** PLEP < 0. -0.5000000    \n\n  E,X,Y,ELEP,W    1.000000      "
       "0.2000000      0.3000000      0.1000000E-02  0.1000000E+09"},
      {"(' % products ',i3,f5.1,5f8.1)",
       {3, 2.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f},
       " % products   3  2.5     1.0     2.0     3.0     4.0     5.0"},
      // Reversion: a new record from the start, or from the last top-level group.
      {"(3I4)", {1, 2, 3, 4, 5, 6, 7}, "   1   2   3\n   4   5   6\n   7"},
      {"(I3,2(F5.1,I2))",
       {1, 2.0f, 3, 4.0f, 5, 6.0f, 7, 8.0f, 9},
       "  1  2.0 3  4.0 5\n  6.0 7  8.0 9"},
      {"(E12.4,E10.3E3,G12.4,G12.4)",
       {-1.5e-20f, 2.5e100, 12345678.0f, 0.01f},
       " -0.1500E-190.250E+101  0.1235E+08  0.1000E-01"},
      {"(I5,I5.0,I2)", {-42, 0, 123}, "  -42     **"},
      {"(1P,E12.4,1X,L3,A)", {123.456f, true, "end"}, "  1.2346E+02   Tend"},
      {"(G15.7)", {1234567.8f}, "   1234568.    "},
      {"(G15.6)", {0.0f}, "    0.00000    "},
      {"(F6.2)", {999.999f}, "******"},
      {"(F4.2)", {0.5f}, "0.50"},
      {"(F4.2)", {-0.5f}, "-.50"},
      {"(F7.3)", {-0.0001f}, " -0.000"},
      {"(5X,'it''s',2X,A)", {"z"}, "     it's  z"},
  };
  for (const FmtCase& c : cases) EXPECT_EQ(fort_format_str(c.fmt, c.args), c.want) << c.fmt;
}

// G editing picks F or E from the value rounded to d digits: just below
// 10^k - 0.5 10^(k-d) a value keeps its decade, just above it rounds into
// the next one (and past 10^d - 0.5 into the E form; below 0.1 - 0.5
// 10^(-d-1) into the E form too).  Floats and doubles, both signs.
TEST(FortranFormat, GEditingChoosesItsFormAfterRounding) {
  struct Case {
    double x; // also written as a float
    const char* want;
  };
  const Case g136[] = {
      {0.09999994, " 0.999999E-01"}, {0.09999996, " 0.100000    "},
      {0.9999994, " 0.999999    "},  {0.9999996, "  1.00000    "},
      {9.999994, "  9.99999    "},   {9.999996, "  10.0000    "},
      {99.99994, "  99.9999    "},   {99.999996, "  100.000    "},
      {999.9994, "  999.999    "},   {999.99996, "  1000.00    "},
      {9999.994, "  9999.99    "},   {9999.9996, "  10000.0    "},
      {99999.94, "  99999.9    "},   {99999.996, "  100000.    "},
      {999999.4, "  999999.    "},   {999999.94, " 0.100000E+07"},
  };
  // The same field with a minus sign in the column before the first digit.
  auto negated = [](std::string s) {
    s[s.find_first_not_of(' ') - 1] = '-';
    return s;
  };
  for (const Case& c : g136) {
    const float f = static_cast<float>(c.x);
    EXPECT_EQ(fort_format_str("(G13.6)", {c.x}), c.want) << c.x;
    EXPECT_EQ(fort_format_str("(G13.6)", {f}), c.want) << "float " << c.x;
    EXPECT_EQ(fort_format_str("(G13.6)", {-c.x}), negated(c.want)) << -c.x;
    EXPECT_EQ(fort_format_str("(G13.6)", {-f}), negated(c.want)) << "float " << -c.x;
  }
  const FmtCase other[] = {
      {"(G15.7)", {9999999.6}, "  0.1000000E+08"}, {"(G15.7)", {9999999.4}, "   9999999.    "},
      {"(G15.7)", {0.99999996}, "   1.000000    "}, {"(G15.7)", {0.099999996}, "  0.1000000    "},
      {"(G15.7)", {0.099999994}, "  0.9999999E-01"}, {"(G12.3)", {9.996}, "    10.0    "},
      {"(G12.3)", {999.6}, "   0.100E+04"},       {"(G12.3)", {999.4}, "    999.    "},
      {"(G12.3)", {-0.09996}, "  -0.100    "},    {"(G12.3)", {-0.09994}, "  -0.999E-01"},
      {"(G10.1)", {9.6}, "   0.1E+02"},          {"(G10.1)", {9.4}, "    9.    "},
      {"(G10.1)", {0.096}, "   0.1    "},
  };
  for (const FmtCase& c : other) EXPECT_EQ(fort_format_str(c.fmt, c.args), c.want) << c.fmt;
}

TEST(FortranFormat, ListDirectedMatchesGfortran) {
  EXPECT_EQ(fort_list_str({"NECARD : FERM   = ", 0}), " NECARD : FERM   =            0");
  EXPECT_EQ(fort_list_str({"NECARD : PFSURF = ", 0.225f}), " NECARD : PFSURF =   0.224999994    ");
  EXPECT_EQ(fort_list_str({"A", -0.0265651f, 1.0f, 1e10f, 1e-5f, 123456.7f, 0.0f, -0.0f}),
            " A  -2.65650991E-02   1.00000000       1.00000000E+10   9.99999975E-06   "
            "123456.703       0.00000000      -0.00000000    ");
  EXPECT_EQ(fort_list_str({"NECARDEV : PV  =[", 1000.0f, ",", 2000.0f, "]"}),
            " NECARDEV : PV  =[   1000.00000     ,   2000.00000     ]");
  EXPECT_EQ(fort_list_str({12345, -2147483647, "x"}), "       12345 -2147483647 x");
  EXPECT_EQ(fort_list_str({1.0, 0.1}), "   1.0000000000000000       0.10000000000000001     ");
  EXPECT_EQ(fort_list_str({1, "x", 2.0f, "y", "z", true, "w", false, 3}),
            "           1 x   2.00000000     yz T w F           3");
  EXPECT_EQ(
      fort_list_str({1.0e9f, 999999999.0f, 0.1f, 0.09999999f, 1e-10f, -1e30f, 123456789.0f}),
      "   1.00000000E+09   1.00000000E+09  0.100000001       9.99999866E-02   1.00000001E-10  "
      "-1.00000002E+30   123456792.    ");
  EXPECT_EQ(fort_list_str({1.0e16, 1.0e17, 1e-100}),
            "   10000000000000000.        1.0000000000000000E+017   1.0000000000000000E-100");
  EXPECT_EQ(fort_list_str({}), "");
}

// F and E fields give printf's correctly rounded digits ("%.*f", "%.*e")
// for random bit patterns, floats of the listing's magnitudes, decimal ties
// and their neighbours and binary ties.
// Fields longer than the formatter's own buffers: many leading zeros of
// Iw.m and hundreds of digits of Fw.d come out whole.
TEST(FortranFormat, LongFieldsComeOutWhole) {
  EXPECT_EQ(fort_format_str("(I80.70)", {-1234}), std::string(9, ' ') + "-" + std::string(66, '0') + "1234");
  EXPECT_EQ(fort_format_str("(I5.70)", {7}), "*****");
  char want[1200];
  std::snprintf(want, sizeof want, "%*.*f", 1000, 450, -1.5e300);
  EXPECT_EQ(fort_format_str("(F1000.450)", {-1.5e300}), want);
  EXPECT_EQ(fort_format_str("(F20.450)", {1.5e300}), std::string(20, '*'));
}

TEST(FortranFormat, FixedAndExponentDigitsAsPrintf) {
  std::vector<double> v = {0.0, -0.0, 0.5, 1.5, 2.5, -0.5, 0.125, 0.0625, 1e-300, 5e-324,
                           1.7976931348623157e308, 99999.95, 12345.678901};
  std::mt19937_64 g(7);
  for (int i = 0; i < 3000; ++i) {
    std::uint64_t u = g();
    double x;
    std::memcpy(&x, &u, sizeof x);
    if (std::isfinite(x)) v.push_back(x);
    v.push_back(static_cast<float>(std::ldexp(static_cast<double>(u >> 40), -int(u % 60))));
  }
  for (int n = 0; n <= 6; ++n)
    for (long k = -100; k <= 100; ++k) {
      const double x = (static_cast<double>(k) + 0.5) * std::pow(10.0, -n);
      v.insert(v.end(), {x, std::nextafter(x, 1e300), std::nextafter(x, -1e300)});
    }
  for (long m = -300; m <= 300; m += 3) v.push_back(std::ldexp(static_cast<double>(m), -9));
  char want[512], fmt[32];
  for (double x : v) {
    for (int d = 0; d <= 9; ++d) {
      // Wide enough for every value here but the largest.
      if (std::fabs(x) >= 1e300) break;
      std::snprintf(want, sizeof want, d == 0 ? "%#*.*f" : "%*.*f", 360, d, x);
      std::snprintf(fmt, sizeof fmt, "(F360.%d)", d);
      ASSERT_EQ(fort_format_str(fmt, {x}), want) << fmt << " " << std::hexfloat << x;
    }
    for (int d = 1; d <= 17; d += 4) {
      // 1PEw.dE3: printf's mantissa, the exponent in three digits.
      std::snprintf(want, sizeof want, "%.*e", d, x);
      std::string w = want;
      const std::size_t e = w.find('e');
      const int ex = std::atoi(w.c_str() + e + 1);
      std::snprintf(want, sizeof want, "E%c%03d", ex < 0 ? '-' : '+', std::abs(ex));
      w = w.substr(0, e) + want;
      w.insert(0, 40 - w.size(), ' ');
      std::snprintf(fmt, sizeof fmt, "(1PE40.%dE3)", d);
      ASSERT_EQ(fort_format_str(fmt, {x}), w) << fmt << " " << std::hexfloat << x;
    }
  }
}

} // namespace
