// The figures of a point that follow from its coordinates, its squared
// distance to the centroid and, for an active point, its mass: the one
// place where both engines' reports derive them, so that they agree in
// form and bounds.
//
// Pure arithmetic on a Point: needs nothing, throws nothing, and may be
// called from any thread on points of its own.
#pragma once

#include <vector>

#include "quelmaro/results.h"

namespace quelmaro::lib {

// A part of a whole in percent, held to [0, 100] where rounding would
// pass an end; 0 of a whole of 0.
double percentOf(double part, double whole);

// Each factor's cos2 (its squared coordinate over the squared distance) and
// their sum, the quality, from p.coordinates and p.distance2. Rounding may
// carry a ratio just past 1 (or a distance just past 0): both are held to
// [0, 1]. A point at the centroid (distance2 0) lies on no factor: its cos2
// and quality are 0.
void setCosines(Point& p);

// An active point's mass, inertia (mass times distance2), share of the
// total inertia in percent (percentOf), and contribution
// in percent to each of the first `factors` eigenvalues.
void setActiveFigures(Point& p, double mass, double totalInertia,
                      const std::vector<Eigenvalue>& eigenvalues, int factors);

}  // namespace quelmaro::lib
