#pragma once

// What a screen's test includes: the controller on fakes (tests/support), the screen it is given
// to and the app's wiring that joins them, and a dashboard recording into a folder.

#include "app/bedside_wiring.h"
#include "services/recording/recorder.h"
#include "support/fake_controller.h"
#include "viewmodels/controller_test_support.h"
#include "views/dashboard_screen.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/theme.h"

#include <QLocale>

#include <memory>

// Recording into `dataDir` with the recorder's own defaults otherwise.
inline RecordingSettings recordingSettingsIn(const QString &dataDir)
{
    RecordingSettings settings;
    settings.dataDir = dataDir;
    return settings;
}

// A dashboard on the app's wiring, on the fake device's channels and the manual clock, recording
// with `settings`. The screen goes before the recorder, as in the window.
struct RecordedScreen
{
    RecordedScreen(const RecordingSettings &settings, const QLocale &locale)
        : clock(std::make_shared<ManualClock>())
        , theme(loadFonts())
        , recorder(std::make_unique<Recorder>(settings, *clock))
        , bedside(std::make_unique<BedsideWiring>(theme, locale,
                                                  fakeControllerFactory(channels, clock)))
        , screen(&bedside->screen())
    {
        bedside->setRecorder(recorder.get());
    }

    ~RecordedScreen()
    {
        bedside.reset();
        recorder.reset();
    }

    FakeChannels channels;
    std::shared_ptr<ManualClock> clock;
    Theme theme;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<BedsideWiring> bedside;
    DashboardScreen *screen;
};
