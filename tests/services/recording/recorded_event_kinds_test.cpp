// The names recordings hold: every kind and detail word written out as it is on disk, so that a
// renamed display text or catalog key can never change them unnoticed, and a care event read
// back from its record is the event that was recorded.

#include "services/recording/care_event_record.h"
#include "services/recording/recorded_event_kinds.h"

#include <QTest>

#include <set>

// Pins the words that recordings hold on disk and checks them in both directions. One table pairs
// event kinds with their names and drives both the per-name test and a check that no kind is
// absent from it. Further tests cover care states, body zones and postures, and feed near misses
// to the four lookups. The last test turns care events into a kind and a details text, compares
// both literally, then parses them back and expects an equal event. The metatype declarations let
// kinds and events travel through Qt Test data columns.
Q_DECLARE_METATYPE(RecordedEventKind)
Q_DECLARE_METATYPE(CareEvent)

using namespace std::chrono;

namespace {

// One row of the table below. The name is a plain C string because QTest::newRow takes one as the
// row's label.
struct NamedKind
{
    RecordedEventKind kind;
    const char *name;
};

// As on disk in every recording made so far.
const NamedKind onDiskKinds[] = {
    {RecordedEventKind::postureChanged, "posture_changed"},
    {RecordedEventKind::connectionLost, "connection_lost"},
    {RecordedEventKind::connectionBack, "connection_back"},
    {RecordedEventKind::discardedData, "discarded_data"},
    {RecordedEventKind::languageChanged, "language_changed"},
    {RecordedEventKind::note, "note"},
    {RecordedEventKind::carePlan, "care_plan"},
    {RecordedEventKind::repositionDetected, "reposition_detected"},
    {RecordedEventKind::repositionLogged, "reposition_logged"},
    {RecordedEventKind::careLogConfirmed, "care_log_confirmed"},
    {RecordedEventKind::careLogNotConfirmed, "care_log_not_confirmed"},
    {RecordedEventKind::careLogCarerConfirmed, "care_log_carer_confirmed"},
    {RecordedEventKind::careLogUndone, "care_log_undone"},
    {RecordedEventKind::careShortRelief, "care_short_relief"},
    {RecordedEventKind::careCheckMat, "care_check_mat"},
    {RecordedEventKind::careAlertReminder, "care_alert_reminder"},
    {RecordedEventKind::careState, "care_state"},
    {RecordedEventKind::careAlertAcknowledged, "care_alert_acknowledged"},
    {RecordedEventKind::careStationAcknowledged, "care_station_acknowledged"},
    {RecordedEventKind::careSkinCheck, "care_skin_check"},
    {RecordedEventKind::careInterval, "care_interval"},
};

const Timestamp at{seconds(1'765'000'000)};

// Sets just kind, time and mode; the other fields keep the defaults of CareEvent. A row below
// therefore names the fields its record must carry, and the round trip also shows that untouched
// fields come back as their defaults.
CareEvent careEvent(CareEvent::Kind kind, PatientPostureMode mode = PatientPostureMode::supine)
{
    CareEvent event;
    event.kind = kind;
    event.time = at;
    event.mode = mode;
    return event;
}

} // namespace

class RecordedEventKindsTest final : public QObject
{
    Q_OBJECT

private slots:
    void everyKindHasItsOnDiskName_data();
    void everyKindHasItsOnDiskName();
    void everyKindIsListed();
    void detailWordsHaveTheirOnDiskNames();
    void namesNotWrittenAreNotRead_data();
    void namesNotWrittenAreNotRead();
    void careEventRoundTrip_data();
    void careEventRoundTrip();
};

void RecordedEventKindsTest::everyKindHasItsOnDiskName_data()
{
    QTest::addColumn<RecordedEventKind>("kind");
    QTest::addColumn<QString>("name");
    for (const NamedKind &entry : onDiskKinds)
        QTest::newRow(entry.name) << entry.kind << QString::fromLatin1(entry.name);
}

// Goes from kind to name, from name to kind, and through the combined check, so a word changed on
// one side alone fails here.
void RecordedEventKindsTest::everyKindHasItsOnDiskName()
{
    QFETCH(RecordedEventKind, kind);
    QFETCH(QString, name);
    QCOMPARE(QString(recordedEventName(kind)), name);
    QCOMPARE(recordedEventKindNamed(name), std::optional(kind));
    QVERIFY(isRecordedEvent(name, kind));
}

// Counts on the enum values running from 0 to recordedEventKindCount - 1 without gaps, since each
// index is cast straight to a kind.
void RecordedEventKindsTest::everyKindIsListed()
{
    // A kind added to the enum without a row above would have no pinned name.
    std::set<RecordedEventKind> listed;
    for (const NamedKind &entry : onDiskKinds)
        listed.insert(entry.kind);
    // The failure message is the number of the absent kind, which is its position in the enum.
    for (int i = 0; i < recordedEventKindCount; ++i)
        QVERIFY2(listed.count(RecordedEventKind(i)), qPrintable(QString::number(i)));
}

void RecordedEventKindsTest::detailWordsHaveTheirOnDiskNames()
{
    const std::pair<CareState, const char *> states[] = {
        {CareState::onSchedule, "on_schedule"},
        {CareState::dueSoon, "due_soon"},
        {CareState::overdue, "overdue"},
        {CareState::severelyOverdue, "severely_overdue"},
        {CareState::paused, "paused"}};
    for (const auto &[state, name] : states) {
        QCOMPARE(QString(careStateName(state)), QLatin1String(name));
        QCOMPARE(careStateNamed(QString::fromLatin1(name)), std::optional(state));
    }

    // A zone has two words, one for each posture. For example, leftMiddle is zone_left_pelvis when
    // supine and zone_left_ischium when seated.
    struct Zone
    {
        CareZone zone;
        const char *supine;
        const char *seated;
    };
    const Zone zones[] = {
        {CareZone::sacral, "zone_sacrum", "zone_sacrum_coccyx"},
        {CareZone::leftMiddle, "zone_left_pelvis", "zone_left_ischium"},
        {CareZone::rightMiddle, "zone_right_pelvis", "zone_right_ischium"},
        {CareZone::leftThigh, "zone_left_posterior_thigh", "zone_left_thigh"},
        {CareZone::rightThigh, "zone_right_posterior_thigh", "zone_right_thigh"}};
    for (const Zone &zone : zones) {
        for (const auto &[mode, name] : {std::pair{PatientPostureMode::supine, zone.supine},
                                         std::pair{PatientPostureMode::seated, zone.seated}}) {
            QCOMPARE(QString(careZoneName(zone.zone, mode)), QLatin1String(name));
            // The word alone must give back both the zone and the posture, so no two of the ten
            // words may be equal. That is why the thighs differ as well: zone_left_posterior_thigh
            // is supine, zone_left_thigh is seated.
            QCOMPARE(careZoneNamed(QString::fromLatin1(name)), std::optional(std::pair{zone.zone, mode}));
        }
    }

    QCOMPARE(QString(postureModeName(PatientPostureMode::seated)), QStringLiteral("seated"));
    QCOMPARE(QString(postureModeName(PatientPostureMode::supine)), QStringLiteral("supine"));
    QCOMPARE(postureModeNamed(u"seated"), std::optional(PatientPostureMode::seated));
    QCOMPARE(postureModeNamed(u"supine"), std::optional(PatientPostureMode::supine));
}

void RecordedEventKindsTest::namesNotWrittenAreNotRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    // The catalog keys the names once were made from are not names.
    QTest::newRow("state key") << QStringLiteral("care_state_overdue");
    QTest::newRow("no zone key") << QStringLiteral("zone_no_reading");
    // Matching is case-sensitive: "note" is a kind, "Note" is not.
    QTest::newRow("other case") << QStringLiteral("Note");
    // The beginning that many kinds share must not match any of them.
    QTest::newRow("prefix only") << QStringLiteral("care_");
    // "overdue" is a state, but lookups do not trim, so the added space makes it unknown.
    QTest::newRow("trailing space") << QStringLiteral("overdue ");
    QTest::newRow("posture in another language") << QStringLiteral("sentado");
}

// Every row goes through all four lookups, because a word refused by one could still be taken by
// another.
void RecordedEventKindsTest::namesNotWrittenAreNotRead()
{
    QFETCH(QString, name);
    QCOMPARE(recordedEventKindNamed(name), std::nullopt);
    QCOMPARE(careStateNamed(name), std::nullopt);
    QVERIFY(!careZoneNamed(name));
    QCOMPARE(postureModeNamed(name), std::nullopt);
}

// Each row holds an event and the exact kind and details expected for it. The details are compared
// as text, so the order of the parts, the separators and the units are pinned too.
void RecordedEventKindsTest::careEventRoundTrip_data()
{
    QTest::addColumn<CareEvent>("event");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("details");

    // Sets every part this kind can show in these rows. The seated mode selects the ischium word
    // for leftMiddle, and the simulated flag adds a bare word at the end.
    CareEvent detected = careEvent(CareEvent::Kind::repositioningDetected,
                                   PatientPostureMode::seated);
    detected.zone = CareZone::leftMiddle;
    detected.fromPosition = BodyPosition::upright;
    detected.toPosition = BodyPosition::leaningLeft;
    detected.simulated = true;
    QTest::newRow("turn detected, seated") << detected << "reposition_detected"
                                           << "zone=zone_left_ischium; from=upright; "
                                              "to=leaning_left; simulated";

    // The same kind with zone and positions left at their defaults is written as mat_empty, and
    // must be read back to those same defaults.
    QTest::newRow("mat emptied") << careEvent(CareEvent::Kind::repositioningDetected)
                                 << "reposition_detected" << "mat_empty";
    QTest::newRow("turn logged") << careEvent(CareEvent::Kind::repositioningLogged)
                                 << "reposition_logged" << "";
    QTest::newRow("log not confirmed") << careEvent(CareEvent::Kind::loggedNotConfirmed)
                                       << "care_log_not_confirmed" << "";
    QTest::newRow("carer confirmed") << careEvent(CareEvent::Kind::loggedCarerConfirmed)
                                     << "care_log_carer_confirmed" << "";

    CareEvent undone = careEvent(CareEvent::Kind::loggedUndone);
    // 250 ms past the whole second, so the row fails if the written time loses its milliseconds.
    undone.countdownFrom = Timestamp(milliseconds(1'765'000'000'250));
    QTest::newRow("log undone") << undone << "care_log_undone"
                                << "countdown_from=2025-12-06T05:46:40.250Z";

    CareEvent state = careEvent(CareEvent::Kind::stateChanged);
    // The previous state is written first and the new one after the arrow; swapping them would
    // still parse but give a different event.
    state.previousState = CareState::overdue;
    state.state = CareState::severelyOverdue;
    QTest::newRow("state") << state << "care_state" << "overdue -> severely_overdue";

    CareEvent reminder = careEvent(CareEvent::Kind::alertReminder);
    reminder.state = CareState::overdue;
    QTest::newRow("reminder") << reminder << "care_alert_reminder" << "overdue";

    CareEvent acknowledged = careEvent(CareEvent::Kind::alertAcknowledged);
    acknowledged.state = CareState::severelyOverdue;
    QTest::newRow("acknowledged") << acknowledged << "care_alert_acknowledged"
                                  << "severely_overdue";

    CareEvent station = careEvent(CareEvent::Kind::stationAcknowledged);
    station.state = CareState::overdue;
    // The note carries the station's name, which is written after the state as station=station1.
    station.note = QStringLiteral("station1");
    QTest::newRow("station") << station << "care_station_acknowledged"
                             << "overdue; station=station1";

    CareEvent relief = careEvent(CareEvent::Kind::shortRelief);
    relief.zone = CareZone::sacral;
    // Written in seconds, as relief_s=300. The zone word is zone_sacrum because the helper's
    // default mode is supine.
    relief.relief = seconds(300);
    QTest::newRow("short relief") << relief << "care_short_relief"
                                  << "zone=zone_sacrum; relief_s=300";

    QTest::newRow("check mat") << careEvent(CareEvent::Kind::checkMat) << "care_check_mat" << "";

    // The details name the posture themselves, so this row is built seated to differ from the
    // supine mode that the round trip passes when reading it.
    CareEvent interval = careEvent(CareEvent::Kind::intervalChanged, PatientPostureMode::seated);
    interval.previousInterval = minutes(30);
    interval.interval = minutes(45);
    QTest::newRow("interval") << interval << "care_interval" << "seated 30 -> 45 min";

    CareEvent reddened = careEvent(CareEvent::Kind::skinCheck);
    reddened.site = SkinSite::left;
    reddened.reddened = true;
    QTest::newRow("skin reddened") << reddened << "care_skin_check" << "site=left; reddened";
    // Copied from the reddened event, so the two rows differ in the flag alone and must differ in
    // the last word alone.
    CareEvent cleared = reddened;
    cleared.reddened = false;
    QTest::newRow("skin cleared") << cleared << "care_skin_check" << "site=left; cleared";
}

// Writes an event to its record, checks the text, and reads it back. The time and the posture to
// read under are passed beside the record, since the details do not hold the event's own time.
void RecordedEventKindsTest::careEventRoundTrip()
{
    QFETCH(CareEvent, event);
    QFETCH(QString, kind);
    QFETCH(QString, details);

    const std::optional<RecordedCareEvent> record = recordedCareEvent(event);
    // Must come before the record is dereferenced: QVERIFY leaves the test when the optional is
    // empty.
    QVERIFY(record);
    QCOMPARE(record->kind, kind);
    QCOMPARE(record->details, details);
    QVERIFY(isCareRecordKind(record->kind));

    // Read back under the other posture: a record that names its posture keeps it.
    const PatientPostureMode readMode = event.kind == CareEvent::Kind::intervalChanged
                                            ? PatientPostureMode::supine
                                            : event.mode;
    const std::optional<CareEvent> read
        = careEventFromRecord(record->kind, record->details, event.time, readMode, std::nullopt);
    QVERIFY(read);
    // For the interval row the reader was given supine, so equality with the seated event shows
    // that the posture came from the words "seated 30 -> 45 min".
    QCOMPARE(*read, event);
}

// No application object is created; the tests here only convert values and text.
QTEST_APPLESS_MAIN(RecordedEventKindsTest)
#include "recorded_event_kinds_test.moc"
