/*
 * Builds the texts, colours and choices the menu bar popover shows, from counts and records passed
 * in. The functions return plain values and keep no state. Where several conditions hold at once,
 * the order of the tests decides which is shown. The unanswered cells are made from the normal
 * ones, and the activity heading takes its value from the accessible text, so those pairs cannot
 * drift apart.
 */
#include "core/menubar/PopoverRules.h"

#include "core/store/AppState.h"
#include "core/engine/AuditRecords.h"
#include "core/foundation/GantrixFormat.h"

#include <QDateTime>

#include <algorithm>

namespace gantrix::menubar {

QString statusSubtitle(bool approvalWaiting, qint64 connectedAgents, qint64 detectedAgents)
{
    if (approvalWaiting)
        return QStringLiteral("Waiting for approval");
    // Tested before detectedAgents, so one connected agent is reported even if the detected count
    // is 0.
    if (connectedAgents >= 1)
        return QStringLiteral("Protecting ") + GantrixFormat::plural(connectedAgents, QStringLiteral("AI agent"));
    if (detectedAgents == 0)
        return QStringLiteral("No agents detected yet");
    return GantrixFormat::plural(detectedAgents, QStringLiteral("agent")) + QStringLiteral(" ready to connect");
}

UnavailableHeader unavailableHeader(bool approvalWaiting, const StatusFailure &failure, bool hasStatus)
{
    // The line is short: the column is narrow.
    const QString phrase = failure.unreadable ? QStringLiteral("Couldn\u2019t read the engine\u2019s reply")
                                              : QStringLiteral("Couldn\u2019t reach the local engine");
    UnavailableHeader header;
    header.subtitle = approvalWaiting ? QStringLiteral("Waiting for approval") : phrase;
    // One part per fact: the failure's sentence, then its own tooltip if there is one, then the
    // note on old figures.
    QStringList tip{failure.sentence()};
    if (!failure.toolTip().isEmpty())
        tip << failure.toolTip();
    if (hasStatus)
        tip << QStringLiteral("The figures below are the last ones it reported.");
    header.toolTip = tip.join(u'\n');
    return header;
}

QString protectedAgentsText(qint64 connectedAgents, qint64 detectedAgents, bool unanswered)
{
    if (unanswered)
        return unavailableBadgeText;
    // Avoids a reading of "0 of 0 protected".
    if (detectedAgents == 0)
        return QStringLiteral("No agents detected");
    // Plain digits, no grouping: this row counts a handful of agents.
    return QString::number(connectedAgents) + QStringLiteral(" of ") + QString::number(detectedAgents)
        + QStringLiteral(" protected");
}

QList<FigureCell> figureCells(quint64 estTokensSaved, quint64 secretsRedacted, quint64 threatsBlocked)
{
    // The value holds the compact form and the tooltip the count in words. Tokens saved stays in
    // plain ink at any count.
    return {
        {QStringLiteral("Tokens saved"), Formatters::compactTokens(estTokensSaved),
            GantrixFormat::plural(estTokensSaved, QStringLiteral("token")) + QStringLiteral(" saved"), FigureInk::Ink},
        {QStringLiteral("Scrubbed"), GantrixFormat::compactCount(secretsRedacted),
            GantrixFormat::plural(secretsRedacted, QStringLiteral("secret")) + QStringLiteral(" scrubbed"),
            secretsRedacted != 0 ? FigureInk::Warning : FigureInk::Ink},
        {QStringLiteral("Blocked"), GantrixFormat::compactCount(threatsBlocked),
            GantrixFormat::plural(threatsBlocked, QStringLiteral("threat")) + QStringLiteral(" blocked"),
            threatsBlocked != 0 ? FigureInk::Danger : FigureInk::Ink},
    };
}

QList<FigureCell> unansweredFigureCells()
{
    // Zero counts supply the labels and the plain ink; only value and tooltip are replaced.
    QList<FigureCell> cells = figureCells(0, 0, 0);
    for (FigureCell &cell : cells) {
        cell.value = QStringLiteral("\u2014");
        cell.tooltip = QStringLiteral("Unavailable until the engine answers.");
    }
    return cells;
}

std::optional<AttentionAction> attentionAction(const QString &action)
{
    // Only case is folded: "BLOCKED" matches, but " blocked" with a leading space does not.
    const QString folded = action.toLower();
    if (folded == QLatin1String("blocked"))
        return AttentionAction{AttentionClass::Block, QStringLiteral("Blocked")};
    if (folded == QLatin1String("denied"))
        return AttentionAction{AttentionClass::Block, QStringLiteral("Denied")};
    if (folded == QLatin1String("read_only_blocked"))
        return AttentionAction{AttentionClass::Block, QStringLiteral("Read-only")};
    if (folded == QLatin1String("redacted"))
        return AttentionAction{AttentionClass::Scrub, QStringLiteral("Redacted")};
    return std::nullopt;
}

qsizetype attentionIndex(const QList<AuditEvent> &audit)
{
    // One pass: the first strictly newer event of the best class wins, so equal times keep list order.
    qsizetype best = -1;
    // A start value only: while best is -1, the first matching event is taken whatever its class
    // or time.
    AttentionClass bestClass = AttentionClass::Scrub;
    quint64 bestTs = 0;
    for (qsizetype i = 0; i < audit.size(); ++i) {
        const auto action = attentionAction(audit[i].action);
        if (!action)
            continue;
        const quint64 ts = audit[i].ts;
        // A block beats a held scrub whatever their times, and a scrub never replaces a block. For
        // scrub at 50, block at 10, block at 10, scrub at 90, the result is index 1.
        const bool better = best < 0 || (action->cls == AttentionClass::Block && bestClass != AttentionClass::Block)
            || (action->cls == bestClass && ts > bestTs);
        if (better) {
            best = i;
            bestClass = action->cls;
            bestTs = ts;
        }
    }
    return best;
}

QString relativeTimeOfMs(quint64 tsMs, double nowSecs)
{
    // Dividing by 1000.0 keeps the fraction: 1500 ms becomes 1.5 s.
    return GantrixFormat::safeRelativeTime(static_cast<double>(tsMs) / 1000.0, nowSecs);
}

QString attentionSubtitle(const QString &label, const QString &client, quint64 tsMs, double nowSecs)
{
    return label + QStringLiteral(" · ") + client + QStringLiteral(" · ") + relativeTimeOfMs(tsMs, nowSecs);
}

static QString commandCountText(quint64 commands)
{
    return GantrixFormat::plural(commands, QStringLiteral("command"));
}

ActivityHeading activityHeading(
    const std::optional<HoveredPoint> &hovered, bool hasPoints, quint64 commands, const QString &window)
{
    if (hovered) {
        // A point without detail keeps the "Activity" title; its label is shown as the value
        // either way.
        const bool hasDetail = hovered->detail.has_value();
        return {hasDetail ? *hovered->detail : QStringLiteral("Activity"), QString(), hovered->label};
    }
    return {QStringLiteral("Activity"), QStringLiteral("· ") + window, activityAccessibleValue(hasPoints, commands)};
}

QString activityAccessibleLabel(const QString &window)
{
    return QStringLiteral("Activity during ") + window;
}

QString activityAccessibleValue(bool hasPoints, quint64 commands)
{
    // Without points the count is ignored, even if it is not 0.
    return hasPoints ? commandCountText(commands) : QStringLiteral("No activity yet");
}

QString rewindTooltip(const QString &project, const QString &cmd)
{
    return project + QStringLiteral(" · ") + cmd;
}

} // namespace gantrix::menubar
