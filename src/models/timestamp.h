#pragma once
// Forwarding header: the old path keeps compiling for outside callers; new code includes the new one.
#include "core/timestamp.h"
