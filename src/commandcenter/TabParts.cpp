/*
 * Supplies shared pieces for the cards of the tabs: the home folder, a header row and an empty
 * note. The widgets are made without a parent, so the caller has to put them in a layout or own
 * them.
 */
#include "commandcenter/TabParts.h"

#include "core/AppState.h"
#include "platform/Paths.h"
#include "ui/foundation/GantrixLabel.h"

#include <QHBoxLayout>

namespace gantrix::tabparts {

QString homeOf(const AppState &state)
{
    return state.homeDirectory().isEmpty() ? paths::homeDirectory() : state.homeDirectory();
}

QWidget *cardHeader(const QString &title, QHBoxLayout **rowOut, bool titleYields)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 6, 10, 8);
    row->setSpacing(8);
    auto *label = new GantrixLabel(title, GantrixType::cardTitle);
    label->setElideMode(Qt::ElideRight);
    if (titleYields) {
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // An explicit minimum replaces the label's own minimum size hint, so the layout may
        // squeeze the title almost to nothing.
        label->setMinimumWidth(1);
    }
    row->addWidget(label, 0, Qt::AlignVCenter);
    if (rowOut)
        *rowOut = row;
    return header;
}

GantrixLabel *emptyText(const QString &text)
{
    auto *label = new GantrixLabel(text, GantrixType::detail);
    label->setWordWrap(true);
    label->setContentsMargins(14, 14, 14, 14);
    return label;
}

} // namespace gantrix::tabparts
