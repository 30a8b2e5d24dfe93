/*
 * Lays out a settings row whose switch reports requests and shows only what setValue gives it. A
 * flip goes to the onFlip callback, and the owner answers with setValue and setBadge. Each resize
 * and badge change measures again whether the badge fits beside the title.
 */
#include "ui/onboarding/PermissionToggleRow.h"

#include "ui/foundation/PopoverSwitch.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace gantrix {

namespace {

constexpr struct
{
    // These widths are repeated here because chooseTitleForm computes the text column from them
    // instead of asking the layout. Keep them in step with the row's padding and icon.
    int rowHorizontalPadding = 12; // the row's own, on either side
    int iconColumnWidth = 18;
    int rowSpacing = 10; // between the icon, the texts and the switch
    int textSpacing = 2; // between the title line and the subtitle
    int badgeGap = 6; // the badge beside the title
    int stackedBadgeGap = 3; // the badge under the title
} kMetrics;

} // namespace

PermissionToggleRow::PermissionToggleRow(const QString &icon, const QString &title, const QString &subtitle,
    std::function<void(bool)> onFlip, QWidget *parent)
    : TactileRow(tactilerows::kListRow, true, parent)
    , m_title(new GantrixLabel(title, GantrixType::bodyMedium))
    , m_badge(new SoftBadge(QString(), SoftTone::neutral, badges::kSmall))
    , m_switch(new PopoverSwitch)
{
    // The base class has already made the row's layout, and the cast relies on it being a box
    // layout.
    auto *row = static_cast<QBoxLayout *>(layout());
    row->setSpacing(kMetrics.rowSpacing);
    row->addWidget(new SymbolLabel(icon, symbols::kFormRowIcon, GantrixTheme::muted()), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kMetrics.textSpacing);
    m_titleLine = new QBoxLayout(QBoxLayout::LeftToRight);
    m_titleLine->setSpacing(kMetrics.badgeGap);
    m_titleLine->addWidget(m_title, 0, Qt::AlignVCenter);
    m_titleLine->addWidget(m_badge, 0, Qt::AlignVCenter | Qt::AlignLeft);
    m_titleLine->addStretch(1);
    texts->addLayout(m_titleLine);
    auto *sub = new GantrixLabel(subtitle, GantrixType::detail);
    sub->setWordWrap(true);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // Hidden until setBadge brings a value, so an empty badge takes no room beside the title.
    m_badge->hide();
    connect(m_switch, &PopoverSwitch::flipRequested, this, [onFlip = std::move(onFlip)](bool on) { onFlip(on); });
}

void PermissionToggleRow::setValue(bool on, bool disabled)
{
    m_switch->setOn(on);
    m_switch->setEnabled(!disabled);
}

void PermissionToggleRow::setBadge(const std::optional<onboarding::Badge> &badge)
{
    m_badge->setVisible(badge.has_value());
    if (badge) {
        m_badge->setText(badge->text);
        m_badge->setTone(badge->tone);
        m_badge->setLeadingDot(badge->dot);
    }
    // Runs after the new text, tone and dot are set, since the badge's width decides the form.
    chooseTitleForm();
}

void PermissionToggleRow::resizeEvent(QResizeEvent *event)
{
    TactileRow::resizeEvent(event);
    chooseTitleForm();
}

void PermissionToggleRow::chooseTitleForm()
{
    // Beside when the one-line title and the badge fit the text column, else under it.
    const int column = width() - kMetrics.rowHorizontalPadding * 2 - kMetrics.iconColumnWidth - kMetrics.rowSpacing * 2
        - m_switch->sizeHint().width();
    // isHidden is used because isVisible would also be false while the window itself is not yet
    // shown. The title is measured as one line whatever its present form, so the result can't flip
    // back and forth. With a 30 wide switch, a 360 wide row leaves 360 - 24 - 18 - 20 - 30 = 268:
    // a 200 title and a 60 badge need 266 and stay on one line, while a 64 badge needs 270 and
    // stacks.
    const int beside = m_title->fontMetrics().horizontalAdvance(m_title->text())
        + (!m_badge->isHidden() ? kMetrics.badgeGap + m_badge->sizeHint().width() : 0);
    const bool stacked = width() > 0 && beside > column;
    // Leaves the layout alone when the form is unchanged. This relies on m_stacked starting false,
    // as the title line starts left to right.
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    m_titleLine->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_titleLine->setSpacing(stacked ? kMetrics.stackedBadgeGap : kMetrics.badgeGap);
    m_title->setWordWrap(stacked);
}

} // namespace gantrix
