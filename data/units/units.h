// The one unit catalogue: every conversion between quantities or areas goes through it, so values
// of different kinds (weight, volume, count, area) are never added or compared.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace units {

enum class Family { kMass, kVolume, kCount, kArea };

struct Unit {
  std::string_view name;
  Family family;
  // Size in the family's base unit (kg, liters, pieces, sq_m). 0 marks a container of unknown
  // content (crates, bags …): it converts only to itself.
  double factor;
};

// The catalogue entry for a stored unit name (case and surrounding spaces ignored); nullopt when
// the name is not a known unit.
std::optional<Unit> find(std::string_view name);

// "weight", "volume", "count", "area": how messages name a family.
std::string_view family_word(Family family);

// How many `to` make one `from`; 1 for equal names; nullopt when the two cannot be converted.
std::optional<double> factor(std::string_view from, std::string_view to);

// Why `from` cannot be read as `to`: "Cannot compare crates with tons: <action> a unit of weight".
std::string refusal(std::string_view from, std::string_view to, std::string_view action = "use");

// `value` in `from` expressed in `to`, settled. Throws std::invalid_argument with the refusal
// when they cannot be converted.
double convert(double value, std::string_view from, std::string_view to,
               std::string_view action = "use");

// Whole `size`s in `quantity`, floored, with a relative tolerance so that decimal inputs such as
// 1.9 / 0.1 count 19 and not 18.
long long whole_count(double quantity, double size);

// A stored quantity without binary residue: rounded to 9 decimals (0.1 + 0.2 - 0.3 gives 0).
double settle(double value);

}  // namespace units
