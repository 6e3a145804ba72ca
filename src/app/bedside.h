#pragma once

#include "models/mat_reading.h"
#include "models/reposition_settings.h"
#include "viewmodels/dashboard_controller.h"

#include <QLocale>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class CareController;
class Recorder;
class RecordingLink;

// Makes the bedside's controller for a locale. Tests hand in one that uses a loopback default URL
// and scripted channels; none makes the production controller.
using DashboardControllerFactory
    = std::function<std::unique_ptr<DashboardController>(const QLocale &locale)>;

// One bed's view-models and how they are joined, with or without a window: the device's
// controller, the care model that follows its readings (on the controller's clock) and, once
// given, the recorder that keeps both. The window (through BedsideWiring) and the bedside without
// a screen are built on it, so that both record and judge the same way.
class Bedside final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Bedside)

public:
    // How the bedside starts: by connecting to the controller's URL, or with the built-in
    // simulation and no connection attempt at all.
    enum class Start { connect, simulate };

    Bedside(const QLocale &locale, const DashboardControllerFactory &controllerFactory,
            const RepositionSettings &careSettings = {}, QObject *parent = nullptr);
    // Stops recording and disposes the controller: the socket closes, no timer fires afterwards.
    ~Bedside() override;

    DashboardController &controller() const { return *m_controller; }
    CareController &care() const { return *m_care; }

    // Records every published reading, the link, posture and language events, the care events
    // and, as each session starts, the care plan in force. None stops recording. The recorder
    // must outlive the bedside (or be replaced first).
    void setRecorder(Recorder *recorder);
    Recorder *recorder() const { return m_recorder; }

    // Connects, or starts the simulation.
    void start(Start start);

signals:
    // The controller's own, passed on before the care model takes them in: whatever shows the
    // bedside has shown a reading (and said its pressure) before the care model moves on it, as
    // a carer hears them.
    void changed();
    void readingPublished(const MatReading &reading);

private:
    void refreshCareInputs();

    std::unique_ptr<DashboardController> m_controller;
    std::unique_ptr<CareController> m_care;
    std::optional<MatReading> m_latestReading;
    Recorder *m_recorder = nullptr;
    std::unique_ptr<RecordingLink> m_recordingLink;
};
