/*
 * Draws vendor marks and the three widgets that show them: a bare glyph, a glyph on a tile, and an
 * overlapping row of tiles. Path strings in a 24 x 24 box are parsed once into painter paths,
 * scaled into the target rectangle, and filled by paintBrandGlyph(), which the widgets share.
 * Agent ids are resolved to a kind when the badge and the stack paint, so neither caches a mark.
 * Colours are resolved against the widget at paint time and follow its appearance.
 */
#include "ui/foundation/BrandLogos.h"

#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Painting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace gantrix {

using Case = BrandLogoKind::Case;

// Each command keeps its end point in its last used field: p1 for a line, p2 for a quadratic and
// p3 for a cubic, with the control points before it.
QPainterPath toPainterPath(const QList<PathCommand> &commands, Qt::FillRule rule)
{
    QPainterPath path;
    path.setFillRule(rule);
    for (const PathCommand &c : commands) {
        switch (c.kind) {
        case PathCommand::Kind::MoveTo:
            path.moveTo(c.p1);
            break;
        case PathCommand::Kind::LineTo:
            path.lineTo(c.p1);
            break;
        case PathCommand::Kind::QuadTo:
            path.quadTo(c.p1, c.p2);
            break;
        case PathCommand::Kind::CubicTo:
            path.cubicTo(c.p1, c.p2, c.p3);
            break;
        case PathCommand::Kind::Close:
            path.closeSubpath();
            break;
        }
    }
    return path;
}

QPainterPath fitPath(const QPainterPath &base, QSizeF viewBox, const QRectF &r)
{
    // An empty view box has no scale and would divide by zero below, so the result is an empty
    // path, which draws nothing.
    if (viewBox.width() <= 0 || viewBox.height() <= 0)
        return {};
    // The smaller ratio wins, so the outline fits both ways. A 24 x 24 box in a 48 x 24 rectangle
    // gets min(2, 1) = 1 and is then moved right by (48 - 24) / 2 = 12.
    const double s = std::min(r.width() / viewBox.width(), r.height() / viewBox.height());
    QTransform t;
    // QTransform applies the operation added last to the points first: they are scaled about the
    // origin, then moved. Swapping the two calls would scale the offset as well.
    t.translate(r.left() + (r.width() - viewBox.width() * s) / 2, r.top() + (r.height() - viewBox.height() * s) / 2);
    t.scale(s, s);
    return t.map(base);
}

namespace BrandSvgPaths {

QString pathData(Case kind)
{
    // All outlines use the 24 x 24 box that paintBrandGlyph() passes to fitPath(). Inner subpaths,
    // such as a prompt or a cube face, are holes and depend on the odd-even rule chosen in path().
    // The generic kind has no outline and yields an empty string.
    switch (kind) {
    case Case::antigravity: // an arch rising off the ground line
        return QStringLiteral("M12 2.5C13.2 2.5 14 3.3 14.6 4.6L21.6 19.2C22 20.1 21.4 21 20.4 21H17.6"
                              "L12 9.4 6.4 21H3.6C2.6 21 2 20.1 2.4 19.2L9.4 4.6C10 3.3 10.8 2.5 12 2.5Z");
    case Case::claudeCode: // a terminal tile with a prompt
        return QStringLiteral("M3 5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"
                              "M6.6 8.4l1.4-1.4 5 5-5 5-1.4-1.4 3.6-3.6z M13 15.2h5v2h-5z");
    case Case::claudeDesktop: // a twelve-ray starburst
        return QStringLiteral(
            "M12 1.5L12.88 8.72 17.25 2.91 14.4 9.6 21.09 6.75 15.28 11.12 22.5 12 15.28 12.88 21.09 17.25 14.4 14.4 "
            "17.25 21.09 12.88 15.28 12 22.5 11.12 15.28 6.75 21.09 9.6 14.4 2.91 17.25 8.72 12.88 1.5 12 8.72 11.12 "
            "2.91 6.75 9.6 9.6 6.75 2.91 11.12 8.72Z");
    case Case::cursor: // a cube with one face cut out
        return QStringLiteral("M12 2L21 7.2V16.8L12 22 3 16.8V7.2Z M12 4.4L5.3 8.3 12 12.2Z");
    case Case::codex: // a round face with a shell prompt
        return QStringLiteral("M12 2A10 10 0 1 1 12 22A10 10 0 1 1 12 2Z M7.4 8.6L8.8 7.2 13.6 12 8.8 16.8 7.4 15.4 "
                              "10.8 12Z M13.2 15.3h4v1.9h-4z");
    case Case::windsurf: // two rolling waves
        return QStringLiteral("M2 8.5c3-3 6-3 9 0s6 3 11 0v3c-5 3-8 3-11 0s-6-3-9 0z"
                              "M2 14.5c3-3 6-3 9 0s6 3 11 0v3c-5 3-8 3-11 0s-6-3-9 0z");
    case Case::openai: // a hexagonal ring
        return QStringLiteral("M12 2L20.7 7V17L12 22 3.3 17V7Z M12 5.6L6.4 8.8V15.2L12 18.4 17.6 15.2V8.8Z");
    case Case::gemini: // a four-point sparkle
        return QStringLiteral("M12 2Q13 11 22 12Q13 13 12 22Q11 13 2 12Q11 11 12 2Z");
    case Case::generic:
        break;
    }
    return {};
}

const QPainterPath &path(Case kind)
{
    // Built on the first call and kept for the life of the program, which makes the returned
    // reference lasting. The enum value is the index, so the entries must follow the enum's order,
    // with the empty path at 0; a new kind needs both an entry here and a larger array.
    static const QPainterPath paths[9] = {
        QPainterPath(),
        toPainterPath(SvgPathParser::parse(pathData(Case::antigravity)), Qt::WindingFill),
        toPainterPath(SvgPathParser::parse(pathData(Case::claudeCode)), Qt::OddEvenFill),
        toPainterPath(SvgPathParser::parse(pathData(Case::claudeDesktop)), Qt::WindingFill),
        toPainterPath(SvgPathParser::parse(pathData(Case::cursor)), Qt::OddEvenFill),
        toPainterPath(SvgPathParser::parse(pathData(Case::codex)), Qt::OddEvenFill),
        toPainterPath(SvgPathParser::parse(pathData(Case::windsurf)), Qt::OddEvenFill),
        toPainterPath(SvgPathParser::parse(pathData(Case::openai)), Qt::OddEvenFill),
        toPainterPath(SvgPathParser::parse(pathData(Case::gemini)), Qt::WindingFill),
    };
    return paths[int(kind)];
}

} // namespace BrandSvgPaths

namespace {
// A generic logo's letter: this share of the glyph's height, never under the style's size.
constexpr TextStyle kGenericLetterText{9, QFont::DemiBold};
constexpr double kGenericLetterScale = 0.62;

QColor hex(quint32 rgb, double alpha = 1)
{
    return DynamicColor::fromRgb(rgb, alpha);
}

// Paints a multicoloured mark as a stack of gradients seen through the outline. The origin moves
// to the rectangle's corner, and the clip moves with it, so gradient positions can be plain
// fractions of width and height. The solid blue goes down first and shows wherever the later
// layers fade out.
void fillLayered(QPainter *p, const QRectF &r, const QPainterPath &clip, Case kind)
{
    const double w = r.width(), h = r.height();
    p->save();
    p->translate(r.topLeft());
    p->setClipPath(clip.translated(-r.topLeft()));
    const QRectF all(0, 0, w, h);
    p->fillRect(all, hex(0x3186FF));
    // Each layer covers the whole rectangle. Past its last stop a gradient repeats that stop's
    // colour, and since the last stops here have zero alpha, the layers beneath stay visible
    // there.
    auto radial = [&](QPointF c, double radius, std::initializer_list<std::pair<double, QColor>> stops) {
        QRadialGradient g(c, radius);
        for (const auto &s : stops)
            g.setColorAt(s.first, s.second);
        p->fillRect(all, g);
    };
    auto linear = [&](QPointF a, QPointF b, std::initializer_list<std::pair<double, QColor>> stops) {
        QLinearGradient g(a, b);
        for (const auto &s : stops)
            g.setColorAt(s.first, s.second);
        p->fillRect(all, g);
    };
    if (kind == Case::antigravity) {
        radial({0.8 * w, 0.16 * h}, 0.72 * w, {{0, hex(0xFC413D)}, {1, hex(0xFC413D, 0)}});
        radial({0.34 * w, 0.1 * h}, 0.62 * w, {{0, hex(0xFBBC04)}, {0.5, hex(0xFFE432, 0.55)}, {1, hex(0xFBBC04, 0)}});
        radial({0.14 * w, 0.52 * h}, 0.62 * w, {{0, hex(0x00B95C)}, {1, hex(0x00B95C, 0)}});
        radial({0.72 * w, 0.86 * h}, 0.58 * w, {{0, hex(0x3186FF)}, {0.5, hex(0x749BFF, 0.35)}, {1, hex(0x3186FF, 0)}});
    } else {
        // These points are written in the outline's 24-unit grid and scaled to the rectangle: in a
        // 12-wide one, 7.0 / 24 * w is 3.5.
        linear(
            {7.0 / 24 * w, 15.5 / 24 * h}, {11.0 / 24 * w, 12.0 / 24 * h}, {{0, hex(0x08B962)}, {1, hex(0x08B962, 0)}});
        linear(
            {8.0 / 24 * w, 5.5 / 24 * h}, {11.5 / 24 * w, 11.0 / 24 * h}, {{0, hex(0xF94543)}, {1, hex(0xF94543, 0)}});
        linear({3.5 / 24 * w, 13.5 / 24 * h}, {17.5 / 24 * w, 12.0 / 24 * h},
            {{0, hex(0xFABC12)}, {0.46, hex(0xFABC12, 0)}, {1, hex(0xFABC12, 0)}});
    }
    p->restore();
}
} // namespace

// Chooses between three looks: a letter for a generic kind, a single tint when inactive or
// monochrome, and brand colours otherwise. Monochrome overrides active. Every exit restores the
// painter, so the caller's pen, font and render hints survive.
void paintBrandGlyph(
    QPainter *p, const QRectF &rect, const BrandLogoKind &kind, bool active, bool monochrome, const QWidget *widget)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QColor muted = GantrixTheme::muted().resolve(widget);
    // Monochrome uses the muted colour at full strength, while a merely inactive mark is fainter,
    // at 0.72 of it.
    QColor tint = monochrome ? muted : GantrixTheme::muted().opacity(0.72).resolve(widget);
    const bool brand = active && !monochrome;

    if (kind.kind == Case::generic) {
        QColor c = monochrome ? muted : active ? GantrixTheme::ink().resolve(widget) : tint;
        TextStyle letter = kGenericLetterText;
        // The letter grows with the glyph but has a floor of 9: a height of 24 gives 14.88, and a
        // height of 12 gives 7.44, raised to 9.
        letter.size = std::max(rect.height() * kGenericLetterScale, kGenericLetterText.size);
        p->setFont(gantrixFont(letter));
        p->setPen(c);
        p->drawText(rect, Qt::AlignCenter, kind.genericLetter());
        p->restore();
        return;
    }
    const QPainterPath shape = fitPath(BrandSvgPaths::path(kind.kind), QSizeF(24, 24), rect);
    if (!brand) {
        Paint::fill(p, shape, tint);
        p->restore();
        return;
    }
    switch (kind.kind) {
    case Case::antigravity:
    case Case::gemini: {
        QPainterPath clip = shape;
        clip.setFillRule(Qt::WindingFill);
        fillLayered(p, rect, clip, kind.kind);
        break;
    }
    case Case::codex: {
        // The gradient spans the target rectangle, not the outline's own bounds, so its colours
        // stay put whatever the shape.
        QLinearGradient g(rect.topLeft(), rect.bottomLeft());
        g.setColorAt(0, hex(0xB1A7FF));
        g.setColorAt(0.5, hex(0x7A9DFF));
        g.setColorAt(1, hex(0x3941FF));
        Paint::fill(p, shape, g);
        break;
    }
    case Case::windsurf:
        Paint::fill(p, shape, GantrixTheme::brandWindsurf().resolve(widget));
        break;
    case Case::cursor:
    case Case::openai:
        Paint::fill(p, shape, GantrixTheme::ink().resolve(widget));
        break;
    // Reached by the two remaining kinds, claudeCode and claudeDesktop, which share one colour;
    // generic has already returned.
    default:
        Paint::fill(p, shape, GantrixTheme::brandClaude().resolve(widget));
        break;
    }
    p->restore();
}

// ---- BrandLogoGlyph

BrandLogoGlyph::BrandLogoGlyph(BrandLogoKind kind, const BrandGlyphStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_kind(std::move(kind))
    , m_size(style.size)
    , m_active(style.active)
    , m_monochrome(style.monochrome)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_kind.accessibilityLabel());
}

// The size does not depend on the kind, so a repaint is enough and the layout is left alone. The
// accessible name has to change along with the mark.
void BrandLogoGlyph::setKind(BrandLogoKind kind)
{
    m_kind = std::move(kind);
    setAccessibleName(m_kind.accessibilityLabel());
    update();
}

QSize BrandLogoGlyph::sizeHint() const
{
    // Rounded up so that a fractional size is not cut off: 12.5 asks for 13 pixels.
    const int s = int(std::ceil(m_size));
    return QSize(s, s);
}

void BrandLogoGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Centres the mark if a layout gives the widget more room than it asked for.
    const QRectF r((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    paintBrandGlyph(&p, r, m_kind, m_active, m_monochrome, this);
}

// ---- AgentLogoBadge

AgentLogoBadge::AgentLogoBadge(const QString &agentId, bool active, const AgentLogoStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_agentId(agentId)
    , m_active(active)
    , m_size(style.tileSize)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(BrandLogoKind::resolve(agentId).accessibilityLabel());
}

// Gives each mark its own share of the tile, rounded down to whole units. In a tile of 24, codex
// gets 16, claudeCode 15, a letter 13 and the others 14.
double AgentLogoBadge::glyphSize(const BrandLogoKind &kind, double size)
{
    double ratio = 0.6;
    if (kind.kind == Case::codex)
        ratio = 0.7;
    else if (kind.kind == Case::claudeCode)
        ratio = 0.64;
    else if (kind.kind == Case::generic)
        ratio = 0.58;
    return std::floor(size * ratio);
}

void AgentLogoBadge::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

QSize AgentLogoBadge::sizeHint() const
{
    const int s = int(std::ceil(m_size));
    return QSize(s, s);
}

void AgentLogoBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const BrandLogoKind kind = BrandLogoKind::resolve(m_agentId);
    const QRectF tile(0, 0, m_size, m_size);
    // The corner radius scales with the tile but stays at 6 or more: 24 gives 6.24, while 20 would
    // give 5.2 and gets 6.
    const double radius = std::max(m_size * 0.26, 6.0);
    Paint::shadow(&p, tile, radius, GantrixTheme::cardShadow().resolve(this), 1.5, QPointF(0, 0.75));
    Paint::fill(&p, Paint::rounded(tile, radius), GantrixTheme::surface().resolve(this));
    const double g = glyphSize(kind, m_size);
    // An inactive tile keeps its brand colours and is faded instead, which is why the glyph is
    // painted as active. The save and restore keep that opacity off the border drawn afterwards.
    p.save();
    p.setOpacity(m_active ? 1.0 : 0.72);
    paintBrandGlyph(&p, QRectF((m_size - g) / 2, (m_size - g) / 2, g, g), kind, true, false, this);
    p.restore();
    Paint::strokeInside(
        &p, tile, radius, (m_active ? GantrixTheme::borderStrong() : GantrixTheme::border()).resolve(this), 0.5);
}

// ---- AgentLogoStack

AgentLogoStack::AgentLogoStack(QStringList agentIds, const AgentLogoStackStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_ids(std::move(agentIds))
    , m_maxVisible(std::max(0, style.maxVisible))
    , m_tileSize(style.tileSize)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AgentLogoStack::setAgentIds(QStringList agentIds)
{
    m_ids = std::move(agentIds);
    // The width depends on how many tiles are shown, so the layout must ask for the size again
    // before the repaint can fit.
    updateGeometry();
    update();
}

QStringList AgentLogoStack::shownIds() const
{
    // Duplicates go before the cut, so they take no slot: "sonnet", "opus", "cursor" with room for
    // two shows "sonnet" and "cursor". The constructor clamps the limit to zero because mid()
    // treats a length of -1 as everything.
    return deduplicatedAgentIds(m_ids).mid(0, m_maxVisible);
}

QSize AgentLogoStack::sizeHint() const
{
    const auto n = shownIds().size();
    // Neighbours overlap by 5, so three tiles of 17 need 51 - 10 = 41. Zero is handled apart, as
    // the formula would give 5 for an empty stack.
    const double w = n == 0 ? 0 : n * m_tileSize - (n - 1) * 5.0;
    return QSize(int(std::ceil(w)), int(std::ceil(m_tileSize)));
}

void AgentLogoStack::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QStringList ids = shownIds();
    // Paint right to left so each tile lies above the one to its right.
    for (qsizetype i = ids.size() - 1; i >= 0; --i) {
        // The step must use the same overlap of 5 as sizeHint(): tiles of 17 start at 0, 12 and
        // 24, and the last ends at 41.
        const QRectF tile(i * (m_tileSize - 5), 0, m_tileSize, m_tileSize);
        Paint::shadow(&p, tile, m_tileSize / 2, GantrixTheme::cardShadow().resolve(this), 1, QPointF(0, 0.5));
        Paint::fill(&p, Paint::capsule(tile), GantrixTheme::surface().resolve(this));
        const double g = std::floor(m_tileSize * 0.62);
        paintBrandGlyph(&p, QRectF(tile.center().x() - g / 2, tile.center().y() - g / 2, g, g),
            BrandLogoKind::resolve(ids[i]), true, false, this);
        Paint::strokeInside(&p, tile, m_tileSize / 2, GantrixTheme::borderStrong().resolve(this), 0.6);
    }
}

} // namespace gantrix
