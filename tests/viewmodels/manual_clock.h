#pragma once
// Forwarding header: the manual clock is shared by the tests of every floor.
#include "support/manual_clock.h"
