/*
 * Turns a recorded session, or a stretch cut out of it, into a paginated PDF report of pressure,
 * temperatures, gaps, care plan, repositioning and logged events. The readings are streamed once,
 * merged with the events in time order, into objects that accumulate the summary, the adherence
 * and the turn counts; drawing starts after that pass. Text goes through a page-flow object that
 * keeps the vertical position and breaks pages, while charts are painted straight onto the same
 * painter at that position, so the caller must reserve and advance their height itself. Two chart
 * helpers outside the anonymous namespaces choose clock-aligned ticks and their labels.
 */
#include "services/recording/shift_report.h"

#include "core/localization/app_localizations.h"
#include "core/utils/formatters.h"
#include "core/utils/visual_mappers.h"
#include "models/care_texts.h"
#include "services/recording/care_adherence.h"
#include "services/recording/recorded_care.h"
#include "services/recording/recording_reader.h"
#include "services/recording/report_texts.h"
#include "services/recording/shift_summary.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTimeZone>

#include <cmath>

namespace {

using std::chrono::microseconds;

// Lengths here are in points, which holds because the writer is set to a resolution of 72 before
// anything is measured or drawn.
constexpr double margin = 48.0;
constexpr double footerHeight = 24.0;
// The report's colours are the printed ones of the one colour mapping (core/utils).
const PrintPalette paper = printPalette();

QDateTime localDateTime(Timestamp time)
{
    // Qt counts in milliseconds and the recording in microseconds, so the division drops anything
    // below a millisecond.
    return QDateTime::fromMSecsSinceEpoch(toMicroseconds(time) / 1000, Qt::LocalTime);
}

// "+01:00": the offset from UTC of the local clock at that moment.
QString offsetText(const QDateTime &at)
{
    // The sign is taken from the seconds and the digits from their absolute value, so an offset
    // west of UTC keeps its minutes right: -12600 s gives 210 minutes and prints "-03:30".
    const int seconds = at.offsetFromUtc();
    const int minutesAbs = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(minutesAbs / 60, 2, 10, QLatin1Char('0'))
        .arg(minutesAbs % 60, 2, 10, QLatin1Char('0'));
}

// How a report writes its times: with the date when the period spans more than one day, and with
// the UTC offset when the offset changes within the period (summer time), so that 02:30 before the
// change and 02:29 after it read in their true order.
class TimeWriter final
{
public:
    // Only the two ends of the period are compared, in local time. A night shift from 22:00 to
    // 06:00 gets dates although it lasts less than a day, because its ends fall on different
    // dates.
    TimeWriter(Timestamp start, Timestamp end)
    {
        const QDateTime first = localDateTime(start);
        const QDateTime last = localDateTime(end);
        m_withDate = first.date() != last.date();
        m_withOffset = first.offsetFromUtc() != last.offsetFromUtc();
        m_offset = offsetText(first);
    }
    bool withOffset() const { return m_withOffset; }
    // The offset at the start of the period. It stands for the whole report only while
    // withOffset() is false, which is how the header line on times uses it.
    QString offset() const { return m_offset; }
    // The full form, for the header and the gaps.
    QString full(Timestamp time) const
    {
        const QDateTime at = localDateTime(time);
        return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + offsetSuffix(at);
    }
    // The short form for rows and logs: the date appears only when the ends of the period fall on
    // different dates, and the offset under the same condition as in full().
    QString at(Timestamp time) const
    {
        const QDateTime at = localDateTime(time);
        return at.toString(m_withDate ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                      : QStringLiteral("HH:mm:ss"))
               + offsetSuffix(at);
    }

private:
    QString offsetSuffix(const QDateTime &at) const
    {
        return m_withOffset ? QStringLiteral(" (UTC") + offsetText(at) + u')' : QString();
    }

    bool m_withDate = false;
    bool m_withOffset = false;
    QString m_offset;
};

// h:mm:ss, the same in every language.
QString duration(microseconds span)
{
    // Rounds to the nearest second before splitting, so the three fields come from one number and
    // cannot disagree. 3725.4 s becomes 3725 and prints "1:02:05"; hours are not wrapped at 24, so
    // 30 hours print as "30:00:00".
    const qint64 seconds = std::chrono::round<std::chrono::seconds>(span).count();
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// As the screen writes temperatures: one decimal, a point in every language.
QString celsius(double value)
{
    return formatTemperature(value);
}

// Lays text out top to bottom and starts a new page when the next block does not fit.
class PageFlow
{
public:
    // Width and height are read once here, so the writer's resolution, page size and margins must
    // be set before this is built. The writer, painter and texts are held by reference and must
    // outlive it.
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

    // Call this before drawing a block of the given height, and read y() only afterwards, since a
    // page break moves it back to the top margin. On an A4 page 842 points high, blocks have to
    // end by 842 - 48 - 24 = 770.
    void ensure(double height)
    {
        if (m_y + height <= m_height - margin - footerHeight)
            return;
        // The footer has to be drawn before newPage(), while the painter still writes on the old
        // page, and before the page number goes up.
        finishPage();
        m_writer.newPage();
        ++m_page;
        m_y = margin;
    }

    // Draws the footer of the current page. ensure() calls it for a page being left, so the last
    // page needs its own call before the painter ends.
    void finishPage()
    {
        // A page break can fall between a block's measuring and its drawing. Saving and restoring
        // the painter gives that block its own font back instead of the footer's 8 points.
        m_painter.save();
        m_painter.setFont(font(8));
        m_painter.setPen(paper.muted);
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
        // No ligatures either: a copied or searched "ﬁ" or "ﬀ" would not match "fi" or "ff".
        font.setStyleStrategy(QFont::PreferNoShaping);
        font.setPointSizeF(points);
        font.setBold(bold);
        return font;
    }

    void heading(const QString &text, double points = 13)
    {
        // Never a heading alone at the foot of a page: room for it and a first line.
        ensure(points * 2.6 + 30);
        // The space above and the height reserved both grow with the font size: at 13 points, 63.8
        // points are reserved and 7.8 of them are skipped before the text.
        m_y += points * 0.6;
        paragraph(text, points, true, paper.ink);
        m_painter.setPen(QPen(paper.rule, 0.8));
        m_painter.drawLine(QPointF(margin, m_y), QPointF(margin + contentWidth(), m_y));
        m_y += 6;
    }

    // Draws wrapped text over the full content width and moves the position below it. The font is
    // set before measuring because the wrapping, and so the height, depends on it.
    void paragraph(const QString &text, double points = 10, bool bold = false,
                   const QColor &colour = paper.ink)
    {
        m_painter.setFont(font(points, bold));
        // The rectangle is far taller than a page so that only the width limits the wrapping and
        // the full height comes back.
        const QRectF bounds = m_painter.boundingRect(QRectF(margin, 0, contentWidth(), 1e6),
                                                     Qt::TextWordWrap, text);
        ensure(bounds.height());
        m_painter.setPen(colour);
        m_painter.drawText(QRectF(margin, m_y, contentWidth(), bounds.height()),
                           Qt::TextWordWrap, text);
        m_y += bounds.height() + 2;
    }

    // A label on the left and its value on the right half.
    void row(const QString &label, const QString &value, const QColor &valueColour = paper.ink,
             double labelShare = 0.48)
    {
        m_painter.setFont(font(10));
        const double labelWidth = contentWidth() * labelShare;
        const QRectF labelBounds = m_painter.boundingRect(QRectF(0, 0, labelWidth, 1e6),
                                                          Qt::TextWordWrap, label);
        const QRectF valueBounds = m_painter.boundingRect(
            QRectF(0, 0, contentWidth() - labelWidth, 1e6), Qt::TextWordWrap, value);
        // Both columns are measured before ensure(), so a row that does not fit moves to the next
        // page whole, with its label and value together.
        const double height = std::max(labelBounds.height(), valueBounds.height());
        ensure(height);
        m_painter.setPen(paper.muted);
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

// One line of a chart with its legend entry. An empty label keeps the line out of the legend, and
// the drawing breaks the line at a NaN in either coordinate.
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

} // namespace

// Takes the smallest step that divides the span into at most maxTicks intervals, then walks along
// the clock from local midnight. For eight hours and a maximum of 8, half hours would make 16
// intervals and whole hours make 8, so the step is 60 minutes.
QList<Timestamp> chartTimeTicks(Timestamp start, Timestamp end, int maxTicks)
{
    // Steps a reader counts on a clock: whole and half hours over a shift, finer for short stretches.
    static constexpr std::array<int, 11> stepsMinutes = {1, 2, 5, 10, 30, 60, 120, 180, 240, 360, 720};
    const double spanMinutes = std::chrono::duration<double>(end - start).count() / 60.0;
    // Twelve hours is the fallback when the span is too long for each of the listed steps.
    int step = stepsMinutes.back();
    for (int candidate : stepsMinutes) {
        if (spanMinutes / candidate <= maxTicks) {
            step = candidate;
            break;
        }
    }
    // Aligned to the local clock: the first whole step at or after the start.
    const QDateTime first = localDateTime(start);
    const QDateTime midnight(first.date(), QTime(0, 0), first.timeZone());
    const qint64 sinceMidnight = midnight.secsTo(first);
    const qint64 stepSeconds = qint64(step) * 60;
    // Rounds up to a whole step, in seconds since midnight. A start at 07:10 is 25800 s; with
    // hourly steps (25800 + 3599) / 3600 gives 8, so the first tick is at 28800 s, or 08:00. A
    // start exactly on a step keeps that step.
    qint64 tick = (sinceMidnight + stepSeconds - 1) / stepSeconds * stepSeconds;
    QList<Timestamp> ticks;
    for (;; tick += stepSeconds) {
        const QDateTime at = midnight.addSecs(tick);
        const Timestamp time = fromMicroseconds(at.toMSecsSinceEpoch() * 1000);
        if (time > end)
            break;
        // secsTo() drops fractions of a second, so a start at 07:00:00.5 yields a first tick at
        // 07:00:00, which lies before the period and is left out here.
        if (time >= start)
            ticks.append(time);
        // Bounds the list when even twelve-hour steps do not bring the span under maxTicks
        // intervals: with a maximum of 8 the loop ends at 17 ticks.
        if (ticks.size() > maxTicks * 2)
            break;
    }
    return ticks;
}

// Returns one label for each tick, in the same order, so that callers can pair the two lists by
// index. The offset stays empty unless the clock's offset differs between start and end.
QList<ChartTimeLabel> chartTimeLabels(Timestamp start, Timestamp end,
                                      const QList<Timestamp> &ticks)
{
    const bool offsetChanges
        = localDateTime(start).offsetFromUtc() != localDateTime(end).offsetFromUtc();
    QList<ChartTimeLabel> labels;
    // Starts empty, so the first tick differs from it and carries its offset. If the clock goes
    // from UTC+01:00 to UTC+02:00, the first tick and the first one after the change are marked
    // and the rest stay bare.
    std::optional<int> previous;
    for (const Timestamp tick : ticks) {
        const QDateTime at = localDateTime(tick);
        ChartTimeLabel label{at.toString(QStringLiteral("HH:mm")), QString()};
        if (offsetChanges && previous != at.offsetFromUtc())
            label.offset = QStringLiteral("UTC") + offsetText(at);
        previous = at.offsetFromUtc();
        labels.append(label);
    }
    return labels;
}

namespace {

// Draws a line chart. Without fixed ticks the y range is widened to whole ticks with room above
// the top value, so that a line at the maximum never hides under the frame; with them it spans
// exactly the first to the last tick. Time ticks sit on whole clock steps.
void drawChart(QPainter &painter, const QRectF &area, const QString &title, double xSpan,
               double yMin, double yMax, const QList<Series> &series,
               std::optional<double> thresholdLine, Timestamp start, const QString &noData,
               const QList<double> &fixedTicks = {})
{
    // An empty list of fixed ticks means the range is worked out from yMin and yMax; otherwise
    // those two arguments are overwritten by the first and last tick, so the ticks must be given
    // in rising order.
    QList<double> ticks = fixedTicks;
    if (ticks.isEmpty()) {
        // The lower limit keeps the step above zero when all values are equal. For 30 to 37 the
        // step is 2; 30 is itself a multiple of 2, so the range starts one step lower, at 28, and
        // ends at 38.
        const double step = niceStep(std::max(yMax - yMin, 1e-9));
        // Room below the lowest value too: a line on the frame's edge would not be seen.
        yMin = std::floor(yMin / step) * step - (std::fmod(yMin, step) == 0.0 ? step : 0.0);
        yMax = (std::floor(yMax / step) + 1) * step;
        // The half step added to the limit makes sure the top tick is reached even when repeated
        // addition of a fractional step lands slightly above yMax.
        for (double value = yMin; value <= yMax + step / 2; value += step)
            ticks.append(value);
    } else {
        yMin = ticks.first();
        yMax = ticks.last();
    }
    // Steps below one need a decimal, or neighbouring ticks such as 36.0 and 36.5 could not be
    // told apart.
    const bool decimals = ticks.size() > 1 && ticks[1] - ticks[0] < 1;
    painter.save();
    painter.setFont(PageFlow::font(10, true));
    painter.setPen(paper.ink);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), 16), Qt::AlignLeft, title);
    // Room below the plot for every line the legend wraps onto.
    painter.setFont(PageFlow::font(7));
    // The legend is laid out once without drawing, because the number of its lines decides the
    // height of the plot. The entry width and the wrap rule must stay the same as in the drawing
    // loop at the end, or the legend would outgrow its room.
    int legendLines = 0;
    {
        double x = 0;
        const double width = area.width() - 40;
        for (const Series &line : series) {
            if (line.label.isEmpty())
                continue;
            const double w = 25 + QFontMetricsF(painter.font()).horizontalAdvance(line.label);
            if (legendLines == 0 || (x > 0 && x + w > width)) {
                ++legendLines;
                x = 0;
            }
            x += w;
        }
    }
    // The first legend line fits in the fixed space under the plot, so only further lines take
    // height: three lines cost 22 points.
    const double legendRoom = legendLines > 1 ? 11.0 * (legendLines - 1) : 0.0;
    // Across a change of the clock's offset, the ticks where it changes carry it on a second line.
    const Timestamp end = start + microseconds(qint64(xSpan * 1e6));
    const QList<Timestamp> timeTicks = chartTimeTicks(start, end, 8);
    const QList<ChartTimeLabel> timeLabels = chartTimeLabels(start, end, timeTicks);
    const bool anyOffset = std::any_of(timeLabels.begin(), timeLabels.end(),
                                       [](const ChartTimeLabel &l) { return !l.offset.isEmpty(); });
    const double offsetRoom = anyOffset ? 10.0 : 0.0;
    // The plot leaves 34 points on the left for the value labels and 22 above for the title. The
    // 52 taken from the height are those 22 and 30 below for the time labels and one legend line.
    const QRectF plot(area.left() + 34, area.top() + 22, area.width() - 40,
                      area.height() - 52 - legendRoom - offsetRoom);
    for (double value : ticks) {
        const double y = plot.bottom() - (value - yMin) / (yMax - yMin) * plot.height();
        painter.setPen(QPen(paper.rule, 0.5));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(paper.muted);
        painter.drawText(QRectF(area.left(), y - 6, 30, 12), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(value, 'f', decimals ? 1 : 0));
    }
    for (qsizetype i = 0; i < timeTicks.size(); ++i) {
        const double seconds = std::chrono::duration<double>(timeTicks[i] - start).count();
        // A period of no length, such as a single reading, would divide by zero, so its position
        // is the middle of the plot.
        const double x = plot.left() + (xSpan > 0 ? seconds / xSpan : 0.5) * plot.width();
        painter.setPen(QPen(paper.rule, 0.5));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom() + 2));
        painter.setPen(paper.muted);
        painter.drawText(QRectF(x - 30, plot.bottom() + 3, 60, 12), Qt::AlignHCenter,
                         timeLabels[i].time);
        if (!timeLabels[i].offset.isEmpty())
            painter.drawText(QRectF(x - 30, plot.bottom() + 13, 60, 12), Qt::AlignHCenter,
                             timeLabels[i].offset);
    }
    painter.setPen(QPen(paper.ink, 0.8));
    painter.drawRect(plot);
    // Turns seconds and a value into a position on the page. The y axis points down, so values are
    // subtracted from the bottom, and a value outside the range is held at the frame.
    auto map = [&](const QPointF &p) {
        const double x = plot.left() + (xSpan > 0 ? p.x() / xSpan : 0.5) * plot.width();
        const double y = plot.bottom() - (p.y() - yMin) / (yMax - yMin) * plot.height();
        return QPointF(x, std::clamp(y, plot.top(), plot.bottom()));
    };
    if (thresholdLine) {
        QPen dashed(paper.alert, 0.8, Qt::DashLine);
        painter.setPen(dashed);
        const double y = map(QPointF(0, *thresholdLine)).y();
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        // The threshold gets its own number only when no tick already prints it at the same
        // height. On the pressure chart 3500 is not among the ticks, so it is written in the alert
        // colour.
        if (!ticks.contains(*thresholdLine)) {
            painter.setPen(paper.alert);
            painter.drawText(QRectF(area.left(), y - 6, 30, 12), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(*thresholdLine, 'f', decimals ? 1 : 0));
        }
    }
    bool any = false;
    // One point wider than the plot on each side, so a line lying exactly on the frame keeps its
    // full thickness.
    painter.setClipRect(plot.adjusted(-1, -1, 1, 1));
    for (const Series &line : series) {
        QPainterPath path;
        // False means the next point starts a new piece of the path instead of being joined to the
        // one before. A NaN sets it back, which is what leaves a visible hole at a gap.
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
    // The legend lies below the plot and would be cut away if the clipping stayed on.
    painter.setClipping(false);
    if (!any) {
        painter.setPen(paper.muted);
        painter.drawText(plot, Qt::AlignCenter, noData);
    }
    // The legend wraps onto as many lines as its names need below the time axis.
    double legendX = plot.left();
    // Starts below the time labels, and below their second line when offsets are shown.
    double legendY = plot.bottom() + 24 + offsetRoom;
    painter.setFont(PageFlow::font(7));
    for (const Series &line : series) {
        if (line.label.isEmpty())
            continue;
        const double width = 25 + QFontMetricsF(painter.font()).horizontalAdvance(line.label);
        // An entry wider than the whole line still goes on it when it is the first one there;
        // without that condition it would leave an empty line above itself.
        if (legendX > plot.left() && legendX + width > plot.right()) {
            legendX = plot.left();
            legendY += 11;
        }
        painter.setPen(QPen(line.colour, 2));
        const double y = legendY;
        painter.drawLine(QPointF(legendX, y), QPointF(legendX + 12, y));
        painter.setPen(paper.ink);
        painter.drawText(QPointF(legendX + 15, y + 3), line.label);
        legendX += width;
    }
    painter.restore();
}

} // namespace

// Picks the paper by the user's region. The territories listed use metric units yet print on
// Letter, so the measurement system alone would give them A4.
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


// Writes the report and returns an error, or nothing on success. Leaving out from or to opens that
// end of the range. The readings are read in full before the PDF is opened, so a failure while
// reading them leaves the target path untouched.
std::optional<RecordingError> writeShiftReport(RecordingReader &reader, const SessionInfo &session, const QString &pdfPath,
                         const AppLocalizations &l10n, std::optional<Timestamp> from,
                         std::optional<Timestamp> to, const ShiftReportCare &care,
                         const ShiftReportHeader &header)
{
    const QList<RecordedEvent> events = reader.events(session, from, to);
    const Timestamp periodStart = from.value_or(session.start);
    // The posture at the start of the range may have been set by a change before it.
    const PatientPostureMode fallbackPosture = postureModeAt(
        from ? reader.events(session) : events, periodStart, care.startPosture);
    CarePlanPeriod fallbackPlan;
    fallbackPlan.mode = fallbackPosture;
    fallbackPlan.supine = care.settings.interval(PatientPostureMode::supine);
    fallbackPlan.seated = care.settings.interval(PatientPostureMode::seated);
    // A range cut out of a session takes the plan recorded before it as its start.
    QList<CarePlanPeriod> plan = carePlanPeriods(from ? reader.events(session) : events,
                                                 periodStart, fallbackPlan);
    // Cuts the plan to the range. With plans from 08:00, 10:00 and 12:00 and a range from 11:00,
    // the 10:00 plan is kept and stamped 11:00, followed by the 12:00 one. The last match wins, so
    // the periods must be in time order; if none is early enough, the first one is used.
    if (from) {
        CarePlanPeriod atStart = plan.first();
        for (const CarePlanPeriod &period : plan) {
            if (period.time <= *from)
                atStart = period;
        }
        atStart.time = *from;
        QList<CarePlanPeriod> within{atStart};
        for (const CarePlanPeriod &period : plan) {
            if (period.time > *from && (!to || period.time <= *to))
                within.append(period);
        }
        plan = within;
    }
    // The adherence is started with the intervals of the plan in force at the start of the range,
    // which may differ from the settings passed in.
    RepositionSettings settings = care.settings;
    settings.setInterval(PatientPostureMode::supine, plan.first().supine);
    settings.setInterval(PatientPostureMode::seated, plan.first().seated);

    ShiftSummary summary;
    CareAdherence adherence(settings, plan.first().mode);
    TurnTally tally(session.simulated);
    qsizetype nextEvent = 0;
    if (!reader.forEachReading(session.id, from, to, [&](const MatReading &reading) {
            // Events up to and including a reading's time are handed over before that reading, so
            // a change of plan or posture already applies when the reading is judged. This merge
            // relies on the events being in time order.
            while (nextEvent < events.size() && events[nextEvent].time <= reading.timestamp()) {
                adherence.addEvent(events[nextEvent]);
                tally.addEvent(events[nextEvent]);
                ++nextEvent;
            }
            adherence.addReading(reading);
            summary.add(reading);
            return true;
        })) {
        return reader.error().value_or(RecordingError {});
    }
    // Both counters are closed at the last reading, not at the requested end, so time without
    // readings after it is not added. Events later than the last reading are not counted, though
    // the care log below still lists them.
    if (summary.last()) {
        for (; nextEvent < events.size() && events[nextEvent].time <= *summary.last(); ++nextEvent) {
            adherence.addEvent(events[nextEvent]);
            tally.addEvent(events[nextEvent]);
        }
        adherence.finish(*summary.last());
        tally.finish(*summary.last());
    }
    const QLocale locale = l10n.locale();
    auto text = [&l10n](const char *key, const TextParams &params = {}) {
        return l10n.text(QString::fromLatin1(key), params);
    };
    auto counted = [&l10n](const char *base, qint64 count, const TextParams &params = {}) {
        return countedText(l10n, QString::fromLatin1(base), count, params);
    };

    // The writer is declared before the painter so that, on an early return, the painter is
    // destroyed first and never outlives the device it draws on.
    QPdfWriter writer(pdfPath);
    writer.setResolution(72); // painter units are points
    writer.setPageSize(QPageSize(reportPageSize(locale)));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(text("report_title"));
    writer.setCreator(QStringLiteral("Varnelo"));
    QPainter painter;
    if (!painter.begin(&writer))
        return RecordingError {RecordingErrorCode::fileNotWritten, pdfPath, 0, {}};
    PageFlow flow(writer, painter, l10n);

    // The period printed is the one the readings cover. Without readings it falls back to the
    // requested range, and to the ends of the session where none was requested.
    const Timestamp rangeStart = summary.first().value_or(periodStart);
    const Timestamp rangeEnd = summary.last().value_or(to.value_or(session.end));
    const TimeWriter times(rangeStart, rangeEnd);

    // Header: who and what the report is about, with lines to write on where nothing is set.
    flow.paragraph(text("report_title"), 20, true);
    const QString blank = QStringLiteral("________________________________");
    flow.row(text("report_bed"), header.bedLabel.isEmpty() ? blank : header.bedLabel, paper.ink,
             0.3);
    flow.row(text("report_patient"), header.patientLabel.isEmpty() ? blank : header.patientLabel,
             paper.ink, 0.3);
    flow.row(text("report_period"),
             text("report_period_value",
                  {{QStringLiteral("start"), times.full(rangeStart)},
                   {QStringLiteral("end"), times.full(rangeEnd)},
                   {QStringLiteral("duration"), duration(rangeEnd - rangeStart)}}),
             paper.ink, 0.3);
    flow.row(text("report_session_label"),
             text("report_session",
                  {{QStringLiteral("id"), session.id}, {QStringLiteral("source"), session.source}}),
             paper.ink, 0.3);
    QString printedBy = header.printedBy;
    if (printedBy.isEmpty())
        printedBy = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    const Timestamp printedAt
        = header.printedAt.value_or(fromMicroseconds(QDateTime::currentMSecsSinceEpoch() * 1000));
    const QDateTime printedLocal = localDateTime(printedAt);
    // Printing may happen long after the recording, under another clock offset, so this time
    // carries its own whatever the period's times do.
    const QString printedTime = printedLocal.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                + QStringLiteral(" (UTC") + offsetText(printedLocal) + u')';
    flow.row(text("report_printed"),
             printedBy.isEmpty()
                 ? printedTime
                 : text("report_printed_value", {{QStringLiteral("user"), printedBy},
                                                 {QStringLiteral("time"), printedTime}}),
             paper.ink, 0.3);
    flow.paragraph(times.withOffset()
                       ? text("report_times_offsets")
                       : text("report_times_local", {{QStringLiteral("offset"), times.offset()}}),
                   9, false, paper.muted);
    if (session.simulated)
        flow.paragraph(text("report_simulated_session"), 10, true, paper.alert);
    flow.paragraph(text("report_decision_support"), 9, false, paper.muted);

    flow.heading(text("report_section_summary"));
    flow.row(text("report_readings"), locale.toString(summary.readingCount()));
    if (session.lossy) {
        flow.row(text("report_lossy"), locale.toString(session.droppedCount), paper.alert);
    }
    // Time with readings is the stretch from first to last reading minus the gaps: eight hours
    // with twelve minutes of gaps print as 7:48:00.
    const microseconds covered = summary.last() ? (*summary.last() - *summary.first()) - summary.gapTime()
                                                : microseconds(0);
    flow.row(text("report_time_with_readings"),
             summary.gaps().isEmpty()
                 ? duration(covered)
                 : text("report_time_with_readings_gaps",
                        {{QStringLiteral("covered"), duration(covered)},
                         {QStringLiteral("total"), duration(rangeEnd - rangeStart)},
                         {QStringLiteral("gaps"), duration(summary.gapTime())}}));
    flow.row(text("report_data_gaps", {{QStringLiteral("seconds"),
                                        qint64(ShiftSummary::gapThreshold.count())}}),
             summary.gaps().isEmpty()
                 ? text("report_none")
                 : counted("report_gaps_count", summary.gaps().size(),
                           {{QStringLiteral("duration"), duration(summary.gapTime())}}));
    // The peak turns to the alert colour only above the threshold, so a value exactly on it stays
    // in ink; the temperatures below already change at the threshold itself.
    if (summary.peakPressure()) {
        flow.row(text("report_peak_pressure"),
                 text("report_value_at",
                      {{QStringLiteral("value"), summary.peakPressure()->value},
                       {QStringLiteral("time"), times.full(summary.peakPressure()->time)}}),
                 summary.peakPressure()->value > MatReading::highPressureThreshold ? paper.alert
                                                                                   : paper.ink);
    } else {
        flow.row(text("report_peak_pressure"), text("report_no_readings"));
    }
    flow.row(text("report_time_above", {{QStringLiteral("threshold"),
                                         MatReading::highPressureThreshold}}),
             duration(summary.timeAboveHighPressure()));
    flow.row(text("report_temperature_alert_time",
                  {{QStringLiteral("threshold"),
                    QString::number(MatReading::temperatureAlertThreshold, 'f', 1)}}),
             counted("report_episodes_count", summary.temperatureAlertEpisodes(),
                     {{QStringLiteral("duration"), duration(summary.temperatureAlertTime())}}));
    if (!summary.gaps().isEmpty())
        flow.paragraph(text("report_gaps_excluded"), 9, false, paper.muted);

    // Sensors by body site, as the screen names them in the posture of the moment.
    const QList<RecordedEvent> allEvents = from ? reader.events(session) : events;
    flow.heading(text("report_section_temperatures"));
    for (int i = 0; i < MatReading::temperatureSensorCount; ++i) {
        const auto &maximum = summary.sensorMaxima()[std::size_t(i)];
        // The same sensor has a different name when the patient is seated, so the label follows
        // the posture at the moment of its maximum. A sensor without a valid value has no such
        // moment and uses the posture at the start.
        const PatientPostureMode mode = maximum.celsius
                                            ? postureModeAt(allEvents, maximum.time, fallbackPosture)
                                            : plan.first().mode;
        const QString label = l10n.ntcFullLabel(mode == PatientPostureMode::seated, i);
        if (!maximum.celsius) {
            flow.row(label, text("report_sensor_no_valid"), paper.muted);
            continue;
        }
        // The ambient sensor is left out of the alert colour, however warm it reads.
        const bool alert = i != MatReading::ambientNtcIndex
                           && *maximum.celsius >= MatReading::temperatureAlertThreshold;
        flow.row(label,
                 text("report_value_at", {{QStringLiteral("value"), celsius(*maximum.celsius)},
                                          {QStringLiteral("time"), times.full(maximum.time)}}),
                 alert ? paper.alert : paper.ink);
    }

    // Charts: at most one point per half point of width.
    const QList<ShiftSummary::ChartPoint> points = summary.chartPoints(900);
    const double span = summary.first() && summary.last()
                            ? std::chrono::duration<double>(*summary.last() - *summary.first()).count()
                            : 0.0;
    // Thinned points lie further apart than the readings did, and a fixed limit could break the
    // line at each of them. Over 24 hours, 900 points are about 96 s apart, so the line breaks
    // only after about 288 s, or after the gap threshold if that is longer.
    const double breakAfter = std::max(
        double(ShiftSummary::gapThreshold.count()),
        points.size() > 1 ? 3.0 * span / double(points.size() - 1) : 0.0);
    Series pressure{{}, paper.pressureLine, {}};
    std::array<Series, 6> temperatures;
    // Starting the range inside out lets the first value set both ends. If no temperature is
    // found, the minimum is still above the maximum, and a range of 20 to 40 is used so that the
    // empty chart has an axis.
    double tMin = 1e9;
    double tMax = -1e9;
    for (int s = 0; s < 6; ++s)
        temperatures[std::size_t(s)]
            = Series{{},
                     paper.sensorLines[std::size_t(s)],
                     l10n.ntcFullLabel(plan.first().mode == PatientPostureMode::seated, s)};
    // So far back that the first point counts as following a gap; the NaN this puts in front of it
    // draws nothing.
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
            // A missing value breaks only that sensor's line, while a gap in the readings breaks
            // all of them. After a gap the NaN goes in first and the new value follows, so the
            // value itself is kept.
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
    // Charts bypass the page flow, so the room is reserved first, then y() is read, and the height
    // is advanced by hand afterwards. In another order the chart could run over the footer or
    // under the next block.
    flow.ensure(chartHeight + 10);
    flow.advance(8);
    // The mat's own scale, 0 to 4095, with the high-pressure line at 3500.
    drawChart(painter, QRectF(margin, flow.y(), flow.contentWidth(), chartHeight),
              text("report_chart_pressure"), span, 0, MatReading::maxCellValue, {pressure},
              double(MatReading::highPressureThreshold), rangeStart, text("report_no_readings"),
              {0, 1000, 2000, 3000, double(MatReading::maxCellValue)});
    flow.advance(chartHeight + 8);
    // The second chart is 22 points taller than the first, since its six sensor names can wrap the
    // legend onto several lines: 212 points drawn, 220 advanced, 230 reserved.
    flow.ensure(chartHeight + 40);
    drawChart(painter, QRectF(margin, flow.y(), flow.contentWidth(), chartHeight + 22),
              text("report_chart_temperatures"), span, tMin, tMax,
              QList<Series>(temperatures.begin(), temperatures.end()),
              MatReading::temperatureAlertThreshold, rangeStart, text("report_no_readings"));
    flow.advance(chartHeight + 30);

    // The care plan each stretch was judged by, as recorded.
    flow.heading(text("report_section_care_plan"));
    for (const CarePlanPeriod &period : plan) {
        // Addresses are compared, not contents, so a later period with the same plan as the first
        // still prints its own time.
        const QString when = &period == &plan.first()
                                 ? text("report_plan_from_start")
                                 : text("report_plan_from", {{QStringLiteral("time"), times.at(period.time)}});
        flow.row(when, carePlanText(period.mode, period.interval(), l10n), paper.ink, 0.3);
    }
    if (!plan.first().recorded)
        flow.paragraph(text("report_plan_not_recorded"), 9, false, paper.muted);

    flow.heading(text("report_section_repositioning"));
    // The record's own turn events are the turns the care log lists; a recording without them
    // (made before the care model recorded its events) is measured by replaying its readings.
    const bool fromRecord = tally.hasModelEvents();
    const TurnCounts counts = fromRecord ? tally.counts() : adherence.counts();
    const int due = fromRecord ? tally.intervalsDue() : adherence.intervalsDue();
    const int onTime = fromRecord ? tally.turnsOnTime() : adherence.turnsOnTime();
    if (!fromRecord)
        flow.paragraph(text("report_turns_replayed"), 9, false, paper.muted);
    // The counts' names are long: they take most of the line, never wrapped.
    constexpr double countShare = 0.72;
    flow.row(text("report_turns_detected"), locale.toString(counts.detected), paper.ink,
             countShare);
    flow.row(text("report_turns_logged"), locale.toString(counts.logged), paper.ink, countShare);
    flow.row(text("report_turns_confirmed"), locale.toString(counts.confirmedByMat), paper.ink,
             countShare);
    flow.row(text("report_turns_carer_confirmed"), locale.toString(counts.confirmedByCarer),
             paper.ink, countShare);
    flow.row(text("report_turns_not_confirmed"), locale.toString(counts.notConfirmed),
             counts.notConfirmed > 0 ? paper.alert : paper.ink, countShare);
    flow.row(text("report_turns_counted"), locale.toString(counts.turns()), paper.ink, countShare);
    flow.row(text("report_adherence"),
             due > 0 ? text("report_adherence_value",
                            {{QStringLiteral("turns"), onTime},
                             {QStringLiteral("due"), due},
                             {QStringLiteral("percent"), qRound(100.0 * onTime / due)}})
                     : text("report_adherence_unmeasured"));
    flow.paragraph(text("report_adherence_rule_confirmed"), 9, false, paper.muted);
    flow.paragraph(text("report_zone_longest"), 10, true);
    for (int z = 0; z < careZoneCount; ++z) {
        // The longest loads come from the replayed readings even when the turns are taken from the
        // record, so the adherence object is needed in both cases. The posture kept with each run
        // selects the zone's name.
        const CareAdherence::ZoneRun &run = adherence.zones()[std::size_t(z)];
        flow.row(l10n.text(careZoneKey(CareZone(z), run.mode)),
                 run.longest.count() > 0 ? duration(run.longest) : text("report_zone_never"));
    }
    flow.paragraph(text("report_zone_rule",
                        {{QStringLiteral("level"), RepositionMonitor::sustainedLoadLevel}}),
                   9, false, paper.muted);

    if (!summary.gaps().isEmpty()) {
        flow.heading(text("report_section_gaps"));
        for (const ShiftSummary::Gap &gap : summary.gaps()) {
            flow.row(times.at(gap.start) + QStringLiteral(" – ") + times.at(gap.end),
                     duration(gap.end - gap.start));
        }
    }

    flow.heading(text("report_section_care_log"));
    bool anyEvent = false;
    // The time column as wide as its longest time, never wrapped.
    painter.setFont(PageFlow::font(10));
    const double timeWidth = QFontMetricsF(painter.font())
                                 .horizontalAdvance(times.at(rangeStart) + QStringLiteral("  "));
    // The share is capped so that long times with date and offset leave more than half of the line
    // for the event's text.
    const double timeShare = std::min(0.45, (timeWidth + 8) / flow.contentWidth());
    for (const RecordedEvent &event : events) {
        // A countdown back on schedule right after a turn repeats the turn's own row.
        if (isRecordedEvent(event.kind, RecordedEventKind::careState)
            && event.details.section(QStringLiteral(" -> "), 1).section(u';', 0, 0).trimmed()
                   == careStateName(CareState::onSchedule)
            && !event.details.startsWith(careStateName(CareState::paused)))
            continue;
        const std::optional<QString> words = reportEventText(event, l10n);
        // An event without words for the report is skipped before it counts, so a log made up only
        // of such events still prints the line saying there are none.
        if (!words)
            continue;
        anyEvent = true;
        flow.row(times.at(event.time), *words, paper.ink, timeShare);
    }
    if (!anyEvent)
        flow.paragraph(text("report_no_events"), 10, false, paper.muted);
    // The last page has no page break after it to draw its footer, and once the painter has ended
    // nothing more can be drawn.
    flow.finishPage();
    if (!painter.end())
        return RecordingError {RecordingErrorCode::fileNotWritten, pdfPath, 0, {}};
    // The report can carry a patient's label, so the permissions are set to reading and writing by
    // the file's owner.
    QFile::setPermissions(pdfPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A last look at the disk: a missing or empty file is reported as not written even though the
    // painter ended without an error.
    if (!QFileInfo(pdfPath).isFile() || QFileInfo(pdfPath).size() == 0)
        return RecordingError {RecordingErrorCode::fileNotWritten, pdfPath, 0, {}};
    return std::nullopt;
}
