#pragma once

#include "core/foundation/VisibleText.h"

#include <QList>
#include <QString>

namespace gantrix {

// Text rules of the approval card. Everything here is pure so the widgets only lay it out.
namespace HudText {

// Outside text made safe to look at, as everywhere in the app (visibleText): line feeds stay
// real line breaks only where a block shows several lines (the command).
using LineFeeds = VisibleLineFeeds;
QString visible(const QString &text, LineFeeds lineFeeds = LineFeeds::Escape);

// Number of user-perceived characters (grapheme clusters).
qsizetype graphemeCount(const QString &text);

// A command is shown in a scroll area when it is longer than 96 characters or spans lines.
bool isLongCommand(const QString &shownCommand);

// Height of the command's scroll area: 44 characters a row, 3 to 5 rows of 15 pt, less 1 pt.
int idealCommandScrollHeight(const QString &shownCommand);

// The working folder with the home folder shown as "~" (only at a path boundary).
QString displayedDirectory(const QString &cwd, const QString &homeDirectory);

// "pipe to shell · network", as the "Why flagged" row shows them.
QString joinedReasons(const QList<QString> &reasons);

// The "Always allow <pattern> in <project>" row shares its width between the pattern chip and the
// project text. The chip comes first (the user must read what they allowlist), up to 205 wide; the
// project text shrinks first, down to 56 (or its own width when shorter), and only then the chip.
inline constexpr int kPatternChipMaxWidth = 205;
inline constexpr int kAllowProjectMinWidth = 56;
struct AllowRowWidths
{
    int chip;
    int project;
    bool operator==(const AllowRowWidths &) const = default;
};
AllowRowWidths allowRowWidths(int available, int chipIdeal, int projectIdeal);

// At most this many characters of a command are laid out in the card; the rest is cut with a
// visible mark (the copy button still copies all of it). One 120 KB command laid out whole kept a
// core busy while it was shown.
// What the desktop's check asks for, in the card's words: polkit's agent asks for the account
// password, so the card promises no fingerprint.
QString presencePauseLabel(); // "Password", in the pause pill while the check runs
QString presenceApproveToolTip(); // the Approve button's tooltip when the check is needed

inline constexpr qsizetype kShownCommandLimit = 8192;
// The command as the card lays it out: whole up to the limit, else its start, a line break and
// "… 111,808 more characters (copy to see all)".
QString boundedCommand(const QString &shownCommand, qsizetype limit = kShownCommandLimit);

} // namespace HudText
} // namespace gantrix
