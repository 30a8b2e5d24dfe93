#pragma once

#include <QString>

namespace gantrix {

// Outside text (what the engine reports: commands, names, paths, reasons) made safe to look at:
// control characters, bidirectional embeddings, overrides and isolates, zero-width and other
// invisible format characters, and line/paragraph separators are replaced by a visible escape
// ("\t", "\r", "\n", "\u{202E}"), so text cannot be made to read differently from what it is
// ("\u{202E}exe.txt" would otherwise draw as "txt.exe"). Line feeds stay real line breaks where a
// view shows several lines (VisibleLineFeeds::Keep); elsewhere they are escaped too.
enum class VisibleLineFeeds { Keep, Escape };
QString visibleText(const QString &text, VisibleLineFeeds lineFeeds = VisibleLineFeeds::Escape);

// Whether visibleText() would change `text` (most text has nothing to escape: then it is shared,
// not copied).
bool hasInvisibleCharacters(const QString &text, VisibleLineFeeds lineFeeds = VisibleLineFeeds::Escape);

} // namespace gantrix
