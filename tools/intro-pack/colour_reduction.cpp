#include "colour_reduction.hpp"

#include <algorithm>
#include <array>
#include <numeric>

namespace intropack {
namespace {

using Lab = std::array<double, 3>;

// The root r of r^n = t for t in [0, 1] and a little above, from above by Newton's method,
// which falls monotonically there: stopping where it no longer falls ends it exactly.
double root(double t, int n) {
  if (t <= 0) return 0;
  double r = t > 1 ? t : 1;
  for (int i = 0; i < 200; ++i) {
    double p = 1;
    for (int k = 0; k < n - 1; ++k) p *= r;
    const double next = ((n - 1) * r + t / p) / n;
    if (!(next < r)) break;
    r = next;
  }
  return r;
}

// The sRGB curve: a 6-bit level as linear light.
double linearLevel(int level) {
  const double v = level / 63.0;
  if (v <= 0.04045) return v / 12.92;
  const double y = (v + 0.055) / 1.055;
  return y * y * root(y * y, 5);  // y^2.4
}

const std::array<double, 64>& linearLevels() {
  static const std::array<double, 64> levels = [] {
    std::array<double, 64> l{};
    for (int i = 0; i < 64; ++i) l[static_cast<std::size_t>(i)] = linearLevel(i);
    return l;
  }();
  return levels;
}

Lab oklabOfLinear(double r, double g, double b) {
  const double l = root(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b, 3);
  const double m = root(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b, 3);
  const double s = root(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b, 3);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Lab oklab(Rgb6 c) {
  const auto& lin = linearLevels();
  return oklabOfLinear(lin[c.r], lin[c.g], lin[c.b]);
}

double distance(const Lab& a, const Lab& b) {
  const double dl = a[0] - b[0];
  const double da = a[1] - b[1];
  const double db = a[2] - b[2];
  return dl * dl + da * da + db * db;
}

unsigned key(Rgb6 c) {
  return static_cast<unsigned>(c.r) << 12 | c.g << 6 | c.b;
}

// The 6-bit level whose light is nearest to `linear`.
int nearestLevel(double linear) {
  const auto& lin = linearLevels();
  const auto above = std::lower_bound(lin.begin(), lin.end(), linear);
  if (above == lin.begin()) return 0;
  if (above == lin.end()) return 63;
  const auto below = above - 1;
  return static_cast<int>((linear - *below <= *above - linear ? below : above) - lin.begin());
}

// The 6-bit colour that looks nearest to a point of Oklab: the levels of its linear light, then
// the best of their neighbours.
Rgb6 nearestColour(const Lab& p) {
  const double l = p[0] + 0.3963377774 * p[1] + 0.2158037573 * p[2];
  const double m = p[0] - 0.1055613458 * p[1] - 0.0638541728 * p[2];
  const double s = p[0] - 0.0894841775 * p[1] - 1.2914855480 * p[2];
  const double l3 = l * l * l, m3 = m * m * m, s3 = s * s * s;
  const std::array<int, 3> start = {
      nearestLevel(4.0767416621 * l3 - 3.3077115913 * m3 + 0.2309699292 * s3),
      nearestLevel(-1.2684380046 * l3 + 2.6097574011 * m3 - 0.3413193965 * s3),
      nearestLevel(-0.0041960863 * l3 - 0.7034186147 * m3 + 1.7076147010 * s3)};
  Rgb6 best{};
  double bestDistance = -1;
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dg = -1; dg <= 1; ++dg) {
      for (int db = -1; db <= 1; ++db) {
        const int r = start[0] + dr, g = start[1] + dg, b = start[2] + db;
        if (r < 0 || r > 63 || g < 0 || g > 63 || b < 0 || b > 63) continue;
        const Rgb6 c{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                     static_cast<std::uint8_t>(b)};
        const double d = distance(oklab(c), p);
        if (bestDistance < 0 || d < bestDistance) {
          bestDistance = d;
          best = c;
        }
      }
    }
  }
  return best;
}

struct Box {
  std::size_t begin, end;  // into the order of colours
  double error;            // weighted squared distance from its mean
};

class Reducer {
 public:
  Reducer(std::span<const Rgb6> colours, std::span<const std::size_t> weights)
      : colours_(colours), points_(colours.size()), weights_(colours.size()) {
    for (std::size_t i = 0; i < colours.size(); ++i) {
      points_[i] = oklab(colours[i]);
      weights_[i] = static_cast<double>(weights[i]);
    }
  }

  // Median cut: the box with the largest error is split across the axis where it spreads most,
  // until there are `entries` boxes or none can be split.
  std::vector<Lab> medianCut(std::size_t entries) {
    std::vector<std::size_t> order(colours_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<Box> boxes = {measure(order, 0, order.size())};
    while (boxes.size() < entries) {
      std::size_t worst = boxes.size();
      for (std::size_t b = 0; b < boxes.size(); ++b) {
        if (boxes[b].end - boxes[b].begin < 2 || boxes[b].error <= 0) continue;
        if (worst == boxes.size() || boxes[b].error > boxes[worst].error) worst = b;
      }
      if (worst == boxes.size()) break;
      const Box box = boxes[worst];
      const std::size_t axis = widestAxis(order, box);
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(box.begin),
                order.begin() + static_cast<std::ptrdiff_t>(box.end),
                [&](std::size_t a, std::size_t b) {
                  if (points_[a][axis] != points_[b][axis])
                    return points_[a][axis] < points_[b][axis];
                  return key(colours_[a]) < key(colours_[b]);
                });
      // The cut that leaves the least error on its two sides, found with running sums; a lone
      // colour far from the rest is cut off where a cut at the median would split the many.
      const std::size_t n = box.end - box.begin;
      std::vector<double> weight(n + 1, 0), squares(n + 1, 0);
      std::vector<Lab> sums(n + 1, Lab{0, 0, 0});
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t c = order[box.begin + i];
        const double w = weights_[c];
        weight[i + 1] = weight[i] + w;
        squares[i + 1] = squares[i];
        for (std::size_t k = 0; k < 3; ++k) {
          sums[i + 1][k] = sums[i][k] + points_[c][k] * w;
          squares[i + 1] += points_[c][k] * points_[c][k] * w;
        }
      }
      auto error = [&](std::size_t from, std::size_t to) {
        const double w = weight[to] - weight[from];
        double e = squares[to] - squares[from];
        for (std::size_t k = 0; k < 3; ++k) {
          const double s = sums[to][k] - sums[from][k];
          e -= s * s / w;
        }
        return e;
      };
      std::size_t cut = box.begin + 1;
      double least = -1;
      for (std::size_t i = 1; i < n; ++i) {
        const double e = error(0, i) + error(i, n);
        if (least < 0 || e < least) {
          least = e;
          cut = box.begin + i;
        }
      }
      boxes[worst] = measure(order, box.begin, cut);
      boxes.push_back(measure(order, cut, box.end));
    }
    std::vector<Lab> centres;
    for (const Box& box : boxes) centres.push_back(mean(order, box.begin, box.end));
    return centres;
  }

  // Lloyd's k-means from those centres, until no colour changes its cluster.
  std::vector<std::size_t> refine(std::vector<Lab>& centres) const {
    std::vector<std::size_t> cluster(colours_.size(), centres.size());
    for (int round = 0; round < 32; ++round) {
      bool changed = false;
      for (std::size_t i = 0; i < colours_.size(); ++i) {
        const std::size_t nearest = nearestCentre(centres, points_[i]);
        changed = changed || nearest != cluster[i];
        cluster[i] = nearest;
      }
      if (!changed) break;
      std::vector<Lab> sums(centres.size(), Lab{0, 0, 0});
      std::vector<double> totals(centres.size(), 0);
      for (std::size_t i = 0; i < colours_.size(); ++i) {
        for (std::size_t k = 0; k < 3; ++k) sums[cluster[i]][k] += points_[i][k] * weights_[i];
        totals[cluster[i]] += weights_[i];
      }
      for (std::size_t c = 0; c < centres.size(); ++c) {
        if (totals[c] <= 0) continue;  // an empty cluster keeps its centre
        for (std::size_t k = 0; k < 3; ++k) centres[c][k] = sums[c][k] / totals[c];
      }
    }
    return cluster;
  }

  const Lab& point(std::size_t i) const { return points_[i]; }

  static std::size_t nearestCentre(const std::vector<Lab>& centres, const Lab& p) {
    std::size_t best = 0;
    double bestDistance = distance(centres[0], p);
    for (std::size_t c = 1; c < centres.size(); ++c) {
      const double d = distance(centres[c], p);
      if (d < bestDistance) {
        bestDistance = d;
        best = c;
      }
    }
    return best;
  }

 private:
  Lab mean(const std::vector<std::size_t>& order, std::size_t begin, std::size_t end) const {
    Lab sum{0, 0, 0};
    double total = 0;
    for (std::size_t i = begin; i < end; ++i) {
      for (std::size_t k = 0; k < 3; ++k) sum[k] += points_[order[i]][k] * weights_[order[i]];
      total += weights_[order[i]];
    }
    for (double& v : sum) v /= total;
    return sum;
  }

  Box measure(const std::vector<std::size_t>& order, std::size_t begin, std::size_t end) const {
    const Lab centre = mean(order, begin, end);
    double error = 0;
    for (std::size_t i = begin; i < end; ++i) {
      error += distance(points_[order[i]], centre) * weights_[order[i]];
    }
    return {begin, end, error};
  }

  std::size_t widestAxis(const std::vector<std::size_t>& order, const Box& box) const {
    const Lab centre = mean(order, box.begin, box.end);
    std::array<double, 3> spread{};
    for (std::size_t i = box.begin; i < box.end; ++i) {
      for (std::size_t k = 0; k < 3; ++k) {
        const double d = points_[order[i]][k] - centre[k];
        spread[k] += d * d * weights_[order[i]];
      }
    }
    return static_cast<std::size_t>(std::max_element(spread.begin(), spread.end()) -
                                    spread.begin());
  }

  std::span<const Rgb6> colours_;
  std::vector<Lab> points_;
  std::vector<double> weights_;
};

}  // namespace

Reduction reduceColours(std::span<const Rgb6> colours, std::span<const std::size_t> weights,
                        std::size_t entries) {
  Reduction reduction;
  if (colours.empty() || entries == 0) return reduction;
  std::vector<Rgb6> chosen;
  if (colours.size() <= entries) {
    chosen.assign(colours.begin(), colours.end());
  } else {
    Reducer reducer(colours, weights);
    std::vector<Lab> centres = reducer.medianCut(entries);
    reducer.refine(centres);
    for (const Lab& centre : centres) {
      const Rgb6 c = nearestColour(centre);
      if (std::find(chosen.begin(), chosen.end(), c) == chosen.end()) chosen.push_back(c);
    }
  }
  // Lightest first, as the built-in ramp runs.
  std::vector<Lab> labs;
  for (const Rgb6& c : chosen) labs.push_back(oklab(c));
  std::vector<std::size_t> order(chosen.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (labs[a][0] != labs[b][0]) return labs[a][0] > labs[b][0];
    return key(chosen[a]) < key(chosen[b]);
  });
  std::vector<Lab> centres;
  for (std::size_t i : order) {
    reduction.palette.push_back(chosen[i]);
    centres.push_back(labs[i]);
  }
  // Each colour to the palette colour that looks nearest; an entry none is nearest to goes.
  std::vector<std::size_t> nearest(colours.size());
  std::vector<bool> used(centres.size(), false);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    nearest[i] = Reducer::nearestCentre(centres, oklab(colours[i]));
    used[nearest[i]] = true;
  }
  std::vector<std::size_t> renumber(centres.size());
  std::vector<Rgb6> kept;
  for (std::size_t c = 0; c < centres.size(); ++c) {
    renumber[c] = kept.size();
    if (used[c]) kept.push_back(reduction.palette[c]);
  }
  reduction.palette = kept;
  reduction.mapping.resize(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) reduction.mapping[i] = renumber[nearest[i]];
  return reduction;
}

}  // namespace intropack
