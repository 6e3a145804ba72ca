/*
 * Builds a fixed set of beds in the constructor, then plays the bedside's part: publish() turns
 * each bed into encoded state, presence and map messages and passes them straight to the station's
 * receive(). The beds do not change after construction. Countdowns run because each due time is an
 * absolute moment compared with the clock at every publish. start() sends the retained round first
 * and then repeats on a timer, leaving out offline beds.
 */
#include "viewmodels/synthetic_ward.h"

#include "models/mat_reading.h"
#include "services/ward/ward_messages.h"
#include "core/clock_and_timers.h"
#include "viewmodels/ward_station.h"

#include <cmath>

using namespace std::chrono;

struct SyntheticWard::Bed
{
    QString id;
    QString label;
    seconds dueIn{0}; // from the start; negative: already overdue
    bool paused = false;
    bool offline = false;
    bool noData = false;
    bool simulated = false;
    bool replaying = false;
    // How far the bed's own clock runs ahead of the station's.
    seconds skew{0};
    PatientPostureMode posture = PatientPostureMode::supine;
    std::optional<LastTurn> lastTurn;
    std::optional<RiskLevel> risk;
    // The start time plus dueIn, by the station's clock; publish() counts down to it.
    Timestamp dueAt{};
};

namespace {

// A body lying on the mat: more load under the sacrum and heels, shifted by the bed's number.
QList<int> bodyMap(int seed, bool seated)
{
    // Eight rows of eight cells, row after row. Columns 0 and 7 stay at zero, as the body covers
    // columns 1 to 6.
    QList<int> cells(64, 0);
    for (int row = 0; row < 8; ++row) {
        for (int column = 1; column < 7; ++column) {
            const double centre = std::abs(column - 3.5);
            double load = seated ? (row >= 3 && row <= 6 ? 2600 - centre * 500 : 400)
                                 : (row == 4 || row == 5 ? 2900 - centre * 450
                                                         : 900 - centre * 150 + row * 40);
            // Adds 0 to 440 in steps of 20, the same for a given bed at each publish. Bed 0 lying,
            // row 4, column 3: 2900 - 0.5 * 450 = 2675, and 65 % 23 = 19 adds 380, giving 3055.
            load += ((seed * 37 + row * 11 + column * 7) % 23) * 20;
            cells[row * 8 + column] = std::clamp(int(load), 0, 4095);
        }
    }
    return cells;
}

} // namespace

SyntheticWard::SyntheticWard(WardStation &station, std::shared_ptr<ClockAndTimers> clock,
                             int beds, QObject *parent)
    : QObject(parent)
    , m_station(station)
    , m_clock(std::move(clock))
{
    const Timestamp now = m_clock->wallNow();
    const int count = std::clamp(beds, 1, maximumBeds);
    for (int i = 0; i < count; ++i) {
        Bed bed;
        // Indexes 0, 1 and 2 become bed01, bed02 and bed03, in "Room 1, A", "Room 1, B" and "Room
        // 2, A".
        bed.id = QStringLiteral("bed%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        bed.label = QStringLiteral("Room %1, %2").arg(i / 2 + 1).arg(i % 2 == 0 ? QStringLiteral("A") : QStringLiteral("B"));
        bed.risk = RiskLevel((i * 5) % 3);
        LastTurn turn;
        turn.source = i % 3 == 1 ? LastTurn::Source::logged : LastTurn::Source::detected;
        // An index with i % 6 == 1 also has i % 3 == 1, so only logged turns can be unconfirmed:
        // bed 1 is, bed 4 is not.
        turn.confirmation = i % 6 == 1 ? LastTurn::Confirmation::notConfirmed
                                       : LastTurn::Confirmation::confirmed;
        if (turn.source == LastTurn::Source::detected)
            turn.zone = CareZone::sacral;
        // The twelve situations repeat along the ward. The check after the switch then takes some
        // later beds out of trouble: index 12 would be 40 minutes overdue but is due in 20 + 12 =
        // 32, while index 24 stays overdue.
        switch (i % 12) {
        case 0:
            bed.dueIn = -minutes(40);
            break;
        case 1:
            bed.dueIn = -minutes(7);
            break;
        case 2:
            bed.dueIn = minutes(64);
            bed.offline = true;
            break;
        case 3:
            bed.dueIn = minutes(9);
            break;
        case 4:
            bed.dueIn = minutes(72);
            break;
        case 5:
            bed.dueIn = minutes(104);
            break;
        case 6:
            bed.paused = true;
            break;
        case 7:
            bed.dueIn = minutes(3);
            bed.noData = true;
            break;
        case 8:
            bed.dueIn = minutes(55);
            bed.simulated = true;
            break;
        case 9:
            bed.dueIn = -minutes(2);
            bed.replaying = true;
            break;
        case 10:
            bed.dueIn = minutes(88);
            bed.posture = PatientPostureMode::seated;
            break;
        default:
            bed.dueIn = minutes(30);
            bed.skew = minutes(4);
            break;
        }
        // Every bed past the first dozen is on schedule at a different point: a real ward has
        // few beds in trouble at once.
        if (i >= 12 && bed.dueIn < seconds(0) && i % 24 >= 12)
            bed.dueIn = minutes(20 + i);
        // Places the turn two hours before the due time: a bed 40 minutes overdue was last turned
        // 160 minutes ago.
        turn.time = now + bed.dueIn - minutes(120);
        bed.lastTurn = turn;
        bed.dueAt = now + bed.dueIn;
        m_beds.push_back(bed);
    }
}

// Defined here because Bed and TimerHandle are incomplete types in the header.
SyntheticWard::~SyntheticWard() = default;

void SyntheticWard::start()
{
    publish(true);
    m_timer = m_clock->startPeriodic(seconds(10), [this] { publish(false); });
}

void SyntheticWard::publish(bool retained)
{
    const Timestamp now = m_clock->wallNow();
    const QString prefix = QStringLiteral("varnelo/v1/%1/").arg(m_station.wardId());
    for (std::size_t i = 0; i < m_beds.size(); ++i) {
        const Bed &bed = m_beds[i];
        const QByteArray base = (prefix + bed.id + u'/').toLatin1();
        // An offline bed said its last word long ago: only its retained messages exist.
        if (bed.offline && !retained)
            continue;
        // The time as the bed's own clock shows it. An offline bed's messages are dated six
        // minutes back, as if kept since it was last heard.
        const Timestamp sent = now + bed.skew - (bed.offline ? minutes(6) : seconds(0));
        WardBedState state;
        state.bed = bed.id;
        state.label = bed.label;
        state.time = sent;
        state.link = Esp32ConnectionStatus::connected;
        state.dataCurrent = !bed.noData;
        state.lastReading = bed.noData ? sent - minutes(2) : sent;
        state.posture = bed.posture;
        if (!bed.noData) {
            state.risk = bed.risk;
            state.action = QStringLiteral("rec_safe_title");
        }
        state.simulated = bed.simulated;
        state.replaying = bed.replaying;
        state.care.mode = bed.posture;
        state.care.unverified = bed.noData;
        state.care.lastTurn = bed.lastTurn;
        // Skew plays no part here, since both times are the station's. An offline bed is judged at
        // the moment it last spoke: due in 64 minutes at the start, it reports the state for 70.
        const seconds left = duration_cast<seconds>(bed.dueAt - (now - (bed.offline ? minutes(6) : seconds(0))));
        // Order matters: paused comes first because such a bed's due time is just the start time,
        // then the most overdue. Exactly -30 minutes is still overdue, 0 is due soon and 15 is on
        // schedule.
        if (bed.paused)
            state.care.state = CareState::paused;
        else if (left < -minutes(30))
            state.care.state = CareState::severelyOverdue;
        else if (left < seconds(0))
            state.care.state = CareState::overdue;
        else if (left < minutes(15))
            state.care.state = CareState::dueSoon;
        else
            state.care.state = CareState::onSchedule;
        // Shifted by the same skew as state.time, so their difference holds. A bed 4 minutes ahead
        // and due in 30 sends times 4 and 34 minutes past the station's now.
        if (!bed.paused)
            state.dueAt = floor<seconds>(bed.dueAt + bed.skew);
        m_station.receive(base + "state", compactJson(wardStateObject(state)), retained);
        m_station.receive(base + "presence", bed.offline ? "offline" : "online", retained);
        // A map needs live readings, so beds without data or offline send none, and it is not
        // marked retained even in the first round.
        if (!bed.noData && !bed.offline) {
            const MatReading reading(bodyMap(int(i), bed.posture == PatientPostureMode::seated),
                                     QList<double>(6, 35.8), QList<bool>(6, true), sent,
                                     bed.simulated);
            m_station.receive(base + "map", wardMapPayload(reading), false);
        }
    }
}
