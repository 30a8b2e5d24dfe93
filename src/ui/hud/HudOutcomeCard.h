#pragma once

#include "core/hud/HudText.h"
#include "core/hud/ResolvedOutcome.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/StrokeCheckmark.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace gantrix::hudview {

namespace outcome {

// timedOut leaves the switch and shares the final return with any value outside the enumerators,
// so the function has a result on every path. Without a default case, compilers that check
// switches can point out a newly added kind.
inline StrokeCheckmark::Kind glyphKind(ResolvedOutcome::Kind kind)
{
    switch (kind) {
    case ResolvedOutcome::Kind::approved:
        return StrokeCheckmark::Kind::checkmark;
    case ResolvedOutcome::Kind::blocked:
        return StrokeCheckmark::Kind::cross;
    case ResolvedOutcome::Kind::lockedReadOnly:
        return StrokeCheckmark::Kind::lock;
    case ResolvedOutcome::Kind::timedOut:
        break;
    }
    return StrokeCheckmark::Kind::timeout;
}

// blocked and timedOut share the danger tone; the shape from glyphKind, a cross or a timeout mark,
// is what tells them apart.
inline SoftTone glyphTone(ResolvedOutcome::Kind kind)
{
    switch (kind) {
    case ResolvedOutcome::Kind::approved:
        return SoftTone::success;
    case ResolvedOutcome::Kind::lockedReadOnly:
        return SoftTone::info;
    case ResolvedOutcome::Kind::blocked:
    case ResolvedOutcome::Kind::timedOut:
        break;
    }
    return SoftTone::danger;
}

} // namespace outcome

constexpr struct
{
    int cardHeight = 52;
    int horizontalPadding = 14;
    int glyphGap = 11; // between the glyph and the text
    int lineSpacing = 1; // between what was decided and the request
    int whenGap = 8; // the least room before "just now"
    double cardRadius = 14;
    double shadowBlur = 2;
    QPointF shadowOffset{0, 1};
    double pressedOpacity = 0.7;
    double strokeWidth = 0.5;
} kOutcomeCardMetrics;

constexpr TextStyle kOutcomeWhenText{11, QFont::Normal, 0, true};
constexpr StrokeCheckmarkStyle kOutcomeGlyph{.size = 22};

// The outcome card: the glyph, what was decided, the request, "just now". A click continues.
class HudOutcomeCard : public QAbstractButton
{
public:
    HudOutcomeCard(bool animateGlyph, QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(kOutcomeCardMetrics.cardHeight);
        setToolTip(QStringLiteral("Click or press Esc to continue immediately"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kOutcomeCardMetrics.horizontalPadding, 0, kOutcomeCardMetrics.horizontalPadding, 0);
        row->setSpacing(kOutcomeCardMetrics.glyphGap);
        m_glyph = new StrokeCheckmark(
            kOutcomeGlyph, SoftTone::success, animateGlyph, StrokeCheckmark::Kind::checkmark, this);
        row->addWidget(m_glyph, 0, Qt::AlignVCenter);
        auto *col = new QVBoxLayout;
        col->setSpacing(kOutcomeCardMetrics.lineSpacing);
        m_title = new GantrixLabel(gantrixFont(GantrixType::bodyMedium), GantrixTheme::ink(), this);
        m_title->setMaxLines(1);
        m_title->setElideMode(Qt::ElideRight);
        m_detail = new GantrixLabel(gantrixFont(GantrixType::mono), GantrixTheme::muted(), this);
        m_detail->setMaxLines(1);
        m_detail->setElideMode(Qt::ElideRight);
        // Equal stretches above and below keep the two text lines together at the middle of the
        // fixed height.
        col->addStretch(1);
        col->addWidget(m_title);
        col->addWidget(m_detail);
        col->addStretch(1);
        row->addLayout(col, 1);
        row->addSpacing(kOutcomeCardMetrics.whenGap);
        m_when = new GantrixLabel(gantrixFont(kOutcomeWhenText), GantrixTheme::placeholder(), this);
        m_when->setText(QStringLiteral("just now"));
        // Fixed width keeps the note whole; the text column has the stretch, so the title and
        // detail are what shrink and elide.
        m_when->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(m_when, 0, Qt::AlignVCenter);
        // Lets clicks on the glyph and labels reach the card, so its whole area acts as one
        // button. This runs after the children are created; a child added later would need the
        // attribute set as well.
        for (QWidget *w : findChildren<QWidget *>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(const ResolvedOutcome &outcome, const ApprovalRequest &request)
    {
        m_glyph->setTone(outcome::glyphTone(outcome.kind));
        m_glyph->setKind(outcome::glyphKind(outcome.kind));
        m_title->setText(outcome.title());
        // Client and command share one elided line, so when room is short the end of the command
        // is cut first.
        m_detail->setText(HudText::visible(request.client) + QStringLiteral(" · ") + HudText::visible(request.cmd));
        setAccessibleName(outcome.title());
    }
    QString title() const { return m_title->text(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // This painter draws the shadow, fill and stroke, so a press dims those; the glyph and
        // labels keep their own opacity.
        p.setOpacity(isDown() ? kOutcomeCardMetrics.pressedOpacity : 1.0);
        const QRectF r(rect());
        Paint::shadow(&p, r, kOutcomeCardMetrics.cardRadius, GantrixTheme::cardShadow().resolve(this),
            kOutcomeCardMetrics.shadowBlur, kOutcomeCardMetrics.shadowOffset);
        Paint::fill(&p, Paint::rounded(r, kOutcomeCardMetrics.cardRadius), GantrixTheme::surface().resolve(this));
        Paint::strokeInside(&p, r, kOutcomeCardMetrics.cardRadius, GantrixTheme::cardStroke().resolve(this),
            kOutcomeCardMetrics.strokeWidth);
    }

private:
    StrokeCheckmark *m_glyph;
    GantrixLabel *m_title;
    GantrixLabel *m_detail;
    GantrixLabel *m_when;
};

} // namespace gantrix::hudview
