#pragma once

#include "ui/foundation/TrayCard.h"

#include <QString>

class QHBoxLayout;
class QWidget;

namespace gantrix {

class AppState;
class GantrixLabel;
class QuietSecondaryButton;
struct StatusFailure;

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

// A card's footer note: 11.5 pt in muted, wrapping, inset 10 / 8 / 10 / 4. The note is the
// footer's one GantrixLabel.
QWidget *cardFooter(const QString &text);

// ---- While the engine is unavailable ----

// The engine has never answered and the last refresh failed: an engine-fed list is empty only
// because nothing came, so its "nothing yet" note would claim what nobody knows.
bool unanswered(const AppState &state);
// What such a list shows in place of that note.
QString unansweredText();
// The note of an engine-fed list: `emptyNote`, or unansweredText() while unanswered.
QString listNote(const AppState &state, const QString &emptyNote);

// The engine notice's line: why the engine is unavailable, then what the tab shows meanwhile:
// the last state the engine reported, or, with no status at all, `defaultsNote` when the tab's
// controls fall back to defaults.
QString engineNoticeDetail(const StatusFailure &failure, bool hasStatus, const QString &defaultsNote = {});

// The card a tab shows under its header while the engine is unavailable: "Engine unavailable",
// the line above (the decoder's or engine's own words as its tooltip) and "Retry". Hidden while
// the engine answers; it follows the store by itself.
class EngineNotice : public TrayCard
{
    Q_OBJECT
public:
    explicit EngineNotice(AppState &state, QString defaultsNote = {}, QWidget *parent = nullptr);

    GantrixLabel *detailLabel() const { return m_detail; }
    QuietSecondaryButton *retryButton() const { return m_retry; }

private:
    void sync();

    AppState &m_state;
    QString m_defaultsNote;
    GantrixLabel *m_detail;
    QuietSecondaryButton *m_retry;
};

} // namespace tabparts

} // namespace gantrix
