/*
 * Holds the two shelf networks to listed values bit for bit, and to printed decimals where a table
 * gives only the response. Calc turns a rate and a boost/cut pair into six coefficients; Process
 * runs one sample through them and the histories. The gain and pole checks work on the
 * coefficients alone, while the settling, twin and NaN tests feed samples through Process. The
 * shared templates rely on both networks using the same field names.
 */
#include "Coeffs/PM100Hz.h"
#include "Coeffs/PM10k.h"

#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "Exact.h"
#include "Response.h"

namespace {

const double kRates[] = {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0};

// Compares bit patterns, so -0.0 does not pass for 0.0. The want arrays must follow the order of
// got: samples, histories, then the a and b coefficients.
template <class Network>
void ExpectFields(const Network& n, const double (&want)[12])
{
  const double got[12] = {n.in, n.out, n.x1, n.x2, n.y1, n.y2, n.a0, n.a1, n.a2, n.b0, n.b1, n.b2};
  for (int i = 0; i < 12; ++i)
    EXPECT_TRUE(SameBits(got[i], want[i])) << "field " << i;
}

template <class Network>
void ExpectStateLayout()
{
  static_assert(std::is_standard_layout<Network>::value, "plain state");
  static_assert(!std::is_polymorphic<Network>::value, "no virtuals");
  static_assert(sizeof(Network) == 12 * sizeof(double), "twelve doubles and nothing else");
  // The size alone would not notice two swapped fields; the offsets do. offsetof is dependable
  // here because the type was just asserted to be standard layout.
  const std::size_t offsets[12] = {offsetof(Network, in), offsetof(Network, out), offsetof(Network, x1),
                                   offsetof(Network, x2), offsetof(Network, y1),  offsetof(Network, y2),
                                   offsetof(Network, a0), offsetof(Network, a1),  offsetof(Network, a2),
                                   offsetof(Network, b0), offsetof(Network, b1),  offsetof(Network, b2)};
  for (std::size_t i = 0; i < 12; ++i)
    EXPECT_EQ(offsets[i], i * sizeof(double)) << "field " << i;
  const double zeros[12] = {};
  ExpectFields(Network(), zeros);
}

TEST(Networks, NewNetworkHoldsTwelveZerosInOrder)
{
  ExpectStateLayout<PM100Hz>();
  ExpectStateLayout<PM10k>();
}

// Known coefficients and first outputs from zero histories. NaN marks a value not listed.
struct Listed
{
  double rate, boost, cut;
  double coef[6];     // a0 a1 a2 b0 b1 b2
  double outputs[2];  // Process(1), then Process(0)
};

template <class Network>
void CheckListed(const Listed& c)
{
  SCOPED_TRACE(testing::Message() << c.rate << " Hz, boost " << c.boost << ", cut " << c.cut);
  Network n;
  n.Calc(c.rate, c.boost, c.cut);
  const double got[6] = {n.a0, n.a1, n.a2, n.b0, n.b1, n.b2};
  for (int i = 0; i < 6; ++i)
  {
    if (!std::isnan(c.coef[i]))
    {
      EXPECT_TRUE(SameBits(got[i], c.coef[i])) << "coefficient " << i;
    }
  }
  // A 1 followed by a 0 gives the start of the impulse response. With empty histories the first
  // output is 10 * b0 / a0: for the first PM100Hz case, 10 * 0.00064460 / 0.00739624 = 0.87153.
  // The loop stops at the first NaN, so an unlisted first output skips the second as well.
  const double inputs[2] = {1.0, 0.0};
  for (int i = 0; i < 2 && !std::isnan(c.outputs[i]); ++i)
    EXPECT_TRUE(SameBits(n.Process(inputs[i]), c.outputs[i])) << "output " << i;
}

const double kNone = NAN;

TEST(PM100Hz, ListedCoefficientsAndOutputs)
{
  const Listed cases[] = {
    {48000.0, 0.3, 0.00001,
     {0.007396239021469742, 0.0001793957169018455, -0.00717214959201397, 0.0006446016713312593,
      5.495074007813788E-05, -0.0005858758967085968},
     {0.8715262844536458, 0.053156653948277705}},
    {44100.0, 0.00001, 0.3,
     {0.00362029704919981, kNone, kNone, 0.00029013744790350854, kNone, kNone},
     {0.8014189000530696, kNone}},
  };
  for (const Listed& c : cases)
    CheckListed<PM100Hz>(c);
}

TEST(PM10k, ListedCoefficientsAndOutputs)
{
  const Listed cases[] = {
    {48000.0, 0.15, 0.0,
     {0.21433355195309578, -0.18777991675069594, 0.017568196746112576, 0.05482673223877475,
      -0.05649507672948337, 0.005395075394353717},
     {2.558009781444433, -0.3947487582636974}},
    {44100.0, 1.0, 0.85,
     {0.4299785812052935, kNone, kNone, 0.011953511814289965, kNone, kNone},
     {0.27800249446803854, kNone}},
    {48000.0, 1.0, 0.0, {kNone, kNone, kNone, kNone, kNone, kNone}, {0.8446455505278975, 1.0206640510611372E-14}},
    {44100.0, 0.0, 0.0, {kNone, kNone, kNone, kNone, kNone, kNone}, {4.27619114333738, kNone}},
  };
  for (const Listed& c : cases)
    CheckListed<PM10k>(c);
}

// A row of a response table: gains in dB at the table's frequencies, as printed (2 decimals).
struct ResponseRow
{
  double boost, cut;
  std::vector<double> db;
};

// One table serves both rates. 0.005 is half of the last printed decimal, and tol44k adds room for
// the small shift of the curve at 44.1 kHz, so PM10k may differ by 0.055 dB there.
template <class Network>
void CheckResponse(const std::vector<double>& freqs, const std::vector<ResponseRow>& rows, double tol44k)
{
  for (const ResponseRow& row : rows)
    for (std::size_t i = 0; i < freqs.size(); ++i)
    {
      SCOPED_TRACE(testing::Message() << "boost " << row.boost << ", cut " << row.cut << ", " << freqs[i] << " Hz");
      Network n48, n44;
      n48.Calc(48000.0, row.boost, row.cut);
      n44.Calc(44100.0, row.boost, row.cut);
      EXPECT_NEAR(GainDb(n48, 48000.0, freqs[i]), row.db[i], 0.005);
      EXPECT_NEAR(GainDb(n44, 44100.0, freqs[i]), row.db[i], tol44k + 0.005);
    }
}

TEST(PM100Hz, ResponseTable)
{
  // Gains include the flat -1.47 dB: boost 0.3 reads 8.96 at 20 Hz, a lift of 10.43 dB. Equal
  // boost and cut do not cancel, as the last row shows with 7.36 at 20 Hz but -4.35 at 1 kHz.
  CheckResponse<PM100Hz>({20.0, 100.0, 1000.0, 10000.0},
                         {{0.00001, 0.00001, {-1.47, -1.47, -1.47, -1.47}},
                          {0.15, 0.00001, {5.79, 5.56, 0.41, -1.45}},
                          {0.3, 0.00001, {8.96, 8.21, 0.09, -1.45}},
                          {0.00001, 0.15, {-8.19, -8.12, -4.75, -1.52}},
                          {0.00001, 0.3, {-11.92, -11.59, -4.49, -1.50}},
                          {0.3, 0.3, {7.36, 6.47, -4.35, -1.51}}},
                         0.01);
}

TEST(PM10k, ResponseTable)
{
  // Boost runs backwards in this network: 1.0 is neutral and smaller values lift more, up to 14.03
  // dB at 20 kHz for 0.0. Cut runs forwards from a neutral 0.0.
  CheckResponse<PM10k>({20.0, 100.0, 1000.0, 3000.0, 10000.0, 20000.0},
                       {{1.0, 0.0, {-1.47, -1.47, -1.47, -1.47, -1.47, -1.47}},
                        {0.6, 0.0, {-1.47, -1.45, -0.41, 1.03, 1.50, 1.54}},
                        {0.15, 0.0, {-1.46, -1.36, 3.29, 7.50, 8.77, 8.88}},
                        {1.0, 0.4, {-1.47, -1.47, -1.79, -3.04, -4.27, -4.43}},
                        {1.0, 0.85, {-1.47, -1.49, -3.18, -7.94, -12.32, -13.00}},
                        {0.0, 0.0, {-1.46, -1.31, 4.81, 11.06, 13.76, 14.03}}},
                       0.05);
}

TEST(PM100Hz, NeutralIsFlatAndHighsKeepTheFlatGain)
{
  const double flatDb = Db(10.0 * PM100Hz::kN0 / PM100Hz::kD0);
  EXPECT_EQ(Printed(flatDb, 2), "-1.47");
  for (double rate : {44100.0, 48000.0})
  {
    SCOPED_TRACE(rate);
    PM100Hz n;
    n.Calc(rate, 0.00001, 0.00001);
    for (double f = 10.0; f <= 20000.0; f *= 1.05)
      EXPECT_NEAR(GainDb(n, rate, f), flatDb, 0.001) << f << " Hz";
  }
  // At half the sample rate every setting above 0 gives the flat gain.
  for (double rate : kRates)
    for (double boost : {1e-5, 0.15, 0.3})
      for (double cut : {1e-5, 0.15, 0.3})
      {
        PM100Hz n;
        n.Calc(rate, boost, cut);
        // At half the rate z is -1, so the b1 and a1 terms change sign and the gain is a plain
        // real number.
        const double nyquist = 10.0 * (n.b0 - n.b1 + n.b2) / (n.a0 - n.a1 + n.a2);
        EXPECT_NEAR(Db(nyquist), flatDb, 1e-6) << rate << " Hz, boost " << boost << ", cut " << cut;
      }
}

TEST(PM10k, NeutralOnlyScales)
{
  for (double rate : kRates)
  {
    PM10k n;
    n.Calc(rate, 1.0, 0.0);
    // The constant is the neutral first output from the listed 48 kHz case, rounded. The second
    // output there is about 1e-14, as expected of a network that only scales.
    for (double f = 10.0; f < rate / 2.0; f *= 1.1)
      EXPECT_NEAR(GainDb(n, rate, f), Db(0.844645550528), 1e-9) << rate << " Hz, at " << f << " Hz";
  }
}

TEST(PM100Hz, ZeroSettingsLeaveOnlyTheConstantTerms)
{
  for (double rate : kRates)
  {
    SCOPED_TRACE(rate);
    PM100Hz n;
    // With both settings at zero nothing that depends on the rate is left, so the same constants
    // must come out at each rate.
    n.Calc(rate, 0.0, 0.0);
    const double want[12] = {0, 0, 0, 0, 0, 0, PM100Hz::kD0, PM100Hz::kE0, PM100Hz::kD0,
                             PM100Hz::kN0, PM100Hz::kM0, PM100Hz::kN0};
    ExpectFields(n, want);
  }
}

TEST(Networks, StableOverTheSettingsAtEveryRate)
{
  // Zero is absent from lows but present in highs. PM100Hz at 0, 0 has a2 equal to a0, which makes
  // the product of its poles 1, so the radius cannot be below 1.
  const double lows[] = {1e-16, 1e-12, 1.4e-8, 1e-5, 0.001, 0.05, 0.15, 0.3};
  const double highs[] = {0.0, 1e-16, 1e-5, 0.0014, 0.15, 0.4, 0.6, 0.85, 1.0};
  for (double rate : kRates)
  {
    SCOPED_TRACE(rate);
    for (double b : lows)
      for (double c : lows)
      {
        PM100Hz n;
        n.Calc(rate, b, c);
        EXPECT_LT(PoleRadius(n), 1.0) << "boost " << b << ", cut " << c;
      }
    for (double b : highs)
      for (double c : highs)
      {
        PM10k n;
        n.Calc(rate, b, c);
        EXPECT_LT(PoleRadius(n), 1.0) << "boost " << b << ", cut " << c;
      }
  }
}

TEST(PM10k, LargestPoleRadius)
{
  struct Case { double rate; const char* largest; const char* settled; };
  const Case cases[] = {{44100.0, "0.851", "0.823"}, {48000.0, "0.862", nullptr},
                        {96000.0, "0.929", nullptr}, {192000.0, "0.964", "0.956"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.rate);
    double largest = 0.0;
    // Steps of 1/500 cover boost 0 to 1 and cut 0 to 0.85, which is 501 * 426 = 213426 settings
    // per rate. The settled figure is for the far corner, boost 1.0 and cut 0.85.
    for (int i = 0; i <= 500; ++i)
      for (int j = 0; j <= 425; ++j)
      {
        PM10k n;
        n.Calc(c.rate, i / 500.0, j / 500.0);
        largest = std::max(largest, PoleRadius(n));
      }
    EXPECT_EQ(Printed(largest, 3), c.largest);
    if (c.settled)
    {
      PM10k n;
      n.Calc(c.rate, 1.0, 0.85);
      EXPECT_EQ(Printed(PoleRadius(n), 3), c.settled);
    }
  }
}

template <class Network>
double Settle(double rate, double boost, double cut)
{
  Network n;
  n.Calc(rate, boost, cut);
  double y = 0.0;
  // A constant input leaves the gain at 0 Hz once the transient has died away; 40000 samples are
  // about 0.2 s at 192 kHz.
  for (int i = 0; i < 40000; ++i)
    y = n.Process(1.0);
  return y;
}

TEST(Networks, ConstantInputSettlesAtTheLowFrequencyGain)
{
  EXPECT_EQ(Printed(Settle<PM100Hz>(44100.0, 0.00001, 0.00001), 5), "0.84466");
  EXPECT_EQ(Printed(Settle<PM100Hz>(48000.0, 0.00001, 0.00001), 5), "0.84466");
  for (double rate : {44100.0, 48000.0, 192000.0})
    for (double boost : {0.0, 0.15, 0.6, 1.0})
      for (double cut : {0.0, 0.4, 0.85})
        EXPECT_EQ(Printed(Settle<PM10k>(rate, boost, cut), 5), "0.84465")
            << rate << " Hz, boost " << boost << ", cut " << cut;
}

template <class Network>
void CheckTwins()
{
  Network a, b;
  unsigned seed = 12345;
  for (int i = 0; i < 5000; ++i)
  {
    seed = seed * 1664525u + 1013904223u;
    // The shift keeps the top 24 bits of the 32-bit seed, so x lies in [-1, 1): 8388608 gives 0.
    // The setting sweeps 0.1 to 0.9, changing the coefficients on each sample while the histories
    // carry on.
    const double x = (seed >> 8) / 8388608.0 - 1.0;
    const double setting = 0.5 + 0.4 * std::sin(i * 0.01);
    a.Calc(48000.0, setting, 0.3 * setting);
    b.Calc(48000.0, setting, 0.3 * setting);
    ASSERT_TRUE(SameBits(a.Process(x), b.Process(x))) << "sample " << i;
  }
  const double want[12] = {a.in, a.out, a.x1, a.x2, a.y1, a.y2, a.a0, a.a1, a.a2, a.b0, a.b1, a.b2};
  ExpectFields(b, want);
  // After Process the newest input and output are already the first history entries.
  EXPECT_TRUE(SameBits(a.in, a.x1));
  EXPECT_TRUE(SameBits(a.out, a.y1));
}

TEST(Networks, TwinsFedTheSameSamplesAgree)
{
  CheckTwins<PM100Hz>();
  CheckTwins<PM10k>();
}

TEST(Networks, NotANumberStaysInTheHistories)
{
  PM100Hz n;
  n.Calc(48000.0, 0.3, 0.00001);
  n.Process(NAN);
  // By the third zero the NaN has left the two input histories, so the later results show that it
  // feeds back through y1 and y2.
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(std::isnan(n.Process(0.0)));
}

}  // namespace
