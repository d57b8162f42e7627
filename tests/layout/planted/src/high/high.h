// A unit of the upper folder, which may include the lower one.
#pragma once

#include "low/low.h"
