#pragma once

#include "core/enums.h"

#include <QLocale>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class DashboardController;
class MatReading;
class Recorder;
class TimerHandle;

// Feeds the dashboard's recording: every published reading with its source (the device URL, or
// "simulation" for the built-in simulation), and the events around it: the link lost (with the
// error text) and back, posture mode and language changes, and discarded frames. Both objects
// must outlive the link.
//
// Discarded frames come in bursts (a device sending garbage five times a second): they are
// recorded as at most one `discarded_data` event per discardSpacing, each with the number of
// frames it stands for, so that nothing is lost and the record is not flooded.
class RecordingLink final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingLink)

public:
    static constexpr std::chrono::seconds discardSpacing{1};

    RecordingLink(DashboardController &controller, Recorder &recorder, QObject *parent = nullptr);
    // Records the discarded frames still waiting for their event.
    ~RecordingLink() override;

private:
    void recordReading(const MatReading &reading);
    void recordChanges();
    void frameDiscarded(const QString &reason);
    void recordDiscarded();

    DashboardController &m_controller;
    Recorder &m_recorder;
    Esp32ConnectionStatus m_status;
    PatientPostureMode m_posture;
    QLocale::Language m_language;
    bool m_wasConnected = false;
    bool m_lost = false;
    qint64 m_discardedPending = 0;
    QString m_discardReason;
    std::optional<std::chrono::nanoseconds> m_lastDiscardEvent;
    std::unique_ptr<TimerHandle> m_discardTimer;
};
