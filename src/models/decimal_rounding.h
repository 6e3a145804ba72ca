#pragma once

// `value` rounded to one decimal exactly as formatTemperature writes it (nearest one-decimal value,
// a half going away from zero) and read back as a real, so that a stored value and its display
// can never disagree. -0.04 gives -0.0; not-a-number and infinities come back unchanged.
double roundToOneDecimal(double value);
