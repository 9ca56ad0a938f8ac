// Star sizes against profiles of known parameters drawn without noise:
// Moffat stars of several betas and Gaussians, centred anywhere on a pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "image_band.h"
#include "star_shape.h"
#include "synthetic_stars.h"

namespace {

constexpr double kSky = 200;

struct Star {
  const char* name;
  double fwhm, beta;  // beta 0: Gaussian
};

const Star kStars[] = {{"Moffat beta 2.5", 4, 2.5}, {"Moffat beta 3", 3, 3},     {"Moffat beta 4.5", 5, 4.5},
                       {"Moffat beta 3, FWHM 2", 2, 3}, {"Gaussian", 4, 0}, {"Gaussian FWHM 2.5", 2.5, 0}};
const double kCentres[][2] = {{40, 40}, {40.25, 39.5}, {39.5, 40.5}, {40.37, 40.81}};

// A pixel's value is the profile's mean over it, which widens a star by
// about the pixel's own width in quadrature, as a Gaussian's sigma^2 grows by
// the box's variance 1/12.
double PixelWidened(double fwhm) { return std::sqrt(fwhm * fwhm + 8 * std::log(2.0) / 12); }

TEST(QualityStarShape, FwhmAndHalfFluxRadiusOfMoffatAndGaussianStars) {
  for (const Star& star : kStars) {
    for (const auto& centre : kCentres) {
      SCOPED_TRACE(testing::Message() << star.name << " at " << centre[0] << ", " << centre[1]);
      quality::Frame frame(80, 80, kSky, 0, 1);
      frame.AddStar(centre[0], centre[1], 10000, star.fwhm, star.beta);
      const ImageBand band{frame.values.data(), frame.width, frame.height};
      double fwhm = 0;
      ASSERT_TRUE(FitFwhm(band, centre[0], centre[1], kSky, 1, 10000, 12, &fwhm));
      EXPECT_NEAR(fwhm, PixelWidened(star.fwhm), 0.04 * star.fwhm);

      const double radius = 3 * star.fwhm;
      // Gaussian: half the light within sigma sqrt(2 ln 2), which 3 FWHM holds all of.
      const double expected = star.beta > 0 ? quality::MoffatHalfLightRadius(star.fwhm, star.beta, radius)
                                            : star.fwhm / 2;
      double hfr = 0;
      ASSERT_TRUE(HalfFluxRadius(band, centre[0], centre[1], kSky, radius, star.fwhm + 1, &hfr));
      // Widened by the pixels as the FWHM is; where the centre falls on its
      // pixel moves a small star's HFR by up to a twentieth of a pixel more
      // (each pixel's light is spread evenly over it).
      EXPECT_NEAR(hfr, expected * PixelWidened(star.fwhm) / star.fwhm, 0.03 * expected + 0.05);
    }
  }
}

TEST(QualityStarShape, ElongatedStarsFitBetweenTheirAxes) {
  quality::Frame frame(100, 100, kSky, 0, 1);
  frame.AddStar(50.3, 49.6, 10000, 3, 3.5, 0.5, 0.5);
  const ImageBand band{frame.values.data(), frame.width, frame.height};
  double fwhm = 0;
  ASSERT_TRUE(FitFwhm(band, 50.3, 49.6, kSky, 1, 10000, 20, &fwhm));
  EXPECT_GT(fwhm, 3.0);
  EXPECT_LT(fwhm, 6.0);
}

TEST(QualityStarShape, NothingToMeasure) {
  quality::Frame frame(40, 40, kSky, 0, 1);
  frame.AddStar(20, 20, 1000, 3, 3);
  const ImageBand band{frame.values.data(), frame.width, frame.height};
  double size = -1;
  struct Row {
    const char* name;
    bool fitted, halfFlux;
  } rows[] = {
      {"box past the left edge", FitFwhm(band, 3, 20, kSky, 1, 1000, 4, &size),
       HalfFluxRadius(band, 3, 20, kSky, 4, 4, &size)},
      {"box past the bottom", FitFwhm(band, 20, 37.5, kSky, 1, 1000, 3, &size),
       HalfFluxRadius(band, 20, 37.5, kSky, 3, 4, &size)},
      {"no light above the sky", FitFwhm(band, 20, 20, kSky + 2000, 1, 1000, 8, &size),
       HalfFluxRadius(band, 20, 20, kSky + 2000, 8, 4, &size)},
      {"too few pixels above 3 sigma", FitFwhm(band, 20, 20, kSky, 400, 1000, 8, &size), false},
      {"zero radius", false, HalfFluxRadius(band, 20, 20, kSky, 0, 4, &size)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(row.fitted);
    EXPECT_FALSE(row.halfFlux);
  }
  EXPECT_EQ(size, -1);
}

}  // namespace
