// The Overview's cost on the main thread when a poll publishes a new status.
//
//   overview_bench [--polls=N] [--width=W]
//
// Decodes one ~1 MB status of the stand-in engine (run as a real child in a private HOME), opens
// the Overview on a store holding it, then publishes N statuses whose figures, times and most
// urgent event change from poll to poll. Two figures, each as main-thread CPU time and wall
// time, median and 99th percentile:
//   - a full paint: the store's publish, the tab's update, its layout and one paint of the whole
//     tab into a 2x image;
//   - in the window: the publish, then the window's own relayout and repaint of what changed
//     into its backing store (a 2x image on the offscreen platform).
// The full paint's p99 is printed against its 8 ms target, beside its floor in the same run: the
// same paint of the tab with nothing published (what drawing the tab costs by itself).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "ui/commandcenter/overview/OverviewTabView.h"
#include "core/store/AppState.h"
#include "core/engine/EngineBridge.h"
#include "core/preview/PreviewData.h"
#include "core/foundation/GantrixMotion.h"

using namespace gantrix;
using namespace std::chrono_literals;

namespace {

constexpr int kPadFor1MB = 3400; // about 300 bytes per padded audit event

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const qsizetype i = std::min<qsizetype>(values.size() - 1, qsizetype(std::ceil(p * double(values.size()))) - 1);
    return values[std::max<qsizetype>(0, i)];
}

// The status of poll `n`: new totals, per-agent bytes, times and a new most urgent event.
GantrixStatusPayload nextStatus(const GantrixStatusPayload &base, int n)
{
    GantrixStatusPayload s = base;
    MeasuredTotals &t = s.snapshot.totals;
    t.estUsdSaved += 0.37 * n;
    t.estTokensSaved += 1000 * quint64(n);
    t.commands += quint64(n);
    t.bytesSaved += 4096 * quint64(n);
    t.sentB += 1024 * quint64(n);
    t.secretsRedacted += quint64(n % 3);
    for (ClientRow &c : s.snapshot.byClient)
        c.bytesSaved += 512 * quint64(n);
    if (!s.snapshot.buckets.isEmpty())
        s.snapshot.buckets.last().commands += quint64(n);
    AuditEvent urgent;
    urgent.id = QStringLiteral("poll-%1").arg(n);
    urgent.ts = s.snapshot.nowMs + quint64(n);
    urgent.action = QStringLiteral("blocked");
    urgent.client = QStringLiteral("claude-code");
    urgent.commandPreview = QStringLiteral("git push --force origin main # poll %1").arg(n);
    s.audit.prepend(urgent);
    return s;
}

// Counts the tab's paint events.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(int *count)
        : m_count(count)
    { }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++*m_count;
        return false;
    }

private:
    int *m_count;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A 2x screen, as the full paint's image.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/gantrix-bench-XXXXXX"));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("GANTRIX_STANDIN_STATE", QFile::encodeName(home.path() + QStringLiteral("/standin-state.json")));
    qputenv("GANTRIX_STANDIN_STATUS_PAD", QByteArray::number(kPadFor1MB));
    QApplication app(argc, argv);
    GantrixMotion::setAnimationsSettled(true);

    int polls = 1000;
    int width = 760;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--polls=", 8) == 0)
            polls = std::max(1, std::atoi(argv[i] + 8));
        else if (std::strncmp(argv[i], "--width=", 8) == 0)
            width = std::clamp(std::atoi(argv[i] + 8), 320, 1120);
    }

    EngineBridge bridge(QStringLiteral(GANTRIX_STANDIN_PATH));
    const qsizetype payloadBytes
        = bridge.run(QStringList{"status", "--window", "all", "--json"}, std::nullopt, 30s).result().size();
    auto fetched = bridge.fetchStatus(QStringLiteral("all"));
    fetched.waitForFinished();
    const GantrixStatusPayload base = fetched.result();

    AppState store(false);
    store.seed().setConnectedWorkspaces(preview::makeDemoData(home.path(), base.snapshot.nowMs).connectedWorkspaces);
    store.seed().setStatus(base);

    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *tab = new OverviewTabView(store, {}, &window);
    tab->setContentWidth(width);
    column->addWidget(tab);
    window.resize(width, tab->heightForWidth(width));
    window.show();
    QApplication::processEvents();

    // Prepared off the clock: in the app the reply is decoded off the main thread, and the
    // replaced status is freed there too (kept alive here until the poll is timed).
    QList<double> cpu;
    QList<double> wall;
    QImage image;
    for (int n = 1; n <= polls; ++n) {
        GantrixStatusPayload next = nextStatus(base, n);
        const std::optional<GantrixStatusPayload> previous = store.status();
        QApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        const double before = threadCpuMs();
        store.seed().setStatus(std::move(next));
        window.layout()->activate();
        const int h = tab->heightForWidth(width);
        if (window.height() != h) {
            window.resize(width, h);
            window.layout()->activate();
        }
        // Like a window's backing store, the image is made once and only cleared per paint.
        if (image.size() != QSize(width, h) * 2) {
            image = QImage(QSize(width, h) * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
        }
        image.fill(Qt::transparent);
        tab->render(&image, {}, {}, QWidget::DrawChildren);
        cpu.append(threadCpuMs() - before);
        wall.append(double(clock.nsecsElapsed()) / 1e6);
    }

    // The floor: the same full paint, with no publish before it.
    QList<double> floorWall;
    for (int n = 0; n < polls; ++n) {
        QElapsedTimer clock;
        clock.start();
        window.layout()->activate();
        image.fill(Qt::transparent);
        tab->render(&image, {}, {}, QWidget::DrawChildren);
        floorWall.append(double(clock.nsecsElapsed()) / 1e6);
    }

    // What a poll costs in the window itself: the publish, then the window's own repaint of what
    // changed into its backing store (an image on this platform).
    QList<double> pollCpu;
    QList<double> pollWall;
    int paints = 0;
    PaintCounter counter(&paints);
    tab->installEventFilter(&counter);
    for (int n = polls + 1; n <= 2 * polls; ++n) {
        GantrixStatusPayload next = nextStatus(base, n);
        const std::optional<GantrixStatusPayload> previous = store.status();
        QApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        const double before = threadCpuMs();
        store.seed().setStatus(std::move(next));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::sendPostedEvents();
        pollCpu.append(threadCpuMs() - before);
        pollWall.append(double(clock.nsecsElapsed()) / 1e6);
    }

    std::printf("overview poll: %d polls of a %.2f MB status (%lld audit events), width %d\n", polls,
        double(payloadBytes) / 1e6, qlonglong(base.audit.size()), width);
    std::printf("  main-thread CPU  median %.2f ms  p99 %.2f ms\n", percentile(cpu, 0.5), percentile(cpu, 0.99));
    std::printf("  wall             median %.2f ms  p99 %.2f ms  (target p99 8 ms: %.2fx)\n", percentile(wall, 0.5),
        percentile(wall, 0.99), percentile(wall, 0.99) / 8.0);
    std::printf("  floor, the paint alone: wall median %.2f ms  p99 %.2f ms  (full paint p99 / floor p99: %.2fx)\n",
        percentile(floorWall, 0.5), percentile(floorWall, 0.99), percentile(wall, 0.99) / percentile(floorWall, 0.99));
    std::printf(
        "in the window (publish, relayout, repaint of what changed; %d tab paints in %d polls)\n", paints, polls);
    std::printf(
        "  main-thread CPU  median %.2f ms  p99 %.2f ms\n", percentile(pollCpu, 0.5), percentile(pollCpu, 0.99));
    std::printf(
        "  wall             median %.2f ms  p99 %.2f ms\n", percentile(pollWall, 0.5), percentile(pollWall, 0.99));
    return 0;
}
