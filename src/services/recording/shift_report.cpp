#include "services/recording/shift_report.h"

#include "core/localization/app_localizations.h"
#include "services/recording/care_adherence.h"
#include "services/recording/recording_reader.h"
#include "services/recording/shift_summary.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <cmath>

namespace {

using std::chrono::microseconds;

constexpr double margin = 48.0;
constexpr double footerHeight = 24.0;
const QColor ink(0x1f, 0x29, 0x37);
const QColor muted(0x5b, 0x67, 0x78);
const QColor rule(0xd5, 0xdb, 0xe3);
const QColor alertRed(0xc6, 0x28, 0x28);
const std::array<QColor, 6> sensorColours = {QColor(0xd3, 0x2f, 0x2f), QColor(0xf5, 0x7c, 0x00),
                                             QColor(0x38, 0x8e, 0x3c), QColor(0x19, 0x76, 0xd2),
                                             QColor(0x7b, 0x1f, 0xa2), QColor(0x61, 0x61, 0x61)};

QString localTime(Timestamp time)
{
    return QDateTime::fromMSecsSinceEpoch(toMicroseconds(time) / 1000, Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString clockTime(Timestamp time)
{
    return QDateTime::fromMSecsSinceEpoch(toMicroseconds(time) / 1000, Qt::LocalTime)
        .toString(QStringLiteral("HH:mm"));
}

// h:mm:ss, the same in every language.
QString duration(microseconds span)
{
    const qint64 seconds = std::chrono::round<std::chrono::seconds>(span).count();
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString celsius(const QLocale &locale, double value)
{
    return locale.toString(value, 'f', 1) + QStringLiteral(" °C");
}

bool isRepositioning(const RecordedEvent &event)
{
    return event.kind.startsWith(QLatin1String("reposition"))
           || event.kind.startsWith(QLatin1String("turn"));
}

// Lays text out top to bottom and starts a new page when the next block does not fit.
class PageFlow
{
public:
    PageFlow(QPdfWriter &writer, QPainter &painter, const AppLocalizations &l10n)
        : m_writer(writer)
        , m_painter(painter)
        , m_l10n(l10n)
        , m_width(writer.width())
        , m_height(writer.height())
    {
        m_y = margin;
    }

    double contentWidth() const { return m_width - 2 * margin; }
    double y() const { return m_y; }
    void advance(double height) { m_y += height; }

    void ensure(double height)
    {
        if (m_y + height <= m_height - margin - footerHeight)
            return;
        finishPage();
        m_writer.newPage();
        ++m_page;
        m_y = margin;
    }

    void finishPage()
    {
        m_painter.save();
        m_painter.setFont(font(8));
        m_painter.setPen(muted);
        const QRectF footer(margin, m_height - margin, contentWidth(), footerHeight);
        m_painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter,
                           m_l10n.text(QStringLiteral("report_decision_support")));
        m_painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                           m_l10n.text(QStringLiteral("report_page"),
                                       {{QStringLiteral("page"), m_page}}));
        m_painter.restore();
    }

    // DejaVu Sans rather than the screen's Inter: Qt's PDF writer embeds Inter's OpenType (CFF)
    // outlines without a usable text map for punctuation, so a search or a copy of the report
    // would lose every ":" and "-" of its times. A TrueType face keeps the text exact.
    static QFont font(double points, bool bold = false)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setStyleHint(QFont::SansSerif);
        font.setPointSizeF(points);
        font.setBold(bold);
        return font;
    }

    void heading(const QString &text, double points = 13)
    {
        ensure(points * 2.6);
        m_y += points * 0.6;
        paragraph(text, points, true, ink);
        m_painter.setPen(QPen(rule, 0.8));
        m_painter.drawLine(QPointF(margin, m_y), QPointF(margin + contentWidth(), m_y));
        m_y += 6;
    }

    void paragraph(const QString &text, double points = 10, bool bold = false,
                   const QColor &colour = ink)
    {
        m_painter.setFont(font(points, bold));
        const QRectF bounds = m_painter.boundingRect(QRectF(margin, 0, contentWidth(), 1e6),
                                                     Qt::TextWordWrap, text);
        ensure(bounds.height());
        m_painter.setPen(colour);
        m_painter.drawText(QRectF(margin, m_y, contentWidth(), bounds.height()),
                           Qt::TextWordWrap, text);
        m_y += bounds.height() + 2;
    }

    // A label on the left and its value on the right half.
    void row(const QString &label, const QString &value, const QColor &valueColour = ink)
    {
        m_painter.setFont(font(10));
        const double labelWidth = contentWidth() * 0.48;
        const QRectF labelBounds = m_painter.boundingRect(QRectF(0, 0, labelWidth, 1e6),
                                                          Qt::TextWordWrap, label);
        const QRectF valueBounds = m_painter.boundingRect(
            QRectF(0, 0, contentWidth() - labelWidth, 1e6), Qt::TextWordWrap, value);
        const double height = std::max(labelBounds.height(), valueBounds.height());
        ensure(height);
        m_painter.setPen(muted);
        m_painter.drawText(QRectF(margin, m_y, labelWidth, height), Qt::TextWordWrap, label);
        m_painter.setPen(valueColour);
        m_painter.drawText(QRectF(margin + labelWidth, m_y, contentWidth() - labelWidth, height),
                           Qt::TextWordWrap, value);
        m_y += height + 3;
    }

private:
    QPdfWriter &m_writer;
    QPainter &m_painter;
    const AppLocalizations &m_l10n;
    double m_width;
    double m_height;
    double m_y = 0;
    int m_page = 1;
};

struct Series
{
    QList<QPointF> points; // x: seconds from the start, y: value; NaN x breaks the line
    QColor colour;
    QString label;
};

// A tick step of 1, 2 or 5 times a power of ten giving about five intervals over `span`.
double niceStep(double span)
{
    const double raw = span / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= raw)
            return factor * power;
    }
    return 10.0 * power;
}

// Draws a line chart; the y range is widened to whole ticks with room above the top value, so
// that a line at the maximum never hides under the frame.
void drawChart(QPainter &painter, const QRectF &area, const QString &title, double xSpan,
               double yMin, double yMax, const QList<Series> &series,
               std::optional<double> thresholdLine, Timestamp start, const QString &noData)
{
    const double step = niceStep(std::max(yMax - yMin, 1e-9));
    yMin = std::floor(yMin / step) * step;
    yMax = (std::floor(yMax / step) + 1) * step;
    painter.save();
    painter.setFont(PageFlow::font(10, true));
    painter.setPen(ink);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), 16), Qt::AlignLeft, title);
    const QRectF plot(area.left() + 34, area.top() + 22, area.width() - 40, area.height() - 52);
    painter.setFont(PageFlow::font(7));
    for (double value = yMin; value <= yMax + step / 2; value += step) {
        const double y = plot.bottom() - (value - yMin) / (yMax - yMin) * plot.height();
        painter.setPen(QPen(rule, 0.5));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(muted);
        painter.drawText(QRectF(area.left(), y - 6, 30, 12), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(value, 'f', step < 1 ? 1 : 0));
    }
    for (int i = 0; i <= 4; ++i) {
        const double seconds = xSpan * i / 4.0;
        const double x = plot.left() + plot.width() * i / 4.0;
        const Timestamp at = start + microseconds(qint64(seconds * 1e6));
        painter.drawText(QRectF(x - 30, plot.bottom() + 3, 60, 12), Qt::AlignHCenter,
                         clockTime(at));
    }
    painter.setPen(QPen(ink, 0.8));
    painter.drawRect(plot);
    auto map = [&](const QPointF &p) {
        const double x = plot.left() + (xSpan > 0 ? p.x() / xSpan : 0.5) * plot.width();
        const double y = plot.bottom() - (p.y() - yMin) / (yMax - yMin) * plot.height();
        return QPointF(x, std::clamp(y, plot.top(), plot.bottom()));
    };
    if (thresholdLine) {
        QPen dashed(alertRed, 0.8, Qt::DashLine);
        painter.setPen(dashed);
        const double y = map(QPointF(0, *thresholdLine)).y();
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    bool any = false;
    painter.setClipRect(plot.adjusted(-1, -1, 1, 1));
    for (const Series &line : series) {
        QPainterPath path;
        bool pen = false;
        for (const QPointF &p : line.points) {
            if (std::isnan(p.x()) || std::isnan(p.y())) {
                pen = false;
                continue;
            }
            any = true;
            if (pen)
                path.lineTo(map(p));
            else
                path.moveTo(map(p));
            pen = true;
        }
        painter.setPen(QPen(line.colour, 0.9));
        painter.drawPath(path);
    }
    painter.setClipping(false);
    if (!any) {
        painter.setPen(muted);
        painter.drawText(plot, Qt::AlignCenter, noData);
    }
    double legendX = plot.left();
    painter.setFont(PageFlow::font(7));
    for (const Series &line : series) {
        if (line.label.isEmpty())
            continue;
        painter.setPen(QPen(line.colour, 2));
        const double y = area.bottom() - 8;
        painter.drawLine(QPointF(legendX, y), QPointF(legendX + 12, y));
        painter.setPen(ink);
        painter.drawText(QPointF(legendX + 15, y + 3), line.label);
        legendX += 20 + QFontMetricsF(painter.font()).horizontalAdvance(line.label) + 10;
    }
    painter.restore();
}

} // namespace

QPageSize::PageSizeId reportPageSize(const QLocale &locale)
{
    if (locale.measurementSystem() == QLocale::ImperialUSSystem)
        return QPageSize::Letter;
    switch (locale.territory()) {
    case QLocale::Canada:
    case QLocale::Mexico:
    case QLocale::Philippines:
    case QLocale::Chile:
    case QLocale::Colombia:
    case QLocale::Venezuela:
        return QPageSize::Letter;
    default:
        return QPageSize::A4;
    }
}

QString writeShiftReport(RecordingReader &reader, const SessionInfo &session, const QString &pdfPath,
                         const AppLocalizations &l10n, std::optional<Timestamp> from,
                         std::optional<Timestamp> to, const ShiftReportCare &care)
{
    const QList<RecordedEvent> events = reader.events(session, from, to);
    // The posture at the start of the range may have been set by a change before it.
    const PatientPostureMode startPosture = postureModeAt(
        from ? reader.events(session) : events, from.value_or(session.start), care.startPosture);
    ShiftSummary summary;
    CareAdherence adherence(care.settings, startPosture);
    qsizetype nextEvent = 0;
    if (!reader.forEachReading(session.id, from, to, [&](const MatReading &reading) {
            while (nextEvent < events.size() && events[nextEvent].time <= reading.timestamp())
                adherence.addEvent(events[nextEvent++]);
            adherence.addReading(reading);
            summary.add(reading);
            return true;
        })) {
        return reader.errorText().isEmpty() ? QStringLiteral("the recordings could not be read")
                                            : reader.errorText();
    }
    if (summary.last()) {
        for (; nextEvent < events.size() && events[nextEvent].time <= *summary.last(); ++nextEvent)
            adherence.addEvent(events[nextEvent]);
        adherence.finish(*summary.last());
    }
    const QLocale locale = l10n.locale();
    auto text = [&l10n](const char *key, const TextParams &params = {}) {
        return l10n.text(QString::fromLatin1(key), params);
    };

    QPdfWriter writer(pdfPath);
    writer.setResolution(72); // painter units are points
    writer.setPageSize(QPageSize(reportPageSize(locale)));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(text("report_title"));
    writer.setCreator(QStringLiteral("Varnelo"));
    QPainter painter;
    if (!painter.begin(&writer))
        return QStringLiteral("cannot write %1").arg(pdfPath);
    PageFlow flow(writer, painter, l10n);

    flow.paragraph(text("report_title"), 20, true);
    flow.paragraph(text("report_session", {{QStringLiteral("id"), session.id},
                                           {QStringLiteral("source"), session.source}}),
                   11);
    const Timestamp rangeStart = summary.first().value_or(from.value_or(session.start));
    const Timestamp rangeEnd = summary.last().value_or(to.value_or(session.end));
    flow.paragraph(QStringLiteral("%1 – %2 (%3)")
                       .arg(localTime(rangeStart), localTime(rangeEnd),
                            duration(rangeEnd - rangeStart)),
                   11);
    flow.paragraph(text("report_decision_support"), 9, false, muted);

    flow.heading(text("report_section_summary"));
    flow.row(text("report_readings"), locale.toString(summary.readingCount()));
    if (session.lossy) {
        flow.row(text("report_lossy"), locale.toString(session.droppedCount), alertRed);
    }
    flow.row(text("report_data_gaps", {{QStringLiteral("seconds"),
                                        qint64(ShiftSummary::gapThreshold.count())}}),
             summary.gaps().isEmpty()
                 ? text("report_none")
                 : text("report_gaps_value", {{QStringLiteral("count"), summary.gaps().size()},
                                              {QStringLiteral("duration"),
                                               duration(summary.gapTime())}}));
    if (summary.peakPressure()) {
        flow.row(text("report_peak_pressure"),
                 text("report_value_at", {{QStringLiteral("value"), summary.peakPressure()->value},
                                          {QStringLiteral("time"),
                                           localTime(summary.peakPressure()->time)}}),
                 summary.peakPressure()->value > MatReading::highPressureThreshold ? alertRed : ink);
    } else {
        flow.row(text("report_peak_pressure"), text("report_no_readings"));
    }
    flow.row(text("report_time_above", {{QStringLiteral("threshold"),
                                         MatReading::highPressureThreshold}}),
             duration(summary.timeAboveHighPressure()));
    flow.row(text("report_temperature_alert_time",
                  {{QStringLiteral("threshold"),
                    locale.toString(MatReading::temperatureAlertThreshold, 'f', 1)}}),
             text("report_episodes", {{QStringLiteral("duration"),
                                       duration(summary.temperatureAlertTime())},
                                      {QStringLiteral("count"),
                                       summary.temperatureAlertEpisodes()}}));

    flow.heading(text("report_section_temperatures"));
    for (int i = 0; i < MatReading::temperatureSensorCount; ++i) {
        const auto &maximum = summary.sensorMaxima()[std::size_t(i)];
        const QString label = QStringLiteral("NTC%1").arg(i + 1);
        if (!maximum.celsius) {
            flow.row(label, text("report_sensor_no_valid"), muted);
            continue;
        }
        const bool alert = i != MatReading::ambientNtcIndex
                           && *maximum.celsius >= MatReading::temperatureAlertThreshold;
        flow.row(label,
                 text("report_value_at", {{QStringLiteral("value"), celsius(locale, *maximum.celsius)},
                                          {QStringLiteral("time"), localTime(maximum.time)}}),
                 alert ? alertRed : ink);
    }

    // Charts: at most one point per half point of width.
    const QList<ShiftSummary::ChartPoint> points = summary.chartPoints(900);
    const double span = summary.first() && summary.last()
                            ? std::chrono::duration<double>(*summary.last() - *summary.first()).count()
                            : 0.0;
    const double breakAfter = std::max(
        double(ShiftSummary::gapThreshold.count()),
        points.size() > 1 ? 3.0 * span / double(points.size() - 1) : 0.0);
    Series pressure {{}, QColor(0x15, 0x65, 0xc0), {}};
    std::array<Series, 6> temperatures;
    double tMin = 1e9;
    double tMax = -1e9;
    for (int s = 0; s < 6; ++s)
        temperatures[std::size_t(s)] = Series {{}, sensorColours[std::size_t(s)],
                                               QStringLiteral("NTC%1").arg(s + 1)};
    double previous = -1e18;
    for (const ShiftSummary::ChartPoint &point : points) {
        const double x = std::chrono::duration<double>(point.time - rangeStart).count();
        const bool broken = x - previous > breakAfter;
        previous = x;
        if (broken)
            pressure.points.append(QPointF(qQNaN(), 0));
        pressure.points.append(QPointF(x, point.peakPressure));
        for (int s = 0; s < 6; ++s) {
            auto &line = temperatures[std::size_t(s)].points;
            const auto &value = point.temperatures[std::size_t(s)];
            if (broken || !value)
                line.append(QPointF(qQNaN(), 0));
            if (value) {
                line.append(QPointF(x, *value));
                tMin = std::min(tMin, *value);
                tMax = std::max(tMax, *value);
            }
        }
    }
    if (tMin > tMax) {
        tMin = 20;
        tMax = 40;
    }
    // The alert line is always in view.
    tMin = std::min(tMin, MatReading::temperatureAlertThreshold - 1.0);
    tMax = std::max(tMax, MatReading::temperatureAlertThreshold);

    const double chartHeight = 190;
    flow.ensure(chartHeight + 10);
    flow.advance(8);
    drawChart(painter, QRectF(margin, flow.y(), flow.contentWidth(), chartHeight),
              text("report_chart_pressure"), span, 0, MatReading::maxCellValue, {pressure},
              double(MatReading::highPressureThreshold), rangeStart, text("report_no_readings"));
    flow.advance(chartHeight + 8);
    flow.ensure(chartHeight + 10);
    drawChart(painter, QRectF(margin, flow.y(), flow.contentWidth(), chartHeight),
              text("report_chart_temperatures"), span, tMin, tMax,
              QList<Series>(temperatures.begin(), temperatures.end()),
              MatReading::temperatureAlertThreshold, rangeStart, text("report_no_readings"));
    flow.advance(chartHeight + 8);

    flow.heading(text("report_section_repositioning"));
    const qsizetype turns = std::count_if(events.begin(), events.end(), isRepositioning);
    flow.paragraph(turns > 0 ? text("report_repositioning_count", {{QStringLiteral("count"), turns}})
                             : text("report_repositioning_missing"));
    const int due = adherence.intervalsDue();
    flow.row(text("report_adherence"),
             due > 0 ? text("report_adherence_value",
                            {{QStringLiteral("turns"), adherence.turnsOnTime()},
                             {QStringLiteral("due"), due},
                             {QStringLiteral("percent"),
                              qRound(100.0 * adherence.turnsOnTime() / due)}})
                     : text("report_adherence_none"));
    flow.paragraph(text("report_adherence_rule",
                        {{QStringLiteral("supine"),
                          qint64(care.settings.interval(PatientPostureMode::supine).count())},
                         {QStringLiteral("seated"),
                          qint64(care.settings.interval(PatientPostureMode::seated).count())}}),
                   9, false, muted);
    flow.paragraph(text("report_zone_longest"), 10, true);
    for (int z = 0; z < careZoneCount; ++z) {
        const CareAdherence::ZoneRun &run = adherence.zones()[std::size_t(z)];
        flow.row(l10n.text(careZoneKey(CareZone(z), run.mode)),
                 run.longest.count() > 0 ? duration(run.longest) : text("report_zone_never"));
    }
    flow.paragraph(text("report_zone_rule",
                        {{QStringLiteral("level"), RepositionMonitor::sustainedLoadLevel}}),
                   9, false, muted);

    if (!summary.gaps().isEmpty()) {
        flow.heading(text("report_section_gaps"));
        for (const ShiftSummary::Gap &gap : summary.gaps()) {
            flow.row(localTime(gap.start) + QStringLiteral(" – ") + localTime(gap.end),
                     duration(gap.end - gap.start));
        }
    }

    flow.heading(text("report_section_care_log"));
    if (events.isEmpty())
        flow.paragraph(text("report_no_events"), 10, false, muted);
    for (const RecordedEvent &event : events) {
        const QString key = QStringLiteral("report_event_") + event.kind;
        QString kind = l10n.text(key);
        if (kind == key)
            kind = event.kind;
        flow.row(localTime(event.time) + QStringLiteral("  ") + kind, event.details);
    }
    flow.finishPage();
    if (!painter.end())
        return QStringLiteral("cannot write %1").arg(pdfPath);
    QFile::setPermissions(pdfPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!QFileInfo(pdfPath).isFile() || QFileInfo(pdfPath).size() == 0)
        return QStringLiteral("cannot write %1").arg(pdfPath);
    return {};
}
