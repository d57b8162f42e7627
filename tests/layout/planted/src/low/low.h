// A unit of the lower folder that reaches up: the include the check refuses.
#pragma once

#include "high/high.h"
