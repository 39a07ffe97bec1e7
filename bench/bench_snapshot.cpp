// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombrevale
//
// One full snapshot with owning PIDs while N extra established loopback connections are
// held open, against `ss -tuanp` at the same N (its output thrown away). Run it alone on
// a quiet machine: both sides walk every process's descriptors.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <deque>

#include "connection_pool.h"
#include "monitor/connection_snapshot.h"

namespace {

using vanto::bench::Pool;
using vanto::bench::RunQuietly;

void BM_Snapshot(benchmark::State& state) {
    if (!Pool().Resize(static_cast<std::size_t>(state.range(0)))) {
        state.SkipWithError("could not open the connections (open-file limit?)");
        return;
    }
    vanto::TConnectionArray snap;
    for (auto _ : state) {
        vanto::TakeSnapshot(snap);
        benchmark::DoNotOptimize(snap.data());
    }
    state.counters["rows"] = static_cast<double>(snap.size());
}

// The same with one new connection before each snapshot and the oldest of a few closed, as a
// busy machine has them: what finding the owners of new sockets adds to a refresh. This
// process holds the whole pool, as a browser or a server holds its sockets.
void BM_SnapshotChurn(benchmark::State& state) {
    if (!Pool().Resize(static_cast<std::size_t>(state.range(0)))) {
        state.SkipWithError("could not open the connections (open-file limit?)");
        return;
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.3", &a.sin_addr);
    socklen_t len = sizeof a;
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        state.SkipWithError("no listener on 127.0.0.3");
        close(listener);
        return;
    }
    std::deque<int> open;
    vanto::TConnectionArray snap;
    vanto::TakeSnapshot(snap);
    for (auto _ : state) {
        state.PauseTiming();
        const int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(c, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
            open.push_back(c);
            open.push_back(accept(listener, nullptr, nullptr));
        } else {
            close(c);
        }
        while (open.size() > 6) {
            if (open.front() >= 0) close(open.front());
            open.pop_front();
        }
        state.ResumeTiming();
        vanto::TakeSnapshot(snap);
        benchmark::DoNotOptimize(snap.data());
    }
    for (const int fd : open)
        if (fd >= 0) close(fd);
    close(listener);
}

void BM_SsTuanp(benchmark::State& state) {
    if (!Pool().Resize(static_cast<std::size_t>(state.range(0)))) {
        state.SkipWithError("could not open the connections (open-file limit?)");
        return;
    }
    char ss[] = "ss", opts[] = "-tuanp";
    char* argv[] = {ss, opts, nullptr};
    for (auto _ : state) {
        if (!RunQuietly(argv)) {
            state.SkipWithError("ss not found (package iproute2)");
            break;
        }
    }
}

}  // namespace

// Both at each N before the pool grows to the next.
BENCHMARK(BM_Snapshot)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SsTuanp)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Snapshot)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SnapshotChurn)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SsTuanp)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Snapshot)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SnapshotChurn)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SsTuanp)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
