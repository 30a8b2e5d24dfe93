#pragma once

#include <QString>

class QHBoxLayout;
class QWidget;

namespace gantrix {

class AppState;
class GantrixLabel;

// Pieces every Command Center tab builds its cards from.
namespace tabparts {

// The home directory paths are shown against: the store's, else the user's.
QString homeOf(const AppState &state);

// A card header row: the title first, elided, then whatever the caller adds to `*rowOut`;
// spacing 8, inset 10 / 6 / 10 / 8. With `titleYields`, the title gives way first when a narrow
// card is short of room.
QWidget *cardHeader(const QString &title, QHBoxLayout **rowOut = nullptr, bool titleYields = false);

// The wrapping note an empty list shows in its place, inset 14.
GantrixLabel *emptyText(const QString &text);

} // namespace tabparts

} // namespace gantrix
