#pragma once

#include "app/bedside.h"
#include "viewmodels/dashboard_controller.h"

#include <QLocale>
#include <QObject>
#include <QPointer>

class DashboardScreen;
class Recorder;
class Theme;

// A bedside shown on a dashboard screen: builds both, joins what the screen's panels ask for
// (connect, simulate, posture, history window, the care strip's actions, notes, the replay bar)
// to the view-models, keeps the screen up to date with them, and starts the bedside. The window
// (App) holds one; tests and benchmarks build one without a window.
class BedsideWiring final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BedsideWiring)

public:
    // `theme` must outlive the screen.
    BedsideWiring(const Theme &theme, const QLocale &locale,
                  const DashboardControllerFactory &controllerFactory = {},
                  Bedside::Start start = Bedside::Start::connect, QObject *parent = nullptr);
    // The screen goes first (unless a window already deleted it), then the bedside.
    ~BedsideWiring() override;

    // Without a parent until a window takes it.
    DashboardScreen &screen() const { return *m_screen; }
    Bedside &bedside() const { return *m_bedside; }
    DashboardController &controller() const { return m_bedside->controller(); }

    // The recording of the bedside, shown on the screen (see Bedside::setRecorder).
    void setRecorder(Recorder *recorder);
    // The application's language changed: the screen and then the controller take it; a
    // language already shown changes nothing.
    void setLocale(const QLocale &locale);
    // Applies the text of the URL field (Apply URL, Enter in the field).
    ApplyUrlResult applyTypedSocketUrl();

private:
    void addNote();

    std::unique_ptr<Bedside> m_bedside;
    QPointer<DashboardScreen> m_screen;
};
