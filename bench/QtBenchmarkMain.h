// The main of a benchmark whose code needs a Qt application object (decks and sources post their
// loading work to its event loop).
#pragma once

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#define PRASKET_QT_BENCHMARK_MAIN()               \
    int main(int argc, char** argv)               \
    {                                             \
        QCoreApplication application(argc, argv); \
        benchmark::Initialize(&argc, argv);       \
        benchmark::RunSpecifiedBenchmarks();      \
        benchmark::Shutdown();                    \
        return 0;                                 \
    }
