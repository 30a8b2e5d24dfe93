/*
 * Draws named symbols as Material Icons glyphs, either as solid text or as a hollow rim cut from
 * the glyph's outline. lookup() maps a name to a code point, boxSize() turns a font size into the
 * glyph's box, and paint() combines the two; icon() runs the same paint into a pixmap. paint()
 * keeps shaped text and rims in two static stores of at most 64 entries each. They have no lock,
 * so only the main thread touches them.
 */
#include "ui/platform/Symbols.h"

#include "ui/foundation/ShapedText.h"
#include "ui/platform/Fonts.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QPixmap>
#include <QRectF>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <deque>

namespace gantrix::Symbols {

namespace {
// Symbol name, Material Icons name, code point. Keep one row per name the views use.
constexpr Glyph kTable[] = {
    {"checkmark", "check", 0xe5ca},
    {"checkmark.shield", "verified_user", 0xe8e8},
    {"checkmark.shield.fill", "verified_user", 0xe8e8},
    {"chevron.right", "chevron_right", 0xe5cc},
    {"chevron.left", "chevron_left", 0xe5cb},
    {"chevron.down", "expand_more", 0xe5cf},
    {"chevron.up.chevron.down", "unfold_more", 0xe5d7},
    {"shield", "shield", 0xe9e0},
    {"shield.fill", "shield", 0xe9e0},
    {"shield.lefthalf.filled", "security", 0xe32a},
    {"shield.checkered", "policy", 0xea17},
    {"shield.slash", "remove_moderator", 0xe9d4},
    {"lock", "lock_outline", 0xe899},
    {"lock.fill", "lock", 0xe897},
    {"lock.open", "lock_open", 0xe898},
    {"lock.shield", "security", 0xe32a},
    {"lock.shield.fill", "security", 0xe32a},
    {"lock.doc", "enhanced_encryption", 0xe63f},
    {"exclamationmark.shield.fill", "gpp_maybe", 0xf014},
    {"bolt.shield.fill", "gpp_good", 0xf013},
    {"exclamationmark.triangle", "warning", 0xe002},
    {"exclamationmark.triangle.fill", "warning", 0xe002},
    {"doc.on.doc", "content_copy", 0xe14d},
    {"doc.text", "description", 0xe873},
    {"doc.plaintext", "article", 0xef42},
    {"doc.text.magnifyingglass", "find_in_page", 0xe880},
    {"arrow.right", "arrow_forward", 0xe5c8},
    {"arrow.up.right", "north_east", 0xf1e1},
    {"arrow.clockwise", "refresh", 0xe5d5},
    {"arrow.counterclockwise", "replay", 0xe042},
    {"arrow.counterclockwise.circle", "settings_backup_restore", 0xe8ba},
    {"arrow.uturn.backward.circle", "undo", 0xe166},
    {"arrow.triangle.2.circlepath", "sync", 0xe627},
    {"clock", "schedule", 0xe8b5},
    {"clock.arrow.circlepath", "history", 0xe889},
    {"square.grid.2x2", "grid_view", 0xe9b0},
    {"square.grid.3x3", "apps", 0xe5c3},
    {"speaker.wave.2", "volume_up", 0xe050},
    {"music.note", "music_note", 0xe405},
    {"pause.circle", "pause_circle_outline", 0xe036},
    {"play.fill", "play_arrow", 0xe037},
    {"play.circle", "play_circle_outline", 0xe039},
    {"power", "power_settings_new", 0xe8ac},
    {"power.circle", "power_settings_new", 0xe8ac},
    {"minus.circle", "remove_circle_outline", 0xe15d},
    {"xmark.circle.fill", "cancel", 0xe5c9},
    {"eye.slash", "visibility_off", 0xe8f5},
    {"point.3.connected.trianglepath.dotted", "hub", 0xe9f4},
    {"pin", "push_pin", 0xf10d, true},
    {"pin.fill", "push_pin", 0xf10d},
    {"hand.raised", "pan_tool", 0xe925},
    {"chart.bar", "bar_chart", 0xe26b},
    {"sparkles", "auto_awesome", 0xe65f},
    {"sparkles.rectangle.stack", "auto_awesome_motion", 0xe661},
    {"sidebar.left", "view_sidebar", 0xf114},
    {"rectangle.inset.topright.filled", "picture_in_picture", 0xe8aa},
    {"menubar.rectangle", "web_asset", 0xe069},
    {"macwindow", "tab", 0xe8d8},
    {"pencil.line", "edit", 0xe3c9},
    {"line.3.horizontal.decrease", "filter_list", 0xe152},
    {"dollarsign.circle", "monetization_on", 0xe263},
    {"circle.lefthalf.filled", "contrast", 0xeb37},
    {"bolt.horizontal", "bolt", 0xea0b},
    {"bolt.badge.clock", "update", 0xe923},
    {"folder", "folder", 0xe2c7, true},
    {"folder.fill", "folder", 0xe2c7},
    {"gearshape", "settings", 0xe8b8},
    {"gearshape.fill", "settings", 0xe8b8},
    {"key", "key", 0xe73c},
    {"key.fill", "key", 0xe73c},
    {"magnifyingglass", "search", 0xe8b6},
    {"terminal", "terminal", 0xeb8e},
    {"touchid", "fingerprint", 0xe90d},
    {"trash", "delete", 0xe872},
    {"cpu", "memory", 0xe322},
};
} // namespace

// An exact row wins, so "folder" is hollow and "folder.fill" solid. A name without a row loses its
// ".fill" and is tried again: "trash.fill" finds "trash". Each retry is five characters shorter,
// so the recursion ends.
std::optional<Glyph> lookup(const QString &name)
{
    const QByteArray n = name.toUtf8();
    for (const Glyph &g : kTable) {
        if (n == g.name)
            return g;
    }
    if (name.endsWith(QLatin1String(".fill")))
        return lookup(name.chopped(5));
    return std::nullopt;
}

// Lists the table's own rows in order; names that lookup() accepts only by dropping ".fill" are
// not among them.
QStringList names()
{
    QStringList out;
    for (const Glyph &g : kTable)
        out.append(QString::fromLatin1(g.name));
    return out;
}

// Rounds to the nearest half pixel: a point size of 13 gives 16.9, which becomes 17.
double boxSize(double pointSize)
{
    // A system symbol runs about a fifth larger than the cap height of its font size;
    // Material glyphs fill about 5/6 of their em box.
    return std::round(pointSize * 1.3 * 2) / 2;
}

QFont font(double pointSize)
{
    return Fonts::make(Fonts::symbolFamily(), boxSize(pointSize));
}

// Takes one of three routes: plain text off the main thread, kept shaped text on it, or a rim for
// hollow glyphs on either. Each return after save() must restore the painter first, or its font,
// pen and hints would leak into the caller's drawing.
void paint(QPainter *painter, const QRectF &rect, const QString &name, const QColor &color, double pointSize)
{
    const auto glyph = lookup(name);
    // An unknown name draws nothing and reports nothing.
    if (!glyph || !painter)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(font(pointSize));
    painter->setPen(color);
    const char32_t cp = glyph->codepoint;
    const QString text = QString::fromUcs4(&cp, 1);
    // What is kept between paints is the main thread's; a picture painted elsewhere is drawn afresh.
    const bool keeps = qApp && QThread::currentThread() == qApp->thread();
    // Hollow glyphs go on to the rim code even off the main thread; there the path is worked out
    // each time and not stored.
    if (!glyph->hollow && !keeps) {
        painter->drawText(rect, Qt::AlignCenter, text);
        painter->restore();
        return;
    }
    if (!glyph->hollow) {
        // Shaped once per glyph, size and place, as a view repaints a symbol where it was.
        struct Shaped
        {
            char32_t codepoint;
            double pointSize;
            QRectF rect;
            ShapedText text;
        };
        static std::deque<Shaped> shaped;
        // The colour is not part of the key, so the same symbol in the same place keeps one entry
        // when only its colour changes.
        auto kept = std::find_if(shaped.begin(), shaped.end(),
            [&](const Shaped &s) { return s.codepoint == cp && s.pointSize == pointSize && s.rect == rect; });
        if (kept == shaped.end()) {
            constexpr size_t kShapedKept = 64;
            // The entry added first goes first, however recently it was drawn.
            if (shaped.size() >= kShapedKept)
                shaped.pop_front();
            shaped.push_back({cp, pointSize, rect, ShapedText()});
            // Adding to a deque invalidates its iterators, so the new entry is found afresh from
            // the end.
            kept = shaped.end() - 1;
        }
        kept->text.draw(painter, rect, Qt::AlignCenter, text);
        painter->restore();
        return;
    }
    // Same silhouette as the filled glyph, placed as drawText would place it, with only a rim
    // about a twelfth of the box wide left inside it. The rim is an intersection of paths, dearer
    // than the rest of a card's paint: kept per glyph, size and place, as a view repaints it
    // where it was.
    struct Rim
    {
        char32_t codepoint;
        double pointSize;
        QRectF rect;
        QPainterPath path;
    };
    // Only the outline is kept; the colour is applied at each fill, so an appearance change needs
    // no new rim.
    static QList<Rim> rims;
    if (keeps) {
        const auto kept = std::find_if(rims.cbegin(), rims.cend(),
            [&](const Rim &r) { return r.codepoint == cp && r.pointSize == pointSize && r.rect == rect; });
        if (kept != rims.cend()) {
            painter->fillPath(kept->path, color);
            painter->restore();
            return;
        }
    }
    const QRawFont raw = QRawFont::fromFont(painter->font());
    const QList<quint32> indexes = raw.glyphIndexesForString(text);
    // Without a glyph index there is no outline to cut, so nothing is drawn.
    if (indexes.isEmpty()) {
        painter->restore();
        return;
    }
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
    const double advance = advances.isEmpty() ? raw.averageCharWidth() : advances.first().x();
    const double lineHeight = raw.ascent() + raw.descent();
    // Glyph paths start at the baseline, so the line box is centred first and the ascent then
    // added to reach it. Across, an advance of 16 in a rect centred on x = 10 starts at x = 2.
    const QPointF origin(rect.center().x() - advance / 2, rect.center().y() - lineHeight / 2 + raw.ascent());
    const QPainterPath shape = raw.pathForGlyph(indexes.first()).translated(origin);
    QPainterPathStroker stroker;
    // A stroke straddles the outline and the intersection drops its outer half, hence the
    // doubling. At a point size of 13 the box is 17, so the rim is 17 / 16 = 1.06 wide and the
    // stroke 2.125. Boxes below 12 get the 0.75 minimum, which keeps the rim visible.
    stroker.setWidth(std::max(0.75, boxSize(pointSize) / 16) * 2);
    // Mitred joins keep the rim's inner corners sharp instead of rounding them.
    stroker.setJoinStyle(Qt::MiterJoin);
    const QPainterPath rim = shape.intersected(stroker.createStroke(shape));
    constexpr qsizetype kRimsKept = 64;
    // Repeats the earlier test because a rim made on another thread must not reach the shared
    // list.
    if (keeps) {
        if (rims.size() >= kRimsKept)
            rims.removeFirst();
        rims.append({cp, pointSize, rect, rim});
    }
    painter->fillPath(rim, color);
    painter->restore();
}

// The colour is baked into the pixels, so an icon has to be made again when the appearance
// changes. An unknown name gives a fully transparent icon.
QIcon icon(const QString &name, const QColor &color, double pointSize)
{
    const double box = boxSize(pointSize);
    // Two device pixels per unit: a box of 17 makes a 34 px pixmap, and rounding up keeps
    // fractional sizes from being cut off. The painter still works in box units because the ratio
    // is set before it opens.
    const int px = int(std::ceil(box * 2));
    QPixmap pm(px, px);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRectF(0, 0, box, box), name, color, pointSize);
    // Painting must end before the pixmap is handed to QIcon, as a pixmap should not be copied
    // while a painter is active on it.
    p.end();
    return QIcon(pm);
}

} // namespace gantrix::Symbols
