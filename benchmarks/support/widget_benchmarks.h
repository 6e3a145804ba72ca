#pragma once

// The main() of a Google Benchmark program that measures widgets: a QApplication (offscreen
// unless a platform is chosen) and one fixture made in it before the first benchmark and
// destroyed before the application, so that every benchmark reuses the same fonts, theme and
// laid-out widgets.

#include "harness.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace bench {

template<typename Fixture>
int runWidgetBenchmarks(int argc, char **argv, Fixture *&fixture)
{
    offscreenUnlessChosen();
    QApplication application(argc, argv);
    auto owned = std::make_unique<Fixture>();
    fixture = owned.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}

} // namespace bench
