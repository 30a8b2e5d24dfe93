#include "ui/settings/SettingsForms.h"

#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/TrayCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace gantrix {

namespace {

constexpr struct
{
    int headerHorizontalPadding = 10;
    int headerTopPadding = 6;
    int headerBottomPadding = 8;
    int headerSpacing = 8; // between the title and the badge
    int rowLineSpacing = 10; // between a row's line and its stacked control
    int rowIconGap = 10;
    int rowTextSpacing = 2; // between the title and the subtitle
    int stackedControlIndent = 28; // under the title, past the icon
    int controlGroupSpacing = 8;
} kMetrics;

} // namespace

SettingsCard::SettingsCard(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_card(new TrayCard(cards::kForm, this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // At the clamp the card and its rows are narrower than their controls' minimum; a column asks
    // an item's height at its minimum width when that is wider than the item is laid out, so a
    // wrapped text would get the lines of the wider width and lose its last. A minimum of its own
    // keeps that question at the real width.
    m_card->setMinimumWidth(1);
    outer->addWidget(m_card);

    auto *header = new QWidget;
    m_header = new QHBoxLayout(header);
    m_header->setContentsMargins(kMetrics.headerHorizontalPadding, kMetrics.headerTopPadding,
        kMetrics.headerHorizontalPadding, kMetrics.headerBottomPadding);
    m_header->setSpacing(kMetrics.headerSpacing);
    m_header->addWidget(new GantrixLabel(title, GantrixType::cardTitle));
    m_header->addStretch(1);
    m_card->setHeader(header);

    auto *content = new QWidget;
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    m_card->setContent(content);
}

void SettingsCard::addRow(QWidget *row, bool dividerBefore, const GroupDividerStyle &dividerStyle)
{
    if (dividerBefore) {
        auto *divider = new GroupDivider(dividerStyle);
        m_body->addWidget(divider);
        m_dividers.insert(row, divider);
    }
    row->setMinimumWidth(1);
    m_body->addWidget(row);
}

void SettingsCard::setRowVisible(QWidget *row, bool visible)
{
    row->setVisible(visible);
    if (QWidget *divider = m_dividers.value(row))
        divider->setVisible(visible);
}

void SettingsCard::setBadge(const std::optional<settings::BadgeLook> &badge, bool dot)
{
    if (!badge) {
        if (m_badge)
            m_badge->hide();
        return;
    }
    if (!m_badge) {
        m_badge = new SoftBadge(badge->text, badge->tone, dot ? badges::kSmallDot : badges::kSmall);
        m_header->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    m_badge->setText(badge->text);
    m_badge->setTone(badge->tone);
    m_badge->show();
}

SettingsRow::SettingsRow(const QString &icon, const QString &title, const QString &subtitle, QWidget *control,
    bool stackWhenCompact, QWidget *parent)
    : TactileRow(tactilerows::kListRow, true, parent)
    , m_control(control)
    , m_subtitle(new GantrixLabel(subtitle, GantrixType::detail))
    , m_stackWhenCompact(stackWhenCompact)
{
    // The row's own layout carries the padding; the two lines stack inside it.
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kMetrics.rowLineSpacing);
    static_cast<QBoxLayout *>(layout())->addLayout(column, 1);

    m_top = new QHBoxLayout;
    m_top->setSpacing(kMetrics.rowIconGap);
    m_top->addWidget(new SymbolLabel(icon, symbols::kFormRowIcon, GantrixTheme::muted()), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kMetrics.rowTextSpacing);
    auto *titleLabel = new GantrixLabel(title, GantrixType::bodyMedium);
    texts->addWidget(titleLabel);
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_subtitle);
    m_top->addLayout(texts, 1);
    column->addLayout(m_top);

    m_bottom = new QHBoxLayout;
    m_bottom->setContentsMargins(kMetrics.stackedControlIndent, 0, 0, 0);
    column->addLayout(m_bottom);
    place();
}

void SettingsRow::setSubtitle(const QString &subtitle)
{
    if (m_subtitle->text() != subtitle)
        m_subtitle->setText(subtitle);
}

QString SettingsRow::subtitle() const
{
    return m_subtitle->text();
}

void SettingsRow::setContentWidth(double contentWidth)
{
    const bool stacked = m_stackWhenCompact && settings::rowsStack(contentWidth);
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    place();
}

void SettingsRow::setControl(QWidget *control)
{
    if (m_control) {
        m_top->removeWidget(m_control);
        m_bottom->removeWidget(m_control);
        m_control->hide();
    }
    m_control = control;
    if (m_stacked) {
        while (QLayoutItem *item = m_bottom->takeAt(0))
            delete item;
    }
    place();
}

void SettingsRow::place()
{
    if (!m_control)
        return;
    m_top->removeWidget(m_control);
    m_bottom->removeWidget(m_control);
    if (m_stacked) {
        m_bottom->addWidget(m_control, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_bottom->addStretch(1);
    } else {
        // The stretch left behind by the stacked form goes with it.
        while (QLayoutItem *item = m_bottom->takeAt(0))
            delete item;
        m_top->addWidget(m_control, 0, Qt::AlignVCenter);
    }
}

QWidget *controlGroup(std::initializer_list<QWidget *> items)
{
    auto *group = new QWidget;
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kMetrics.controlGroupSpacing);
    for (QWidget *item : items)
        row->addWidget(item, 0, Qt::AlignVCenter);
    return group;
}

} // namespace gantrix
