// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombrevale
//
// One update check, with its own time-outs (10 s without progress, 30 s in all), against a
// local plain-HTTP server that never ends its reply: header lines of 1 KB without end, one
// header line without end, chunks without end. Reported: what the server got to send before
// the client hung up (sent_MB), and how far the process's peak memory rose (peak_rss_MB);
// an ordinary reply beside them for what any first check costs. Run each on its own
// (--benchmark_filter), as the peak is the process's.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#ifdef __linux__
#include <sys/resource.h>
#endif

#include <string>

#include "qt/plain_test_server.h"
#include "update/qt/U_Orvo_Lite.h"

using namespace vanto;
using vanto::testing::PlainTestServer;

namespace {

double PeakRssMB() {
#ifdef __linux__
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // KiB here
#else
    return 0;
#endif
}

void RunCheck(benchmark::State& state, const QByteArray& start, const QByteArray& repeat, bool valid = false) {
    double sent = 0;
    const double rss_before = PeakRssMB();
    for (auto _ : state) {
        // Capped at 4 GB: a client that reads on meets its time-out first.
        PlainTestServer server([&](const QByteArray&) {
            return PlainTestServer::Answer{start, repeat, qint64(4) << 30};
        });
        TOrvoLite checker(nullptr, "Vantoscope");
        checker.SetIdentitySource([](const std::string&) { return TUpdateIdentity{"Vantoscope", "Ombrevale", "1.0"}; });
        checker.SetServiceBase(server.Base());
        QObject owner;
        bool done = false;
        checker.Check("/x", &owner, [&](TOrvoLite&) { done = true; });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (int i = 0; i < 100 && server.OpenConnections() > 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (checker.ReplyValid != valid) state.SkipWithError("the reply was not taken as it should be");
        sent += static_cast<double>(server.BytesSent()) / (1024.0 * 1024.0);
    }
    state.counters["sent_MB"] = benchmark::Counter(sent, benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_MB"] = PeakRssMB() - rss_before;
}

void BM_OrdinaryReply(benchmark::State& state) {
    RunCheck(state, "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n1.8.5.0", {}, true);
}
BENCHMARK(BM_OrdinaryReply)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EndlessHeaderLines(benchmark::State& state) {
    RunCheck(state, "HTTP/1.1 200 OK\r\n", "X-Padding: " + QByteArray(1010, 'a') + "\r\n");
}
BENCHMARK(BM_EndlessHeaderLines)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EndlessHeaderLine(benchmark::State& state) {
    RunCheck(state, "HTTP/1.1 200 OK\r\nX-Padding: ", QByteArray(1024, 'a'));
}
BENCHMARK(BM_EndlessHeaderLine)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EndlessChunks(benchmark::State& state) {
    RunCheck(state, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
               "400\r\n" + QByteArray(1024, '9') + "\r\n");
}
BENCHMARK(BM_EndlessChunks)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
