#pragma once
// The frame of the log-editing benchmarks: an offscreen Qt application with the program folder in
// a temporary folder, the runs reported with their times kept, then the ratios the driver prints.

#include "bench/ratioReporter.h"

#include <QApplication>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace benchlog {

inline int runOffscreenBenchmarks(int argc, char** argv, const QString& programFolder,
                                  const std::function<void(const benchratio::RatioReporter&)>& ratios) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("CORVANE_HOME", QFile::encodeName(programFolder));
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QApplication app(qargc, qargv);
    benchmark::Initialize(&argc, argv);
    benchratio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (real time):\n");
    ratios(reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace benchlog
