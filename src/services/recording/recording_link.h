#pragma once

#include "models/enums.h"

#include <QLocale>
#include <QObject>

class DashboardController;
class MatReading;
class Recorder;

// Feeds the dashboard's recording: every published reading with its source (the device URL, or
// "simulation" for the built-in simulation), and the events around it: the link lost (with the
// error text) and back, posture mode and language changes. Both objects must outlive the link.
class RecordingLink final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingLink)

public:
    RecordingLink(DashboardController &controller, Recorder &recorder, QObject *parent = nullptr);

private:
    void recordReading(const MatReading &reading);
    void recordChanges();

    DashboardController &m_controller;
    Recorder &m_recorder;
    Esp32ConnectionStatus m_status;
    PatientPostureMode m_posture;
    QLocale::Language m_language;
    bool m_wasConnected = false;
    bool m_lost = false;
};
