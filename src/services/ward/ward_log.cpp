/*
 * Defines the logging category that the ward link's messages go to.
 */
#include "services/ward/ward_log.h"

Q_LOGGING_CATEGORY(lcWard, "varnelo.ward")
