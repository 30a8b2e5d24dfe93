/*
 * Shows a command as read-only text that the mouse can select, and draws its own scroll indicator
 * over it. setCommand replaces the text and forgets the ink last applied; the next paint resolves
 * the theme's ink, merges it into the document if it differs, and lets QTextEdit draw. The native
 * scroll bars stay hidden, but the vertical one still supplies the range and position for the
 * indicator.
 */
#pragma once

#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Painting.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

namespace gantrix::hudview {

constexpr struct
{
    double indicatorWidth = 3;
    double indicatorMinLength = 12;
} kCommandViewMetrics;

// The command, selectable, wrapped anywhere, in the theme's ink; a long one scrolls inside
// 44 to 74 pt with a slim indicator.
class HudCommandView : public QTextEdit
{
public:
    explicit HudCommandView(QWidget *parent = nullptr)
        : QTextEdit(parent)
    {
        setReadOnly(true);
        setAcceptRichText(false);
        setUndoRedoEnabled(false);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFont(gantrixFont(GantrixType::mono));
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        document()->setDocumentMargin(0);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Scrolling moves pixels already in the viewport, the indicator among them, so a full
        // repaint is needed to draw it at its new place.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    }

    void setCommand(const QString &text, bool scrolls)
    {
        // An invalid colour differs from any valid ink, so the next paint formats the new text
        // even when the theme has not changed.
        m_inked = QColor();
        setPlainText(text);
        m_scrolls = scrolls;
    }
    bool scrolls() const { return m_scrolls; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The ink follows the appearance this view is drawn in, which can change between paints.
        const QColor ink = GantrixTheme::ink().resolve(this);
        // Merging a format changes the document and asks for another repaint; this test keeps that
        // from repeating without end.
        if (ink != m_inked) {
            m_inked = ink;
            QTextCursor all(document());
            all.select(QTextCursor::Document);
            QTextCharFormat format;
            format.setForeground(ink);
            all.mergeCharFormat(format);
        }
        QTextEdit::paintEvent(event);
        QScrollBar *bar = verticalScrollBar();
        if (!m_scrolls || bar->maximum() <= 0)
            return;
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        const double h = viewport()->height();
        const double total = h + bar->maximum();
        // With a viewport of 74 and a scroll range of 74, total is 148 and length 37; at value 37,
        // top is 18.5, and at 74 the indicator ends flush with the bottom.
        const double length = std::max(kCommandViewMetrics.indicatorMinLength, h * h / total);
        const double top = (h - length) * bar->value() / bar->maximum();
        Paint::fill(&p,
            Paint::capsule(QRectF(viewport()->width() - kCommandViewMetrics.indicatorWidth, top,
                kCommandViewMetrics.indicatorWidth, length)),
            GantrixTheme::borderStrong().resolve(this));
    }

private:
    QColor m_inked;
    bool m_scrolls = false;
};

} // namespace gantrix::hudview
