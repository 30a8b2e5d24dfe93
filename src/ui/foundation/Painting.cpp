#include "ui/foundation/Painting.h"

#include "core/platform/HeapRelease.h"

#include <QBrush>
#include <QCache>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QPainter>
#include <QPaintDevice>
#include <QPen>
#include <QPixmap>
#include <QTransform>

#include <optional>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace gantrix::Paint {

namespace {

// ---- Stamps: small antialiased shapes rasterised once and copied.
//
// Filling or stroking an antialiased shape costs far more than copying its pixels (the raster
// engine even hands the spans of a shape a few dozen lines tall to worker threads and waits for
// them). A shape is drawn into an image once per geometry, colour, scale and sub-pixel phase,
// then copied to the same device pixels direct painting would touch, with the same pixels.

// A screen of the Command Center copies about 1.2 M pixels of stamps on a full repaint; twice
// that keeps a tab visit and the way back from drawing most of them again (8 MB).
constexpr qsizetype kStampCachePixels = 2 * 1024 * 1024;
constexpr int kStampMaxPixels = 512 * 512;
constexpr int kStampMargin = 2;
// Stamps not copied between two sweeps this far apart are dropped: what they were drawn for
// (the launch's first paints, a toast, a tab left behind) is no longer painted, and an idle
// window should not hold megabytes of them.
constexpr int kStampSweepMs = 20000;

struct Stamp
{
    QImage image;
    bool used = true; // copied since the last sweep
    quint64 lastUse = 0;
};

quint64 g_stampUses = 0;

QCache<QByteArray, Stamp> &stampCache()
{
    static QCache<QByteArray, Stamp> cache(kStampCachePixels);
    return cache;
}

std::vector<std::unique_ptr<Stamp>> takeIdleStamps()
{
    QCache<QByteArray, Stamp> &cache = stampCache();
    // Every lookup makes its entry the most recent: the kept ones are looked up again oldest
    // first, so they stay in the order they were last copied in.
    std::vector<std::pair<quint64, QByteArray>> kept;
    std::vector<std::unique_ptr<Stamp>> idle;
    for (const QByteArray &key : cache.keys()) {
        Stamp *stamp = cache.object(key);
        if (stamp->used) {
            stamp->used = false;
            kept.emplace_back(stamp->lastUse, key);
        } else {
            idle.emplace_back(cache.take(key));
        }
    }
    std::sort(kept.begin(), kept.end());
    for (const auto &entry : kept)
        cache.object(entry.second);
    return idle;
}

bool g_sweepPending = false;

void scheduleStampSweep()
{
    if (g_sweepPending || !qApp)
        return;
    g_sweepPending = true;
    QTimer::singleShot(kStampSweepMs, qApp, [] {
        g_sweepPending = false;
        auto idle = std::make_shared<std::vector<std::unique_ptr<Stamp>>>(takeIdleStamps());
        if (!idle->empty())
            // Megabytes of images are freed, and their pages handed back to the system, off
            // the main thread.
            QThreadPool::globalInstance()->start([idle] {
                idle->clear();
                platform::releaseFreedHeap();
            });
        if (!stampCache().isEmpty())
            scheduleStampSweep();
    });
}

void appendKey(QByteArray &key, double v)
{
    // A 1/4096 grid is far finer than the rasteriser's own.
    const qint64 q = qint64(std::llround(v * 4096));
    key.append(reinterpret_cast<const char *>(&q), sizeof q);
}

// While a stretched picture's short copy is drawn: a shape that covers its middle row is, in the
// whole picture, taller by the rows the middle adds, and is stamped or not as that one would be
// (the two blend a step apart). The added rows between `lowest` and `highest` keep every such
// choice the same.
struct StretchedStamps
{
    bool active = false;
    int middleRow = 0;
    qint64 added = 0;
    qint64 lowest = 0;
    qint64 highest = std::numeric_limits<qint64>::max();
};
StretchedStamps g_stretched;

// Draws `paint`'s shape, which lies within `bounds` (logical), through a cached stamp when the
// painter allows an exact copy; returns false when the caller must paint directly. A clip of the
// painter's own would cut the copy with other roundings than the shape's.
bool drawStamped(QPainter *p, const QRectF &bounds, QByteArray key, const std::function<void(QPainter *)> &paint)
{
    if (!qApp || QThread::currentThread() != qApp->thread() || !p->paintEngine()
        || p->paintEngine()->type() != QPaintEngine::Raster || p->hasClipping() || p->opacity() < 1.0
        || p->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform t = p->deviceTransform();
    const double scale = t.m11();
    if (t.type() > QTransform::TxScale || scale <= 0 || std::abs(t.m22() - scale) > 1e-9)
        return false;
    const QRectF device = t.mapRect(bounds);
    if (device.isEmpty())
        return false;
    const QPointF origin(std::floor(device.left()) - kStampMargin, std::floor(device.top()) - kStampMargin);
    const QSize pixels(int(std::ceil(device.right() - origin.x())) + kStampMargin,
        int(std::ceil(device.bottom() - origin.y())) + kStampMargin);
    qint64 rows = pixels.height();
    if (g_stretched.active && device.top() < g_stretched.middleRow + 1 && device.bottom() > g_stretched.middleRow) {
        // Stamped in the whole picture while the added rows are at most this many.
        const qint64 most = kStampMaxPixels / pixels.width() - pixels.height();
        if (g_stretched.added <= most)
            g_stretched.highest = std::min(g_stretched.highest, most);
        else
            g_stretched.lowest = std::max(g_stretched.lowest, most + 1);
        rows += g_stretched.added;
    }
    if (qint64(pixels.width()) * rows > kStampMaxPixels)
        return false;
    // The stamp's painter maps `bounds` to the same sub-pixel phase inside the image.
    const QPointF shift(t.dx() - origin.x(), t.dy() - origin.y());
    appendKey(key, scale);
    appendKey(key, device.left() - origin.x());
    appendKey(key, device.top() - origin.y());
    appendKey(key, bounds.width());
    appendKey(key, bounds.height());
    key.append(reinterpret_cast<const char *>(&pixels), sizeof pixels);

    QCache<QByteArray, Stamp> &cache = stampCache();
    Stamp *stamp = cache.object(key);
    if (stamp) {
        stamp->used = true;
        stamp->lastUse = ++g_stampUses;
    } else {
        stamp = new Stamp{QImage(pixels, QImage::Format_ARGB32_Premultiplied), true, ++g_stampUses};
        QImage &image = stamp->image;
        image.fill(Qt::transparent);
        {
            QPainter sp(&image);
            sp.setTransform(QTransform(scale, 0, 0, scale, shift.x(), shift.y()));
            paint(&sp);
        }
        image.setDevicePixelRatio(scale);
        if (!cache.insert(key, stamp, qsizetype(pixels.width()) * pixels.height()))
            return false;
        scheduleStampSweep();
    }
    // The point that the painter maps to the stamp's first device pixel.
    const QPointF at((origin.x() - t.dx()) / scale, (origin.y() - t.dy()) / scale);
    p->drawImage(at, stamp->image);
    return true;
}

void appendColor(QByteArray &key, const QColor &color)
{
    const QRgba64 c = color.rgba64();
    key.append(reinterpret_cast<const char *>(&c), sizeof c);
}

// The shape of a rounded rectangle, relative to its own corner.
void appendShape(QByteArray &key, const QRectF &rect, double radius)
{
    appendKey(key, rect.width());
    appendKey(key, rect.height());
    appendKey(key, radius);
}

} // namespace

int dropIdleStamps()
{
    return int(takeIdleStamps().size());
}

qsizetype stampPixels()
{
    return stampCache().totalCost();
}

QPainterPath rounded(const QRectF &rect, double radius)
{
    QPainterPath path;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath capsule(const QRectF &rect)
{
    return rounded(rect, std::min(rect.width(), rect.height()) / 2);
}

namespace {
void fillDirect(QPainter *p, const QPainterPath &path, const QBrush &brush)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(brush);
    p->drawPath(path);
    p->restore();
}
} // namespace

void fill(QPainter *p, const QPainterPath &path, const QBrush &brush)
{
    if (brush.style() == Qt::SolidPattern && !path.isEmpty()) {
        // The path's elements relative to its corner, so the same shape elsewhere shares a stamp.
        const QRectF bounds = path.controlPointRect();
        QByteArray key("f");
        appendColor(key, brush.color());
        key.append(char(path.fillRule()));
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            key.append(char(e.type));
            appendKey(key, e.x - bounds.left());
            appendKey(key, e.y - bounds.top());
        }
        if (drawStamped(p, bounds, key, [&](QPainter *sp) { fillDirect(sp, path, brush); }))
            return;
    }
    fillDirect(p, path, brush);
}

namespace {
void strokeInsideDirect(QPainter *p, const QRectF &rect, double radius, const QColor &color, double width)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPen pen(color, width);
    pen.setJoinStyle(Qt::MiterJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    const double h = width / 2;
    p->drawPath(rounded(rect.adjusted(h, h, -h, -h), std::max(0.0, radius - h)));
    p->restore();
}

} // namespace

void strokeInside(QPainter *p, const QRectF &rect, double radius, const QColor &color, double width)
{
    if (color.alpha() == 0 || width <= 0)
        return;
    QByteArray key("s");
    appendColor(key, color);
    appendShape(key, rect, radius);
    appendKey(key, width);
    if (!drawStamped(p, rect, key, [&](QPainter *sp) { strokeInsideDirect(sp, rect, radius, color, width); }))
        strokeInsideDirect(p, rect, radius, color, width);
}

void strokeInsideDashed(
    QPainter *p, const QRectF &rect, double radius, const QColor &color, double width, double on, double off)
{
    if (color.alpha() == 0 || width <= 0)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({on / width, off / width});
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    const double h = width / 2;
    p->drawPath(rounded(rect.adjusted(h, h, -h, -h), std::max(0.0, radius - h)));
    p->restore();
}

namespace {

// The device pixels per point when the painter maps the origin to a whole device pixel with
// an even scale and draws plainly, so a copy lands exactly where direct painting would; else
// none. (A widget painted into another device through render() keeps its own screen's ratio,
// so the ratio is the painter's, not the device's.)
std::optional<double> exactCopyScale(const QPainter *p)
{
    const QTransform t = p->deviceTransform();
    if (t.type() > QTransform::TxScale || p->opacity() < 1.0
        || p->compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    if (t.m11() <= 0 || std::abs(t.m11() - t.m22()) > 1e-9 || !whole(t.dx()) || !whole(t.dy()))
        return std::nullopt;
    return t.m11();
}

} // namespace

namespace {

// Whether the rectangle of device pixels `pixels` (relative to the painter's origin) meets what
// this paint may touch: a paint of a small exposed part skips the pieces outside it.
class Exposure
{
public:
    explicit Exposure(const QPainter *p)
        : m_origin(qRound(p->deviceTransform().dx()), qRound(p->deviceTransform().dy()))
    {
        if (QPaintEngine *engine = p->paintEngine())
            m_exposed = engine->systemClip().boundingRect();
    }
    bool meets(const QRect &pixels) const
    {
        return m_exposed.isEmpty() || m_exposed.intersects(pixels.translated(m_origin));
    }

private:
    QPoint m_origin;
    QRect m_exposed;
};

} // namespace

void LayerCache::draw(
    QPainter *p, QSizeF size, bool dark, const QByteArray &key, const std::function<void(QPainter *)> &paint)
{
    const std::optional<double> scale = exactCopyScale(p);
    if (!scale || size.isEmpty()) {
        ++m_renders;
        p->save();
        paint(p);
        p->restore();
        return;
    }
    const double ratio = *scale;
    const QSize pixels(int(std::ceil(size.width() * ratio - 1e-6)), int(std::ceil(size.height() * ratio - 1e-6)));
    if (qint64(pixels.width()) * pixels.height() > kMaxCachedPixels) {
        // A picture this large (a card around hundreds of rows) costs more to make and keep than
        // to paint where it is exposed.
        m_valid = false;
        m_pieces.clear();
        m_interior = QRect();
        ++m_renders;
        p->save();
        paint(p);
        p->restore();
        return;
    }
    if (!m_valid || m_pixels != pixels || m_ratio != ratio || m_dark != dark || m_key != key) {
        ++m_renders;
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(Qt::transparent);
        {
            QPainter layer(&m_image);
            paint(&layer);
        }
        m_dark = dark;
        m_key = key;
        m_pixels = pixels;
        m_ratio = ratio;
        split();
        // The pieces hold all that is drawn.
        m_image = QImage();
        m_valid = true;
    }
    const auto logical = [ratio](const QRect &r) {
        return QRectF(r.x() / ratio, r.y() / ratio, r.width() / ratio, r.height() / ratio);
    };
    const Exposure exposure(p);
    if (!m_interior.isEmpty() && exposure.meets(m_interior))
        p->fillRect(logical(m_interior), m_interiorColor);
    // Whole images at whole device pixels take the raster engine's plain copy.
    for (const Piece &piece : std::as_const(m_pieces)) {
        if (exposure.meets(QRect(piece.at, piece.image.size())))
            p->drawImage(logical(QRect(piece.at, QSize(1, 1))).topLeft(), piece.image);
    }
}

namespace {

// The runs of rows in [from, to) of `image` that hold a painted pixel between columns `left` and
// `right`, as pieces at their place in the image.
void appendPaintedRows(QList<LayerPiece> &out, const QImage &image, int from, int to, int left, int right)
{
    const auto row = [&image](int y) { return reinterpret_cast<const QRgb *>(image.constScanLine(y)); };
    int start = -1;
    for (int y = from; y <= to; ++y) {
        const bool painted
            = y < to && std::any_of(row(y) + left, row(y) + right, [](QRgb c) { return qAlpha(c) != 0; });
        if (painted && start < 0)
            start = y;
        if (!painted && start >= 0) {
            const QRect r(left, start, right - left, y - start);
            QImage piece = image.copy(r);
            piece.setDevicePixelRatio(image.devicePixelRatio());
            out.append({r.topLeft(), std::move(piece)});
            start = -1;
        }
    }
}

// A band of rows [from, to) as pieces, but for the rows next to the picture's middle (at the
// band's end when `middleAtEnd`, else at its start) whose columns [x0, x1) are all `centre`:
// those are filled rather than copied.
void appendBand(QList<LayerPiece> &out, QRect &filled, const QImage &image, int from, int to, int x0, int x1,
    QRgb centre, bool middleAtEnd)
{
    const int w = image.width();
    filled = QRect();
    if (x1 <= x0) {
        appendPaintedRows(out, image, from, to, 0, w);
        return;
    }
    const auto uniform = [&](int y) {
        const auto *r = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        return std::all_of(r + x0, r + x1, [&](QRgb c) { return c == centre; });
    };
    int y0 = from, y1 = to;
    if (middleAtEnd) {
        y0 = to;
        while (y0 > from && uniform(y0 - 1))
            --y0;
    } else {
        y1 = from;
        while (y1 < to && uniform(y1))
            ++y1;
    }
    if (y1 > y0)
        filled = QRect(x0, y0, x1 - x0, y1 - y0);
    if (filled.isEmpty()) {
        appendPaintedRows(out, image, from, to, 0, w);
        return;
    }
    appendPaintedRows(out, image, from, y0, 0, w);
    appendPaintedRows(out, image, y0, y1, 0, x0);
    appendPaintedRows(out, image, y0, y1, x1, w);
    appendPaintedRows(out, image, y1, to, 0, w);
}

// `row` repeated `rows` times.
QImage repeatedRow(const QImage &row, int rows)
{
    if (row.isNull() || rows <= 0)
        return {};
    QImage out(row.width(), rows, row.format());
    out.setDevicePixelRatio(row.devicePixelRatio());
    for (int y = 0; y < rows; ++y)
        std::memcpy(out.scanLine(y), row.constScanLine(0), size_t(row.width()) * 4);
    return out;
}

} // namespace

void LayerCache::drawStretched(QPainter *p, QSizeF size, bool dark, const QByteArray &key, double ends,
    const std::function<void(QPainter *, QSizeF)> &paint)
{
    const std::optional<double> scale = exactCopyScale(p);
    const int endPoints = int(std::ceil(std::max(0.0, ends))) + 1;
    const double shortHeight = 2.0 * endPoints;
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
    if (!scale || !whole(*scale) || !whole(size.height()) || size.width() <= 0 || size.height() <= shortHeight) {
        draw(p, size, dark, key, [&](QPainter *q) { paint(q, size); });
        return;
    }
    const int ratio = int(std::round(*scale));
    const int width = int(std::ceil(size.width() * ratio - 1e-6));
    const int rows = int(shortHeight) * ratio;
    const int band = endPoints * ratio;
    const int added = int(std::round(size.height() - shortHeight)) * ratio;
    const auto fits = [&](const Stretch &s) {
        return s.valid && s.width == width && s.rows == rows && s.ratio == ratio && s.dark == dark && s.key == key
            && added >= s.addedLowest && added <= s.addedHighest;
    };
    if (!fits(m_stretch[0]))
        std::swap(m_stretch[0], m_stretch[1]);
    Stretch &s = m_stretch[0];
    if (!fits(s)) {
        ++m_renders;
        QImage image(width, rows, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        g_stretched = {true, band - 1, added};
        {
            QPainter layer(&image);
            paint(&layer, QSizeF(size.width(), shortHeight));
        }
        const StretchedStamps stamps = std::exchange(g_stretched, {});
        s = Stretch{};
        s.addedLowest = stamps.lowest;
        s.addedHighest = stamps.highest;
        s.valid = true;
        s.width = width;
        s.rows = rows;
        s.band = band;
        s.ratio = ratio;
        s.dark = dark;
        s.key = key;
        // The middle row: the run of its centre pixel's opaque colour, and what lies beside it.
        const int mid = band - 1;
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(mid));
        const QRgb centre = line[width / 2];
        int x0 = width / 2, x1 = width / 2;
        if (qAlpha(centre) == 255) {
            x1 = x0 + 1;
            while (x0 > 0 && line[x0 - 1] == centre)
                --x0;
            while (x1 < width && line[x1] == centre)
                ++x1;
        }
        s.runLeft = x0;
        s.runRight = x1;
        s.runColor = QColor::fromRgb(centre);
        if (x0 > 0) {
            s.leftRow = image.copy(0, mid, x0, 1);
            s.leftRow.setDevicePixelRatio(ratio);
        }
        if (x1 < width) {
            s.rightRow = image.copy(x1, mid, width - x1, 1);
            s.rightRow.setDevicePixelRatio(ratio);
        }
        appendBand(s.top, s.topFill, image, 0, band, x0, x1, centre, true);
        appendBand(s.bottom, s.bottomFill, image, band, rows, x0, x1, centre, false);
    }
    if (s.stripRows != added) {
        s.stripRows = added;
        s.leftStrip = repeatedRow(s.leftRow, added);
        s.rightStrip = repeatedRow(s.rightRow, added);
    }
    const auto logical = [ratio](const QRect &r) {
        return QRectF(
            double(r.x()) / ratio, double(r.y()) / ratio, double(r.width()) / ratio, double(r.height()) / ratio);
    };
    const auto at = [ratio](QPoint point) { return QPointF(double(point.x()) / ratio, double(point.y()) / ratio); };
    const Exposure exposure(p);
    const auto fill = [&](const QRect &pixels) {
        if (!pixels.isEmpty() && exposure.meets(pixels))
            p->fillRect(logical(pixels), s.runColor);
    };
    const auto copy = [&](QPoint place, const QImage &image) {
        if (!image.isNull() && exposure.meets(QRect(place, image.size())))
            p->drawImage(at(place), image);
    };
    fill(s.topFill);
    for (const Piece &piece : std::as_const(s.top))
        copy(piece.at, piece.image);
    if (s.runRight > s.runLeft)
        fill(QRect(s.runLeft, s.band, s.runRight - s.runLeft, added));
    copy(QPoint(0, s.band), s.leftStrip);
    copy(QPoint(s.runRight, s.band), s.rightStrip);
    fill(s.bottomFill.translated(0, added));
    for (const Piece &piece : std::as_const(s.bottom))
        copy(piece.at + QPoint(0, added), piece.image);
}

void LayerCache::split()
{
    m_interior = {};
    m_pieces.clear();
    const int w = m_image.width();
    const int h = m_image.height();
    const auto row = [this](int y) { return reinterpret_cast<const QRgb *>(m_image.constScanLine(y)); };

    // The uniform opaque middle: the run of the centre pixel's colour along the centre row,
    // grown up and down while whole rows of that run keep it.
    const QRgb centre = row(h / 2)[w / 2];
    if (qAlpha(centre) == 255) {
        int x0 = w / 2, x1 = w / 2 + 1;
        const QRgb *mid = row(h / 2);
        while (x0 > 0 && mid[x0 - 1] == centre)
            --x0;
        while (x1 < w && mid[x1] == centre)
            ++x1;
        const auto uniform
            = [&](int y) { return std::all_of(row(y) + x0, row(y) + x1, [&](QRgb c) { return c == centre; }); };
        int y0 = h / 2, y1 = h / 2 + 1;
        while (y0 > 0 && uniform(y0 - 1))
            --y0;
        while (y1 < h && uniform(y1))
            ++y1;
        // Worth it only for a large middle.
        if (qint64(x1 - x0) * (y1 - y0) * 4 >= qint64(w) * h) {
            m_interior = QRect(x0, y0, x1 - x0, y1 - y0);
            m_interiorColor = QColor::fromRgb(centre);
        }
    }

    // The rest in runs of rows that hold a painted pixel.
    const auto addRows = [&](int from, int to, int left, int right) {
        int start = -1;
        for (int y = from; y <= to; ++y) {
            const bool painted
                = y < to && std::any_of(row(y) + left, row(y) + right, [](QRgb c) { return qAlpha(c) != 0; });
            if (painted && start < 0)
                start = y;
            if (!painted && start >= 0) {
                const QRect r(left, start, right - left, y - start);
                QImage image = m_image.copy(r);
                image.setDevicePixelRatio(m_image.devicePixelRatio());
                m_pieces.append({r.topLeft(), std::move(image)});
                start = -1;
            }
        }
    };
    if (m_interior.isEmpty()) {
        addRows(0, h, 0, w);
        return;
    }
    addRows(0, m_interior.top(), 0, w);
    addRows(m_interior.top(), m_interior.bottom() + 1, 0, m_interior.left());
    addRows(m_interior.top(), m_interior.bottom() + 1, m_interior.right() + 1, w);
    addRows(m_interior.bottom() + 1, h, 0, w);
}

void shadow(QPainter *p, const QRectF &rect, double radius, const QColor &color, double blur, QPointF offset)
{
    if (color.alpha() == 0)
        return;
    // Concentric layers approximate a Gaussian of the given radius; together they add up
    // to about the colour's own alpha at the shape's edge. Each layer is its own fill (and
    // stamp): one stamp of them all would blend them with other roundings.
    const int layers = std::max(2, int(std::ceil(blur * 2)));
    const double step = blur / layers;
    QColor c = color;
    const double layerAlpha = color.alphaF() / layers;
    for (int i = layers; i >= 1; --i) {
        const double grow = step * i - blur / 2;
        c.setAlphaF(float(layerAlpha * (1.0 + double(layers - i) / layers)));
        const QRectF r = rect.translated(offset).adjusted(-grow, -grow, grow, grow);
        fill(p, rounded(r, std::max(0.0, radius + grow)), c);
    }
}

} // namespace gantrix::Paint
