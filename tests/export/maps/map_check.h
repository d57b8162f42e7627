// Test support: the checks every factor map must pass, on any Results. The
// map is read back from its SVG text alone: the scale of each axis from its
// drawn ticks, each point's place from its mark, each label's extent from
// its text by the width estimate the maps are laid out with.
#pragma once

#include <cstddef>
#include <string>

#include "export/maps/map_selection.h"
#include "export/results/results.h"

namespace quelmaro::testing {

// Adds a gtest failure for everything wrong with `svg` as the map of
// factors h (across) and v (up) of `results`: a missing, doubled or
// misplaced point or label; unequal scales; axes not through the origin;
// ticks that are not round; a wrong axis title; a supplementary point that
// is not hollow; a free label over another free label or a mark, or out of
// the frame; a label marked unplaced that is not listed in the <desc>, or
// the other way round; an external reference.
// `kind` says where the points must stand: both kinds at their principal
// coordinates, or one kind at its standard coordinates (the principal ones
// over the square root of the factor's eigenvalue), times the square root
// of its mass for a contribution biplot (points without a mass left out).
void checkMap(const companion::Results& results, int h, int v, const std::string& svg,
              companion::MapKind kind = companion::MapKind::symmetric);

// The note a page's table of points opens with, for `active` active points
// of the kind: "Contributions above the average of 4.17 % (100 % over 24)".
std::string averageNote(std::size_t active);

// Adds a gtest failure unless `xmllint --noout` accepts `document`; returns
// false when xmllint cannot be run at all.
bool xmllintAccepts(const std::string& document);

}  // namespace quelmaro::testing
