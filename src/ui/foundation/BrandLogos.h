#pragma once

#include "core/foundation/BrandLogoKind.h"
#include "core/foundation/SvgPathParser.h"

#include <QPainterPath>
#include <QWidget>

class QPainter;

namespace gantrix {

// A parsed outline as a painter path (view-box coordinates).
QPainterPath toPainterPath(const QList<PathCommand> &commands, Qt::FillRule rule = Qt::OddEvenFill);
// The outline scaled to fit `rect`, centred, keeping its proportions (view box vw x vh).
QPainterPath fitPath(const QPainterPath &base, QSizeF viewBox, const QRectF &rect);

// The eight built-in marks (our own 24 x 24 drawings), parsed once.
namespace BrandSvgPaths {
const QPainterPath &path(BrandLogoKind::Case kind);
// The path data behind each mark.
QString pathData(BrandLogoKind::Case kind);
} // namespace BrandSvgPaths

// Draws one mark into `rect` in its brand colours, muted, or as a letter; colours resolve
// for `widget`'s appearance.
void paintBrandGlyph(
    QPainter *p, const QRectF &rect, const BrandLogoKind &kind, bool active, bool monochrome, const QWidget *widget);

// How a vendor mark is drawn: `size` x `size`, in its brand colours (`active`), muted, or
// in one colour (`monochrome`).
struct BrandGlyphStyle
{
    double size = 12;
    bool active = true;
    bool monochrome = false;
};

// The mark styles more than one view uses.
namespace brandglyphs {
// Beside a line of 11-12 pt text (a client name in a list row or chip).
inline constexpr BrandGlyphStyle kInline{};
} // namespace brandglyphs

// A vendor mark.
class BrandLogoGlyph : public QWidget
{
    Q_OBJECT
public:
    BrandLogoGlyph(BrandLogoKind kind, const BrandGlyphStyle &style, QWidget *parent = nullptr);
    void setKind(BrandLogoKind kind);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BrandLogoKind m_kind;
    double m_size;
    bool m_active;
    bool m_monochrome;
};

// The side of an agent's tile; the mark inside is sized from it.
struct AgentLogoStyle
{
    double tileSize = 24;
};

// The agent tile styles more than one view uses.
namespace agentlogos {
// Leading a list row of two lines (the popover's and the overview's activity rows).
inline constexpr AgentLogoStyle kRow{};
} // namespace agentlogos

// A mark on a small rounded surface tile.
class AgentLogoBadge : public QWidget
{
    Q_OBJECT
public:
    AgentLogoBadge(const QString &agentId, bool active, const AgentLogoStyle &style, QWidget *parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return m_active; }
    QSize sizeHint() const override;
    // The glyph's size inside a tile of `size` for `kind`.
    static double glyphSize(const BrandLogoKind &kind, double size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_agentId;
    bool m_active;
    double m_size;
};

// How many tiles a stack shows before it stops, and their size.
struct AgentLogoStackStyle
{
    int maxVisible = 3;
    double tileSize = 17;
};

// Overlapping round tiles, one per vendor, the first on top.
class AgentLogoStack : public QWidget
{
    Q_OBJECT
public:
    AgentLogoStack(QStringList agentIds, const AgentLogoStackStyle &style, QWidget *parent = nullptr);
    void setAgentIds(QStringList agentIds);
    QStringList shownIds() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_ids;
    int m_maxVisible;
    double m_tileSize;
};

} // namespace gantrix
