/*
 * Converts quantities between units through a fixed catalogue in which each unit has a family and
 * a size in that family's base unit. Names are normalized and looked up, factor() divides the two
 * sizes, and convert() multiplies by that ratio and settles the result, or throws the text built
 * by refusal(). No state is kept between calls.
 */
#include "data/units/units.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace units {
namespace {

using enum Family;

// Imperial figures are the international definitions (1 lb = 0.45359237 kg exactly).
constexpr std::array kCatalogue{
    // weight, base kg
    Unit{"kg", kMass, 1},
    Unit{"g", kMass, 0.001},
    Unit{"grams", kMass, 0.001},
    Unit{"tons", kMass, 1000},
    Unit{"ton", kMass, 1000},
    Unit{"tonnes", kMass, 1000},
    Unit{"lbs", kMass, 0.45359237},
    Unit{"lb", kMass, 0.45359237},
    Unit{"oz", kMass, 0.028349523125},
    // volume, base liters
    Unit{"liters", kVolume, 1},
    Unit{"litres", kVolume, 1},
    Unit{"l", kVolume, 1},
    Unit{"ml", kVolume, 0.001},
    Unit{"gallons", kVolume, 3.785411784},
    Unit{"fl oz", kVolume, 0.0295735295625},
    Unit{"bushels", kVolume, 35.23907016688},
    Unit{"cubic_m", kVolume, 1000},
    // count, base pieces
    Unit{"pieces", kCount, 1},
    Unit{"units", kCount, 1},
    Unit{"heads", kCount, 1},
    Unit{"dozen", kCount, 12},
    Unit{"packages", kCount, 0},
    Unit{"crates", kCount, 0},
    Unit{"bags", kCount, 0},
    Unit{"boxes", kCount, 0},
    Unit{"sacks", kCount, 0},
    Unit{"bunches", kCount, 0},
    Unit{"trays", kCount, 0},
    Unit{"bottles", kCount, 0},
    Unit{"containers", kCount, 0},
    // area, base sq_m
    Unit{"sq_m", kArea, 1},
    Unit{"sq_ft", kArea, 0.09290304},
    Unit{"hectares", kArea, 10000},
    Unit{"acres", kArea, 4046.8564224},
};

// Trims spaces and tabs at both ends and lowercases, so " Fl Oz " becomes "fl oz"; inner spaces
// stay. Blank text gives an empty string. The cast to unsigned char is needed because std::tolower
// is undefined for negative values.
std::string normalized(std::string_view name) {
  const auto first = name.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = name.find_last_not_of(" \t");
  std::string text(name.substr(first, last - first + 1));
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::optional<Unit> find(std::string_view name) {
  const std::string key = normalized(name);
  // Only the searched name is lowercased, so a catalogue name with a capital letter would never be
  // found.
  const auto* found = std::find_if(kCatalogue.begin(), kCatalogue.end(),
                                   [&key](const Unit& unit) { return unit.name == key; });
  if (found == kCatalogue.end()) return std::nullopt;
  return *found;
}

std::string_view family_word(Family family) {
  switch (family) {
    case kMass:
      return "weight";
    case kVolume:
      return "volume";
    case kCount:
      return "count";
    case kArea:
      return "area";
  }
  return "";
}

std::optional<double> factor(std::string_view from, std::string_view to) {
  // Comes before the lookup so that crates convert to crates, and a name missing from the
  // catalogue converts to itself.
  if (normalized(from) == normalized(to)) return 1.0;
  const auto source = find(from);
  const auto target = find(to);
  if (!source || !target || source->family != target->family) return std::nullopt;
  // A size of 0 would otherwise make crates worth 0 pieces, or divide by zero the other way round.
  if (source->factor == 0 || target->factor == 0) return std::nullopt;
  // From tons to kg this is 1000 / 1 = 1000; from pieces to dozen it is 1 / 12.
  return source->factor / target->factor;
}

std::string refusal(std::string_view from, std::string_view to, std::string_view action) {
  std::string text = "Cannot compare " + std::string(from) + " with " + std::string(to) + ": ";
  const auto target = find(to);
  const auto source = find(from);
  // The family is suggested only when it would help. Crates and pieces are both counts, so that
  // refusal names pieces itself; a target of unknown size is also named directly.
  if (target && target->factor != 0 && (!source || source->family != target->family)) {
    return text + std::string(action) + " a unit of " + std::string(family_word(target->family));
  }
  return text + std::string(action) + " " + std::string(to);
}

double convert(double value, std::string_view from, std::string_view to, std::string_view action) {
  const auto ratio = factor(from, to);
  if (!ratio) throw std::invalid_argument(refusal(from, to, action));
  // A ratio of 1 returns the value untouched, without the rounding of settle().
  return *ratio == 1.0 ? value : settle(value * *ratio);
}

long long whole_count(double quantity, double size) {
  // Written as a negated comparison so that a NaN size gives 0 too.
  if (!(size > 0) || !std::isfinite(quantity)) return 0;
  const double ratio = quantity / size;
  const double nearest = std::round(ratio);
  // The tolerance is 1e-9 of the ratio, and at least 1e-9. 0.3 / 0.1 comes out just under 3 and
  // counts 3, while 0.25 / 0.1 is 2.5 and falls through to the floor, 2.
  if (std::fabs(ratio - nearest) <= 1e-9 * std::max(1.0, std::fabs(ratio))) {
    return static_cast<long long>(nearest);
  }
  return static_cast<long long>(std::floor(ratio));
}

double settle(double value) {
  if (!std::isfinite(value)) return value;
  // Large enough for the widest double under %.9f: 309 digits before the point, nine after, the
  // sign, the point and the terminator.
  char text[512];
  std::snprintf(text, sizeof text, "%.9f", value);
  double rounded = std::strtod(text, nullptr);
  // Past 9 digits before the point the decimals say nothing; keep what a double holds.
  std::snprintf(text, sizeof text, "%.15g", rounded);
  rounded = std::strtod(text, nullptr);
  // Turns negative zero into plain zero: -1e-10 prints as -0.000000000 and reads back as -0.
  return rounded == 0 ? 0.0 : rounded;
}

}  // namespace units
