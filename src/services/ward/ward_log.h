#pragma once

#include <QLoggingCategory>

// The ward link: connections, faults and what was dropped. Never a secret nor patient data.
Q_DECLARE_LOGGING_CATEGORY(lcWard)
