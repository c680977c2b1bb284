// The wild animals a level designer can place, by the exact name of the
// animal's object. A variant name ("Zebra1", "Deer1") is the same species on
// another flee point; "Hyna" and "Dear" are the names the levels use.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace prowl {

// The fourteen kill counters, in the order the counter labels are declared.
enum class Kill {
  None,
  Deer,
  Stag,
  Zebra,
  Cow,
  Fox,
  Rabbit,
  Hyena,
  Giraffe,
  Pig,
  Sheep,
  Goat,
  Rhino,
  Elephant,
  Buffalo
};
inline constexpr std::size_t kKillKinds = 15;  // None included, so a Kill indexes an array directly

// What a species does the moment it is alerted (land animals) or on its
// first frame (crocodiles).
enum class AtAlert {
  Nothing,    // runs by the speed rules, without a destination of its own
  FleePoint,  // heads once for runPoints[entry]
  LandRoute,  // raises land route flag p<entry + 1> and lets the route step steer
  WaterRoute  // raises water route flag wp<entry + 1> on the first frame
};

struct Species {
  std::string_view name;
  std::string_view tag;
  AtAlert atAlert;
  int entry;
  Kill counter;
};

inline constexpr std::string_view kLandTag = "Animal";
inline constexpr std::string_view kWaterTag = "waterAnimal";

// clang-format off
inline constexpr std::array kSpecies = {
  //      name             tag        at the alert        entry counter
  Species{"Stag",          kLandTag,  AtAlert::LandRoute,  1, Kill::Stag},
  Species{"Zebra",         kLandTag,  AtAlert::FleePoint,  0, Kill::Zebra},
  Species{"Zebra1",        kLandTag,  AtAlert::FleePoint,  1, Kill::Zebra},
  Species{"Cow",           kLandTag,  AtAlert::FleePoint,  2, Kill::Cow},
  Species{"Boar",          kLandTag,  AtAlert::FleePoint,  2, Kill::None},
  Species{"Hyna",          kLandTag,  AtAlert::FleePoint,  1, Kill::Hyena},
  Species{"Giraffe",       kLandTag,  AtAlert::FleePoint,  1, Kill::Giraffe},
  Species{"Gazelle",       kLandTag,  AtAlert::FleePoint,  2, Kill::None},
  Species{"Pig",           kLandTag,  AtAlert::FleePoint,  2, Kill::Pig},
  Species{"Rabbit",        kLandTag,  AtAlert::FleePoint,  2, Kill::Rabbit},
  Species{"Rabbit1",       kLandTag,  AtAlert::FleePoint,  2, Kill::Rabbit},
  Species{"Deer",          kLandTag,  AtAlert::FleePoint,  2, Kill::Deer},
  Species{"Deer1",         kLandTag,  AtAlert::FleePoint,  0, Kill::Deer},
  Species{"Dear",          kLandTag,  AtAlert::Nothing,   -1, Kill::Deer},
  Species{"Fox",           kLandTag,  AtAlert::FleePoint,  2, Kill::Fox},
  Species{"Fox1",          kLandTag,  AtAlert::FleePoint,  1, Kill::Fox},
  Species{"Sheep",         kLandTag,  AtAlert::FleePoint,  1, Kill::Sheep},
  Species{"Sheep1",        kLandTag,  AtAlert::FleePoint,  0, Kill::Sheep},
  Species{"Goat",          kLandTag,  AtAlert::FleePoint,  0, Kill::Goat},
  Species{"Goat1",         kLandTag,  AtAlert::FleePoint,  1, Kill::Goat},
  Species{"Rhino",         kLandTag,  AtAlert::FleePoint,  0, Kill::Rhino},
  Species{"Rhino1",        kLandTag,  AtAlert::FleePoint,  1, Kill::Rhino},
  Species{"Elephant",      kLandTag,  AtAlert::FleePoint,  0, Kill::Elephant},
  Species{"ElephantChild", kLandTag,  AtAlert::FleePoint,  0, Kill::Elephant},
  Species{"Buffalo",       kLandTag,  AtAlert::FleePoint,  0, Kill::Buffalo},
  Species{"Crocodile1",    kWaterTag, AtAlert::WaterRoute, 3, Kill::None},
  Species{"Crocodile2",    kWaterTag, AtAlert::WaterRoute, 2, Kill::None},
  Species{"Crocodile3",    kWaterTag, AtAlert::WaterRoute, 1, Kill::None},
  Species{"Crocodile4",    kWaterTag, AtAlert::WaterRoute, 0, Kill::None},
};
// clang-format on

// The row for an object name, or null for a name that is no species.
constexpr const Species* findSpecies(std::string_view objectName) {
  for (const Species& s : kSpecies)
    if (s.name == objectName) return &s;
  return nullptr;
}

}  // namespace prowl
