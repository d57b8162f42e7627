// A planted fault: a public header that includes a folder of src/ and
// Eigen.
#pragma once
#include "low/low.h"
#include <Eigen/Core>
