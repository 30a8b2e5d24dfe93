#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace gantrix {
struct AuditEvent;
struct StatusFailure;
} // namespace gantrix

namespace gantrix::menubar {

// The line under the popover's title.
QString statusSubtitle(bool approvalWaiting, qint64 connectedAgents, qint64 detectedAgents);

// While the last refresh failed the header no longer shows the mode and the agents as the engine's
// current answer: its badge reads "Unavailable" in the danger tone (the emblem takes that tone's
// dot) and its line says why in a short phrase; an approval waiting still comes first. The
// tooltip adds the decoder's or engine's own words and whether the figures below are the last
// ones the engine reported.
inline const QString unavailableBadgeText = QStringLiteral("Unavailable");
struct UnavailableHeader
{
    QString subtitle;
    QString toolTip;

    bool operator==(const UnavailableHeader &) const = default;
};
UnavailableHeader unavailableHeader(bool approvalWaiting, const StatusFailure &failure, bool hasStatus);

// The AI Agents row's "x of y protected" text, and whether it takes the success ink. While the
// engine has never answered (`unanswered`) it reads "Unavailable": no count is known.
QString protectedAgentsText(qint64 connectedAgents, qint64 detectedAgents, bool unanswered = false);
inline bool protectedAgentsHighlighted(qint64 connectedAgents)
{
    return connectedAgents >= 1;
}

// The colour of a key figure's value; a non-zero count of scrubbed secrets or blocked threats
// stands out in its tone's ink.
enum class FigureInk { Ink, Warning, Danger };

struct FigureCell
{
    QString label;
    QString value;
    QString tooltip;
    FigureInk ink = FigureInk::Ink;

    bool operator==(const FigureCell &) const = default;
};

// Tokens saved, scrubbed, blocked: the three cells of the key-figures card, left to right.
QList<FigureCell> figureCells(quint64 estTokensSaved, quint64 secretsRedacted, quint64 threatsBlocked);
// The same cells while the engine has failed before ever answering: no count is known, so none
// reads as a zero.
QList<FigureCell> unansweredFigureCells();

// The audit actions that ask for attention. Block-class events win over scrubs at any age.
enum class AttentionClass { Block, Scrub };

struct AttentionAction
{
    AttentionClass cls;
    QString label;
};

// The action's class and label, matched after lower-casing the whole action; absent for the rest.
std::optional<AttentionAction> attentionAction(const QString &action);

// Index into `audit` of the event the attention card shows, or -1: the newest block-class event,
// else the newest redaction; among equal times the one listed first.
qsizetype attentionIndex(const QList<AuditEvent> &audit);

// "Blocked · claude-code · 3m ago".
QString attentionSubtitle(const QString &label, const QString &client, quint64 tsMs, double nowSecs);

// The activity strip's heading row. While a point is hovered it reads out that point.
struct ActivityHeading
{
    QString title; // "Activity", or the hovered point's detail
    QString windowText; // "· Last 24h"; empty while a point is hovered
    QString value; // hovered label, else the command count or "No activity yet"

    bool operator==(const ActivityHeading &) const = default;
};

struct HoveredPoint
{
    QString label;
    std::optional<QString> detail;
};

ActivityHeading activityHeading(
    const std::optional<HoveredPoint> &hovered, bool hasPoints, quint64 commands, const QString &window);

QString activityAccessibleLabel(const QString &window);
QString activityAccessibleValue(bool hasPoints, quint64 commands);

// The Rewind row's tooltip, "project · cmd".
QString rewindTooltip(const QString &project, const QString &cmd);

// Relative time of an engine timestamp in milliseconds, with `nowSecs` as seconds since 1970.
QString relativeTimeOfMs(quint64 tsMs, double nowSecs);

// What "Test HUD" asks the engine to simulate.
inline const QString testHudCommand = QStringLiteral("rm -rf ./build && git push --force origin main");
inline const QString testHudClient = QStringLiteral("claude-code");

} // namespace gantrix::menubar
