#pragma once

#include "services/recording/recording_types.h"

#include <QPageSize>
#include <QString>

#include <optional>

class AppLocalizations;
class QLocale;
class RecordingReader;

// A4, or Letter where it is the usual paper (the US and the countries that follow it).
QPageSize::PageSizeId reportPageSize(const QLocale &locale);

// Writes the shift report of `session` (limited to from..to) as a PDF in the language of `l10n`:
// session and source, time range, data gaps, peak pressure and time above the high-pressure
// threshold, the highest temperature per sensor and the temperature alerts, the repositioning
// events recorded, the events and care log, and charts of peak pressure and temperatures over
// time. Needs a QGuiApplication (fonts). Returns an error text, empty on success.
QString writeShiftReport(RecordingReader &reader, const SessionInfo &session, const QString &pdfPath,
                         const AppLocalizations &l10n, std::optional<Timestamp> from = {},
                         std::optional<Timestamp> to = {});
