#pragma once

#include <QList>
#include <QString>

namespace gantrix {

// Text rules of the approval card. Everything here is pure so the widgets only lay it out.
namespace HudText {

// Outside text made safe to look at: control characters, bidirectional embeddings, overrides
// and isolates, zero-width and other invisible format characters, and line/paragraph separators
// are replaced by a visible escape ("\t", "\r", "\n", "\u{202E}"), so text cannot be made to read
// differently from what it is. Line feeds stay real line breaks only where a block shows several
// lines (the command); everywhere else they are escaped too.
enum class LineFeeds { Keep, Escape };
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

} // namespace HudText
} // namespace gantrix
