/*
 * Builds a button whose face is a single heading row and fills that row from the latest data.
 * setData() stores the values, and syncHeading() derives the title, window text and value from
 * them through the menubar rules. The constructor runs syncHeading() as well, so the labels and
 * the accessible name agree with the default values before any data arrives.
 */
#include "menubar/TrayActivity.h"

#include "menubar/PopoverLabel.h"
#include "menubar/PopoverRow.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/GantrixType.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace gantrix {

TrayActivity::TrayActivity(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("trayActivity"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleDescription(QStringLiteral("Open Overview"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);

    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(10, 0, 10, 0);
    heading->setSpacing(5);
    const QFont rowFont = systemFont(11, QFont::Normal, 0, true);
    m_title = new PopoverLabel(systemFont(11.5, QFont::Medium), GantrixTheme::ink(), this);
    m_windowText = new PopoverLabel(rowFont, GantrixTheme::muted(), this);
    m_value = new PopoverLabel(rowFont, GantrixTheme::muted(), this);
    // The value gives up to a tenth of its size before it loses characters; the title keeps its
    // size and is elided straight away.
    m_value->setMinimumScale(0.9);
    m_value->setElideMode(Qt::ElideRight);
    m_title->setElideMode(Qt::ElideRight);
    m_arrow = new SymbolLabel(QStringLiteral("arrow.up.right"), 9, GantrixTheme::muted(), 0, this);
    heading->addWidget(m_title);
    heading->addWidget(m_windowText);
    heading->addStretch(1);
    heading->addWidget(m_value, 0, Qt::AlignRight | Qt::AlignVCenter);
    heading->addWidget(m_arrow);
    column->addLayout(heading);

    syncHeading();
}

void TrayActivity::setData(bool hasPoints, quint64 commands, const QString &window)
{
    m_hasPoints = hasPoints;
    m_commands = commands;
    m_window = window;
    syncHeading();
}

void TrayActivity::syncHeading()
{
    m_heading = menubar::activityHeading(std::nullopt, m_hasPoints, m_commands, m_window);
    m_title->setText(m_heading.title);
    m_windowText->setText(m_heading.windowText);
    // A hidden widget takes neither width nor spacing in the row, so an empty window text leaves
    // no gap after the title.
    m_windowText->setVisible(!m_heading.windowText.isEmpty());
    m_value->setText(m_heading.value);
    setAccessibleName(menubar::activityAccessibleLabel(m_window));
}

QSize TrayActivity::sizeHint() const
{
    // Forwarded to the column layout, so the button grows with its labels and margins.
    return layout()->sizeHint();
}

QSize TrayActivity::minimumSizeHint() const
{
    return layout()->minimumSize();
}

// QAbstractButton leaves paintEvent pure virtual, so this override has to exist even though it
// draws nothing.
void TrayActivity::paintEvent(QPaintEvent *)
{
    // A plain button: no chrome of its own, the children draw everything.
}

} // namespace gantrix
