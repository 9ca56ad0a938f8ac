// A 4096 x 4096 unsigned 16-bit star field (BZERO 32768), the kind of image
// the bench table measures: sky around 1000 with noise and a few thousand
// stars. The same image on every run.
#pragma once
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fits_builder.h"

namespace benchimage {

constexpr int kStarFieldSide = 4096;

inline std::string StarField() {
  constexpr int kSide = kStarFieldSide;
  std::mt19937 random(4096);
  std::normal_distribution<float> noise(1000, 20);
  std::vector<float> sky(size_t(kSide) * kSide);
  for (float& value : sky) value = noise(random);
  std::uniform_int_distribution<int> position(4, kSide - 5);
  std::exponential_distribution<float> brightness(1.0f / 2000);
  for (int star = 0; star < kSide * kSide / 4000; ++star) {
    int x = position(random), y = position(random);
    float peak = brightness(random);
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) sky[size_t(y + dy) * kSide + x + dx] += peak / (1 + dx * dx + dy * dy);
  }
  std::string data;
  data.reserve(sky.size() * 2);
  for (float value : sky) {
    int stored = static_cast<int>(std::min(value, 65535.0f)) - 32768;
    fitstest::PutBigEndian(data, static_cast<uint16_t>(stored), 2);
  }
  std::vector<std::string> cards = fitstest::ImageCards(16, kSide, kSide);
  cards.push_back(fitstest::Card("BZERO", "32768"));
  cards.push_back(fitstest::Card("OBJECT", "'Star field'"));
  cards.push_back(fitstest::Card("DATE-OBS", "'2026-12-11T21:00:00'"));
  cards.push_back(fitstest::Card("EXPTIME", "300.0"));
  return fitstest::File(cards, data);
}

}  // namespace benchimage
