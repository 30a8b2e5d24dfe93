// The audit log with 100,000 events in the status.
//
//   tools_bench --benchmark_filter=Keystroke   a key press in the audit search to the end of
//                                              the paint that shows the new list (filter, rows,
//                                              layout, paint); median and p99, beside the same
//                                              keys in a bare line edit (the floor)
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

#include <time.h>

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

// Counts paint events anywhere under the widget it watches (installed on the application).
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// One key from its press to the end of the window's paint of what it changed: the posted
// re-layout, then the update request that repaints the backing store, then whatever else the
// key left queued.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The main thread's own CPU time of the last key: on a loaded machine the wall time also holds
// the waits for a core.
double g_lastKeyCpuMs = 0;

double keyToPaint(QWidget *field, const QKeyEvent &key, PaintCounter &counter)
{
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = threadCpuMs();
    QKeyEvent press(key.type(), key.key(), key.modifiers(), key.text());
    QCoreApplication::sendEvent(field, &press);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    g_lastKeyCpuMs = threadCpuMs() - cpuBefore;
    if (counter.paints == 0)
        std::fprintf(stderr, "a key was not painted\n");
    counter.paints = 0;
    return ms;
}

// Typing a search and erasing it again, each time another one, so no answer is reused but the
// ones a backspace returns to: each key filters 100,000 events. The last backspace of each word
// goes from a few matches back to all of them.
void typeSearches(benchmark::State &state, QWidget *field, std::vector<double> &samples, std::vector<double> &cpu)
{
    const QStringList words = {QStringLiteral("rm -rf #1"), QStringLiteral("git push #2"), QStringLiteral("curl #3"),
        QStringLiteral("kubectl #4"), QStringLiteral("cat .env #5"), QStringLiteral("npm #6"),
        QStringLiteral("codex #7"), QStringLiteral("cursor #8")};
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    qsizetype word = 0;
    qsizetype typed = 0;
    bool erasing = false;
    for (auto _ : state) {
        const QString &w = words[word % words.size()];
        double ms = 0;
        if (!erasing) {
            ms = keyToPaint(field, QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(w[typed])), counter);
            if (++typed == w.size())
                erasing = true;
        } else {
            ms = keyToPaint(field, QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier), counter);
            if (--typed == 0) {
                erasing = false;
                ++word;
            }
        }
        samples.push_back(ms);
        cpu.push_back(g_lastKeyCpuMs);
        state.SetIterationTime(ms / 1000.0);
    }
    qApp->removeEventFilter(&counter);
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p99_ms"] = percentile(samples, 0.99);
}

// The floor: the same keys in a bare line edit, alone in a window of the tab's size.
std::vector<double> g_floorSamples;
std::vector<double> g_floorCpu;

void BM_AuditSearchKeystrokeFloor(benchmark::State &state)
{
    QWidget window;
    window.resize(fixture().tab->size());
    auto *field = new QLineEdit(&window);
    field->setGeometry(fixture().tab->searchField()->geometry());
    window.show();
    QCoreApplication::processEvents();
    g_floorSamples.clear();
    g_floorCpu.clear();
    typeSearches(state, field, g_floorSamples, g_floorCpu);
}

void BM_AuditSearchKeystroke(benchmark::State &state)
{
    Fixture &f = fixture();
    QLineEdit *field = f.tab->searchField();
    std::vector<double> samples;
    std::vector<double> cpu;
    typeSearches(state, field, samples, cpu);
    state.counters["matching"] = double(f.tab->filteredEvents().size());
    const double p99 = percentile(samples, 0.99);
    std::printf("audit search keystroke over %d events, key press to the list painted: median %.2f ms, p99 %.2f ms "
                "(%zu keys; target p99 16 ms: %.2fx)\n",
        kEvents, percentile(samples, 0.5), p99, samples.size(), p99 / 16.0);
    std::printf("  main-thread CPU: median %.2f ms, p99 %.2f ms\n", percentile(cpu, 0.5), percentile(cpu, 0.99));
    if (!g_floorSamples.empty()) {
        const double floorP99 = percentile(g_floorSamples, 0.99);
        std::printf("  floor, the same keys in a bare line edit: median %.2f ms, p99 %.2f ms (CPU p99 %.2f ms); "
                    "p99 ratio to the floor %.0fx\n",
            percentile(g_floorSamples, 0.5), floorP99, percentile(g_floorCpu, 0.99), p99 / floorP99);
    }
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

BENCHMARK(BM_AuditSearchKeystrokeFloor)->UseManualTime()->Iterations(320)->Unit(benchmark::kMillisecond);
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
