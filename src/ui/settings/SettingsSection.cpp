/*
 * Stacks a section's cards in one column and passes the content width on to the rows that can
 * change form. The last width is remembered, so rows may be registered before or after it is set.
 */
#include "ui/settings/SettingsSection.h"

#include "ui/settings/SettingsForms.h"

#include <QVBoxLayout>

namespace gantrix {

namespace {
constexpr int kCardSpacing = 12;
} // namespace

SettingsSectionView::SettingsSectionView(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_cards(new QVBoxLayout(this))
{
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(kCardSpacing);
}

void SettingsSectionView::setContentWidth(double contentWidth)
{
    m_contentWidth = contentWidth;
    // as_const keeps the loop from detaching the list.
    for (SettingsRow *row : std::as_const(m_stackingRows))
        row->setContentWidth(contentWidth);
}

void SettingsSectionView::setCardSpacing(int spacing)
{
    m_cards->setSpacing(spacing);
}

void SettingsSectionView::addCard(QWidget *card)
{
    m_cards->addWidget(card);
}

void SettingsSectionView::trackStacking(SettingsRow *row)
{
    m_stackingRows.append(row);
    // Applied at once, so a late row need not wait for the next width change.
    row->setContentWidth(m_contentWidth);
}

} // namespace gantrix
