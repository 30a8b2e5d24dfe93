// Run with --benchmark_repetitions=5 on a busy machine: the ratios use the fastest repetition,
// and BM_DecodeBesideParse gives the same ratio paired run by run (min / median / max).
// Decoding speed of status replies beside simdjson's own parse (the floor) and QJsonDocument
// (the baseline), and an engine round trip beside spawning /bin/true through the same runner.
#include "core/engine/EngineBridge.h"
#include "core/engine/RecordDecoder.h"
#include "support/ProcessMemory.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace gantrix;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A status reply of about `bytes` bytes, shaped like the engine's: a full snapshot and long
// audit, checkpoint, MCP traffic and recent-event lists with varied values.
QByteArray statusPayload(qsizetype bytes)
{
    QByteArray audit, recent, mcp, buckets;
    QByteArray head
        = R"({"version":"1.4.2","hud_connected":true,"socket_path":"/home/u/Library/Application Support/Gantrix/approval.sock",)"
          R"("policy":{"mode":"active","allowed_roots":["/home/u/src"],"allow_rules":[{"id":"r1","pattern":"npm test","created_ms":1700000000000}]},)";
    const QByteArray totals
        = R"({"events":42,"commands":40,"batches":7,"dag_batches":2,"turns_avoided":11,"avg_batch_size":5.5,)"
          R"("builtin_jobs":30,"external_jobs":10,"builtin_pct":75.0,"failed_jobs":1,"timed_out_jobs":0,)"
          R"("reaped_helpers":3,"web_hits":4,"web_cached":2,"effective_raw_b":900000,"web_raw_b":1000,)"
          R"("sent_b":300000,"bytes_saved":600000,"web_trimmed_b":500,"shell_trimmed_b":599500,)"
          R"("compression_ratio":3.0,"est_tokens_saved":150000,"median_ms":12,"p95_ms":80,"total_exec_ms":4000,)"
          R"("spills":1,"host_spill_risks":0,"secrets_redacted":2,"threats_blocked":1,"est_usd_saved":0.45})";
    qint64 n = 0;
    auto size = [&] { return head.size() + audit.size() + recent.size() + mcp.size() + buckets.size(); };
    while (size() < bytes) {
        const QByteArray i = QByteArray::number(n);
        const QByteArray ts = QByteArray::number(1700000000000LL + n * 977);
        auto sep = [](QByteArray &list) { list += list.isEmpty() ? "" : ","; };
        sep(audit);
        audit += R"({"id":"evt-)" + i + R"(","ts":)" + ts
            + R"(,"action":"blocked","client":"claude-code","project":"project-)" + QByteArray::number(n % 17)
            + R"(","risk_level":"high","command_preview":"git push --force origin main # )" + i
            + R"(","reasons":["force push to a protected branch","outside the workspace fence"],"categories":["git","destructive"],"secret_count":)"
            + QByteArray::number(n % 3) + "}";
        sep(recent);
        recent += R"({"ts":)" + ts
            + R"(,"client":"cursor","project":"billing-service","tool":"Bash","ops":["read","rg","sed"],)"
              R"("op_sig":"read+rg+sed","jobs":3,"failed":0,"effective_raw_b":)"
            + QByteArray::number(n * 31 % 100000) + R"(,"sent_b":)" + QByteArray::number(n * 7 % 30000) + R"(,"ms":)"
            + QByteArray::number(n % 900) + R"(,"secrets_redacted":0,"threats_blocked":0})";
        sep(mcp);
        mcp += R"({"id":"mcp-)" + i + R"(","ts":)" + ts
            + R"(,"server":"filesystem","tool":"read_file","client":"claude-desktop",)"
              R"("action":"allowed","latency_ms":)"
            + QByteArray::number(n % 250)
            + R"(,"raw_bytes":40960,"sent_bytes":12288,)"
              R"("secrets_scrubbed":0,"args_preview":"{\"path\":\"/home/u/src/app/main.cpp\"}","reason":"within the fence"})";
        if (n % 8 == 0) {
            sep(buckets);
            buckets += R"({"start_ms":)" + ts + R"(,"end_ms":)" + ts
                + R"(,"events":12,"commands":11,"turns_avoided":3,)"
                  R"("bytes_saved":64000,"sent_b":22000,"spills":0,"failures":1})";
        }
        ++n;
    }
    return head + R"("snapshot":{"window":"24h","now_ms":1700000600000,"total_ledger_events":)" + QByteArray::number(n)
        + R"(,"filtered_events":)" + QByteArray::number(n) + R"(,"totals":)" + totals + R"(,"buckets":[)" + buckets
        + R"(],"by_client":[],"by_project":[],"alerts":[],"recent":[)" + recent + R"(]},"audit":[)" + audit
        + R"(],"mcp_events":[)" + mcp + "]}";
}

const QByteArray &payload(int megabytes)
{
    static std::map<int, QByteArray> cache;
    auto it = cache.find(megabytes);
    if (it == cache.end())
        it = cache.emplace(megabytes, statusPayload(qsizetype(megabytes) * 1024 * 1024)).first;
    return it->second;
}

void BM_Decode(benchmark::State &state)
{
    const QByteArray &json = payload(int(state.range(0)));
    if (!decodeRecord<GantrixStatusPayload>(json).value)
        state.SkipWithError("the payload does not decode");
    for (auto _ : state) {
        auto result = decodeRecord<GantrixStatusPayload>(json);
        benchmark::DoNotOptimize(result);
        // Freeing the record is not decoding: the store frees a replaced status on a worker
        // thread. BM_DecodeAndFree below keeps it in.
        state.PauseTiming();
        result = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
}

// Decoding and simdjson's parse of the same bytes, one after the other in each iteration, so
// both see the same load: "ratio" is the median decode over the median parse, "best" and
// "worst" the extreme single pairs. The record is freed outside the timing, as in BM_Decode.
void BM_DecodeBesideParse(benchmark::State &state)
{
    const QByteArray &json = payload(int(state.range(0)));
    simdjson::dom::parser parser;
    std::vector<double> decodes, parses, pairs;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        auto result = decodeRecord<GantrixStatusPayload>(json);
        benchmark::DoNotOptimize(result);
        const double decode = double(clock.nsecsElapsed());
        state.PauseTiming();
        result = {};
        state.ResumeTiming();
        clock.start();
        simdjson::dom::element root;
        auto error = parser.parse(json.constData(), size_t(json.size())).get(root);
        benchmark::DoNotOptimize(error);
        benchmark::DoNotOptimize(root);
        const double parse = double(clock.nsecsElapsed());
        decodes.push_back(decode);
        parses.push_back(parse);
        pairs.push_back(decode / parse);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["ratio"] = median(parses) > 0 ? median(decodes) / median(parses) : 0.0;
    state.counters["best"] = pairs.empty() ? 0.0 : *std::min_element(pairs.begin(), pairs.end());
    state.counters["worst"] = pairs.empty() ? 0.0 : *std::max_element(pairs.begin(), pairs.end());
}

void BM_DecodeAndFree(benchmark::State &state)
{
    const QByteArray &json = payload(int(state.range(0)));
    for (auto _ : state) {
        auto result = decodeRecord<GantrixStatusPayload>(json);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
}

// Resident memory a decode leaves behind on a worker thread that stays alive, as the pool's do:
// "held" with the decoded record kept (as the store keeps a status), "freed" once it is
// released on that thread. MiB over the process before the worker started; one run per size.
// A large reply's parse buffers are kept for half a second for the next reply, then unmapped:
// every reading here is taken past that, as a poll two seconds later would find it.
void BM_WorkerDecodeResident(benchmark::State &state)
{
    const QByteArray &json = payload(int(state.range(0)));
    const qint64 pid = QCoreApplication::applicationPid();
    const auto pastKeptBuffers = [] { std::this_thread::sleep_for(1s); };
    for (auto _ : state) {
        pastKeptBuffers();
        const double before = bench::readMemory(pid).value_or(bench::Memory{}).rssMb;
        std::promise<void> decoded, release, freed, exit;
        std::thread worker([&] {
            auto result = decodeRecord<GantrixStatusPayload>(json);
            benchmark::DoNotOptimize(result);
            decoded.set_value();
            release.get_future().wait();
            result = {};
            freed.set_value();
            exit.get_future().wait();
        });
        decoded.get_future().wait();
        pastKeptBuffers();
        const double held = bench::readMemory(pid).value_or(bench::Memory{}).rssMb;
        release.set_value();
        freed.get_future().wait();
        const double after = bench::readMemory(pid).value_or(bench::Memory{}).rssMb;
        exit.set_value();
        worker.join();
        state.counters["held_MiB"] = held - before;
        state.counters["freed_MiB"] = after - before;
    }
}

void BM_SimdjsonParse(benchmark::State &state)
{
    const QByteArray &json = payload(int(state.range(0)));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        auto error = parser.parse(json.constData(), size_t(json.size())).get(root);
        benchmark::DoNotOptimize(error);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
}

void BM_QJsonDocument(benchmark::State &state)
{
    const QByteArray &json = payload(int(state.range(0)));
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(json);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
}

void BM_StatusRoundTrip(benchmark::State &state)
{
    EngineBridge bridge(QStringLiteral(GANTRIX_STANDIN_PATH));
    for (auto _ : state) {
        QFuture<GantrixStatusPayload> f = bridge.fetchStatus(u"24h"_s);
        f.waitForFinished();
        benchmark::DoNotOptimize(f.result());
    }
}

// The same engine run without decoding its reply: what the stand-in itself costs.
void BM_StatusRunOnly(benchmark::State &state)
{
    EngineBridge bridge(QStringLiteral(GANTRIX_STANDIN_PATH));
    for (auto _ : state) {
        QFuture<QByteArray> f = bridge.run(commands::fetchStatus(u"24h"_s));
        f.waitForFinished();
        benchmark::DoNotOptimize(f.result());
    }
}

void BM_TrueRoundTrip(benchmark::State &state)
{
    EngineBridge bridge(u"/bin/true"_s);
    for (auto _ : state) {
        QFuture<QByteArray> f = bridge.run({u"status"_s, u"--window"_s, u"24h"_s, u"--json"_s}, std::nullopt, 10s);
        f.waitForFinished();
        benchmark::DoNotOptimize(f.result());
    }
}

BENCHMARK(BM_Decode)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndFree)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBesideParse)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkerDecodeResident)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonParse)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QJsonDocument)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatusRunOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrueRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's real time per iteration (seconds) so the ratios can be printed after.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            // With --benchmark_repetitions, the fastest repetition: the least disturbed by load.
            const double t = run.real_accumulated_time / double(run.iterations);
            auto [it, fresh] = seconds.emplace(run.benchmark_name(), t);
            if (!fresh)
                it->second = std::min(it->second, t);
            if (auto r = run.counters.find("ratio"); r != run.counters.end())
                pairedRatios[run.benchmark_name()].push_back(r->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
    std::map<std::string, std::vector<double>> pairedRatios;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("GANTRIX_STANDIN_STATE", QFile::encodeName(home.path() + u"/standin-state.json"_s));

    // The app decodes in a process of many threads: glibc's malloc skips its locking only while
    // a process has one, which would time the decode faster here than it runs there, and would
    // change the figures at the first benchmark that starts a thread.
    std::promise<void> finished;
    std::thread second([done = finished.get_future()] { done.wait(); });

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto &t = reporter.seconds;
    std::printf("\nRatios\n");
    for (const char *mb : {"1", "10"}) {
        const std::string size = mb;
        const double decode = t["BM_Decode/" + size], floor = t["BM_SimdjsonParse/" + size],
                     baseline = t["BM_QJsonDocument/" + size], withFree = t["BM_DecodeAndFree/" + size];
        if (decode > 0 && floor > 0 && baseline > 0) {
            const double bytes = double(payload(std::stoi(size)).size());
            std::printf("  %2s MB status: decode %.0f MB/s, simdjson parse %.0f MB/s, QJsonDocument %.0f MB/s; "
                        "decode / floor = %.2fx (target <= 3x), QJsonDocument / decode = %.2fx\n",
                mb, bytes / decode / 1e6, bytes / floor / 1e6, bytes / baseline / 1e6, decode / floor,
                baseline / decode);
            if (withFree > 0)
                std::printf("        decoding and freeing the record: %.2fx the floor\n", withFree / floor);
        }
        if (auto r = reporter.pairedRatios.find("BM_DecodeBesideParse/" + size); r != reporter.pairedRatios.end()) {
            std::vector<double> v = r->second;
            std::sort(v.begin(), v.end());
            std::printf("        paired run by run, decode / floor over %zu repetitions: min %.2fx, median %.2fx, "
                        "max %.2fx\n",
                v.size(), v.front(), v[v.size() / 2], v.back());
        }
    }
    const double status = t["BM_StatusRoundTrip/real_time"], floor = t["BM_TrueRoundTrip/real_time"];
    const double runOnly = t["BM_StatusRunOnly/real_time"];
    if (status > 0 && floor > 0)
        std::printf("  status round trip %.2f ms, /bin/true through the runner %.2f ms: +%.2f ms (target <= 2 ms)\n",
            status * 1e3, floor * 1e3, (status - floor) * 1e3);
    if (status > 0 && runOnly > 0 && floor > 0)
        std::printf(
            "    of which the stand-in process itself %.2f ms, decoding its reply and handing it over %.2f ms\n",
            (runOnly - floor) * 1e3, (status - runOnly) * 1e3);
    benchmark::Shutdown();
    finished.set_value();
    second.join();
    return 0;
}
