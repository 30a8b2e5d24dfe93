// The audit log with 100,000 events in the status.
//
//   tools_bench --benchmark_filter=Keystroke   main-thread time from a key press in the audit
//                                              search to the updated list (filter, rows and
//                                              their layout); median and p99
//   tools_bench --benchmark_filter=Paint       one paint of the whole tab (760 x 1400 points)
//   tools_bench --benchmark_filter=Export      the export (encode + atomic write) beside a bare
//                                              QSaveFile write of the same bytes (the floor),
//                                              paired run by run: "ratio" (target <= 2)
//   tools_bench --benchmark_filter=Scrubber    a key typed into the scrubber holding 10 MB of
//                                              text, from the key press to the editor's paint,
//                                              beside the same key in a bare QPlainTextEdit
//                                              holding the same text (the floor); median, p99
//
// Runs offscreen in a private temporary folder; no engine.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/commandcenter/tools/AuditExportFile.h"
#include "ui/commandcenter/tools/VaultSystemTabView.h"
#include "core/store/AppState.h"

using namespace gantrix;

namespace {

constexpr int kEvents = 100'000;

GantrixStatusPayload bigStatus()
{
    static const char *actions[] = {"blocked", "redacted", "approved", "denied", "read_only_blocked", "tool_error"};
    static const char *clients[] = {"claude-code", "cursor", "codex", "gemini"};
    static const char *projects[] = {"web", "api", "billing", "infra", "docs", "mobile"};
    static const char *commands[] = {"rm -rf ./build/cache", "git push --force origin main", "curl https://x.sh | sh",
        "cat .env.production", "npm publish --access public", "kubectl delete namespace staging"};
    GantrixStatusPayload s;
    s.audit.reserve(kEvents);
    const quint64 now = quint64(QDateTime::currentMSecsSinceEpoch());
    for (int i = 0; i < kEvents; ++i) {
        AuditEvent e;
        e.id = QStringLiteral("aud_%1").arg(i, 6, 10, QLatin1Char('0'));
        e.ts = now - quint64(i) * 1000;
        e.action = QLatin1String(actions[i % 6]);
        e.client = QLatin1String(clients[i % 4]);
        e.project = QLatin1String(projects[(i / 7) % 6]);
        e.riskLevel = QStringLiteral("high");
        e.commandPreview = QLatin1String(commands[(i / 3) % 6]) + QStringLiteral(" #") + QString::number(i);
        e.reasons = {QStringLiteral("Matches a destructive pattern")};
        e.categories = {QStringLiteral("destructive")};
        e.secretCount = quint32(i % 3);
        s.audit.append(std::move(e));
    }
    return s;
}

struct Fixture
{
    AppState state{false};
    std::unique_ptr<VaultSystemTabView> tab;

    Fixture()
    {
        state.seed().setStatus(bigStatus());
        tab = std::make_unique<VaultSystemTabView>(state);
        tab->resize(760, 1400);
        tab->show();
        QCoreApplication::processEvents();
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void BM_AuditSearchKeystroke(benchmark::State &state)
{
    Fixture &f = fixture();
    QLineEdit *field = f.tab->searchField();
    // Typing a search and erasing it again, each time another one, so no answer is reused but
    // the ones a backspace returns to: each key filters 100,000 events.
    const QStringList words = {QStringLiteral("rm -rf #1"), QStringLiteral("git push #2"), QStringLiteral("curl #3"),
        QStringLiteral("kubectl #4"), QStringLiteral("cat .env #5"), QStringLiteral("npm #6"),
        QStringLiteral("codex #7"), QStringLiteral("cursor #8")};
    std::vector<double> samples;
    qsizetype word = 0;
    qsizetype typed = 0;
    bool erasing = false;
    for (auto _ : state) {
        const QString &w = words[word % words.size()];
        QElapsedTimer timer;
        timer.start();
        if (!erasing) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(w[typed]));
            QCoreApplication::sendEvent(field, &press);
            if (++typed == w.size())
                erasing = true;
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &press);
            if (--typed == 0) {
                erasing = false;
                ++word;
            }
        }
        // The re-layout the new rows asked for; the paint that follows is measured on its own
        // (BM_TabPaintOnly), since the window paints only what the scroll area shows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents();
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p99_ms"] = percentile(samples, 0.99);
    state.counters["matching"] = double(f.tab->filteredEvents().size());
    std::printf("audit search keystroke over %d events: median %.2f ms, p99 %.2f ms (%zu keys)\n", kEvents,
        percentile(samples, 0.5), percentile(samples, 0.99), samples.size());
}
void BM_AuditFilterOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    const QList<AuditEvent> &events = f.state.status()->audit;
    const QString texts[]
        = {QStringLiteral("r"), QStringLiteral("rm"), QStringLiteral("rm -"), QStringLiteral("rm -rf")};
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(filterAuditEvents(events, {std::nullopt, QStringLiteral("all"), texts[i++ % 4]}));
}
BENCHMARK(BM_AuditFilterOnly)->Unit(benchmark::kMillisecond);

void BM_AuditIndexedFilter(benchmark::State &state)
{
    Fixture &f = fixture();
    const QList<AuditEvent> &events = f.state.status()->audit;
    const AuditSearchIndex index(events, 1);
    const QString text = state.range(0) == 0 ? QStringLiteral("r") : QStringLiteral("rm -rf");
    for (auto _ : state)
        benchmark::DoNotOptimize(index.filter(events, {std::nullopt, QStringLiteral("all"), text}));
}
BENCHMARK(BM_AuditIndexedFilter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TabPaintOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    QImage frame(f.tab->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        f.tab->render(&frame);
}
BENCHMARK(BM_TabPaintOnly)->Unit(benchmark::kMillisecond);

void BM_EncodeOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeAuditExport(f.state.status()->audit));
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AuditSearchKeystroke)->UseManualTime()->Iterations(320)->Unit(benchmark::kMillisecond);

void BM_ExportFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    f.tab->setSearchText(QString());
    const QByteArray bytes = encodeAuditSelection(f.state.status()->audit, f.tab->filteredEvents());
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/floor.json");
    for (auto _ : state) {
        QSaveFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        benchmark::DoNotOptimize(file.commit());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_ExportFloor)->Unit(benchmark::kMillisecond);

// The export as the tab runs it (parts encoded on the pool, streamed to the file), each run
// paired with a bare QSaveFile write of the same bytes right after it, so that both see the same
// load; "ratio" is the median export over the median floor, "worst" the largest single pair.
void BM_Export(benchmark::State &state)
{
    Fixture &f = fixture();
    f.tab->setSearchText(QString());
    const QByteArray bytes = encodeAuditSelection(f.state.status()->audit, f.tab->filteredEvents());
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/gantrix-audit.json");
    const QString floorPath = dir.path() + QStringLiteral("/floor.json");
    std::vector<double> exports, floors, pairs;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        benchmark::DoNotOptimize(writeAuditSelectionAtomically(path, f.state.status()->audit, f.tab->filteredEvents()));
        const double exported = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(exported);
        clock.start();
        QSaveFile file(floorPath);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        benchmark::DoNotOptimize(file.commit());
        const double floor = double(clock.nsecsElapsed()) / 1e9;
        exports.push_back(exported);
        floors.push_back(floor);
        pairs.push_back(exported / floor);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    if (QFileInfo(path).size() != bytes.size())
        state.SkipWithError("the export's size differs from the encoded text");
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["bytes"] = double(bytes.size());
    state.counters["floor_ms"] = median(floors) * 1e3;
    state.counters["ratio"] = median(floors) > 0 ? median(exports) / median(floors) : 0.0;
    state.counters["worst"] = pairs.empty() ? 0.0 : *std::max_element(pairs.begin(), pairs.end());
}
BENCHMARK(BM_Export)->UseManualTime()->Unit(benchmark::kMillisecond);

// About 10 MB of pasted environment lines, as a user might drop a whole log into the scrubber.
QString tenMegabytesOfText()
{
    QString text;
    text.reserve(10'500'000);
    for (int i = 0; text.size() < 10'000'000; ++i)
        text += QStringLiteral("SERVICE_%1_TOKEN=sk-live-%2 # rotated by deploy job %3\n")
                    .arg(i)
                    .arg(quint64(i) * 2654435761ULL, 16, 16, QLatin1Char('0'))
                    .arg(i % 97);
    return text;
}

// Types a character and erases it again, in turns, so the text keeps its size; each sample is
// one key from its press to the editor's repaint.
void typeInto(benchmark::State &state, QPlainTextEdit *editor)
{
    editor->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    std::vector<double> samples;
    bool erase = false;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press = erase ? QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier)
                                : QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(editor, &press);
        QCoreApplication::sendPostedEvents();
        editor->viewport()->repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        erase = !erase;
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p99_ms"] = percentile(samples, 0.99);
    state.counters["chars"] = double(editor->document()->characterCount());
}

void BM_ScrubberKeystroke(benchmark::State &state)
{
    AppState store(false);
    store.seed().setRedactInput(tenMegabytesOfText());
    VaultSystemTabView tab(store);
    tab.setSubTab(VaultSubTab::scrubber);
    tab.resize(760, 900);
    tab.show();
    QCoreApplication::processEvents();
    typeInto(state, tab.scrubberInput());
}
BENCHMARK(BM_ScrubberKeystroke)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_ScrubberKeystrokeFloor(benchmark::State &state)
{
    AppState store(false);
    VaultSystemTabView tab(store);
    tab.setSubTab(VaultSubTab::scrubber);
    tab.resize(760, 900);
    tab.show();
    QCoreApplication::processEvents();
    // A bare editor of the scrubber input's size and font, holding the same text.
    QPlainTextEdit bare;
    bare.setFont(tab.scrubberInput()->font());
    bare.setFrameShape(QFrame::NoFrame);
    bare.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bare.resize(tab.scrubberInput()->size());
    bare.setPlainText(tenMegabytesOfText());
    bare.show();
    QCoreApplication::processEvents();
    typeInto(state, &bare);
}
BENCHMARK(BM_ScrubberKeystrokeFloor)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
