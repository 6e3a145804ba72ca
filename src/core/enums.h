#pragma once

#include <QString>
#include <chrono>

// The order of the members matters: presentations pick labels and colours by position and
// selectors list the members in this order.

enum class Esp32ConnectionStatus { connecting, connected, disconnected, error };

enum class RiskLevel { low, medium, high };

enum class PatientPostureMode { seated, supine };

enum class HistoryWindow { fiveMinutes, tenMinutes, fifteenMinutes };

enum class TemperatureTrendStatus {
    insufficientData,
    stable,
    elevated,
    low,
    rising,
    dropping,
    rapidRise,
    rapidDrop
};

enum class ApplyUrlResult { applied, reconnected, invalid };

// Length of a history window: 300, 600 or 900 seconds.
std::chrono::seconds duration(HistoryWindow window);

// Fixed label of a history window, the same in every language ("5 min", "10 min", "15 min").
QString label(HistoryWindow window);
