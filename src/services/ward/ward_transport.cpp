/*
 * Defines the transport's defaulted destructor out of line, in one translation unit.
 */
#include "services/ward/ward_transport.h"

WardTransport::~WardTransport() = default;
