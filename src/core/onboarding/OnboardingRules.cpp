/*
 * Turns the engine's status, usage report and policy into the texts, measures and choices the
 * setup flow shows. The functions keep no state, so the result depends on the arguments alone. A
 * stored window word passes through windowOrAll before it picks a phrase, and metricValue with
 * metricTotal supplies the ratio that the tick strip and the usage bar draw. The protection
 * choices travel from seedPosture into a staged posture, which dialPolicy lays over the policy for
 * display and policyArguments turns into engine arguments.
 */
#include "core/onboarding/OnboardingRules.h"

#include "core/engine/EngineCommands.h"
#include "core/foundation/GantrixFormat.h"
#include "core/foundation/ModePresentation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gantrix::onboarding {

using GantrixFormat::plural;

QList<OnboardingStep> allSteps()
{
    return {OnboardingStep::audit, OnboardingStep::agents, OnboardingStep::permissions};
}

QString stepTitle(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::audit:
        return QStringLiteral("Usage Audit");
    case OnboardingStep::agents:
        return QStringLiteral("Coding Agents");
    case OnboardingStep::permissions:
        break;
    }
    return QStringLiteral("Permissions");
}

// The upper bound is the index of the last OnboardingStep, so it has to move with the enum: 2
// gives permissions, while 3 and -1 give nothing rather than an invalid enum value.
std::optional<OnboardingStep> stepFromRaw(int raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return OnboardingStep(raw);
}

QList<UsageBreakdownMetric> allMetrics()
{
    return {UsageBreakdownMetric::usagePct, UsageBreakdownMetric::savings, UsageBreakdownMetric::tokens};
}

QString rawValue(UsageBreakdownMetric metric)
{
    switch (metric) {
    case UsageBreakdownMetric::usagePct:
        return QStringLiteral("Usage %");
    case UsageBreakdownMetric::savings:
        return QStringLiteral("Savings");
    case UsageBreakdownMetric::tokens:
        break;
    }
    return QStringLiteral("Tokens");
}

// windowOrAll searches this list, so a window left out of it could not be read back from its
// stored word.
QList<OnboardingTimeWindow> allWindows()
{
    return {OnboardingTimeWindow::h24, OnboardingTimeWindow::d7, OnboardingTimeWindow::d30, OnboardingTimeWindow::all};
}

// The words have to stay in lower case, because windowOrAll lowers its input before comparing it
// with them.
QString rawValue(OnboardingTimeWindow window)
{
    switch (window) {
    case OnboardingTimeWindow::h24:
        return QStringLiteral("24h");
    case OnboardingTimeWindow::d7:
        return QStringLiteral("7d");
    case OnboardingTimeWindow::d30:
        return QStringLiteral("30d");
    case OnboardingTimeWindow::all:
        break;
    }
    return QStringLiteral("all");
}

QString label(OnboardingTimeWindow window)
{
    return window == OnboardingTimeWindow::all ? QStringLiteral("All") : rawValue(window);
}

OnboardingTimeWindow windowOrAll(const QString &word)
{
    const QString lower = word.toLower();
    for (OnboardingTimeWindow w : allWindows())
        if (rawValue(w) == lower)
            return w;
    return OnboardingTimeWindow::all;
}

// Every width below 580 is also below 720, so the choices test narrow before compact. A space of
// 600 by 500 is compact but not narrow and gets a side inset of 18, a top inset of 12 and 48
// ticks; a width of exactly 720 is not compact. The bottom inset keeps its default.
FlowLayout flowLayout(double width, double height)
{
    FlowLayout l;
    l.compact = width < 720;
    l.narrow = width < 580;
    l.sideInset = l.narrow ? 14 : l.compact ? 18 : 24;
    l.topInset = height < 580 ? 12 : 16;
    l.topBarSpacing = l.compact ? 8 : 14;
    l.topBarInset = l.compact ? 11 : 14;
    l.bottomBarInset = l.compact ? 16 : 24;
    l.tickCount = l.narrow ? 36 : l.compact ? 48 : 60;
    return l;
}

bool isForward(OnboardingStep from, OnboardingStep to)
{
    return int(to) > int(from);
}

QString formatPct(double value)
{
    if (!(value >= 0.1)) // NaN, negatives and small values
        return QStringLiteral("0");
    // The upper bound also turns positive infinity into a finite number before it is formatted.
    return formatFixed(std::min(value, 1e15), 1);
}

qint64 roundHalfAway(double value)
{
    if (!std::isfinite(value))
        return 0;
    // The clamp comes before the cast because converting a double outside the integer's range is
    // undefined. 2.5 gives 3 and -2.5 gives -3.
    return qint64(std::round(std::clamp(value, -1e15, 1e15)));
}

// Usage % and Tokens share the token count here; metricTotal makes the same split, so value and
// total stay in one unit.
double metricValue(const SourceUsageEntry &source, UsageBreakdownMetric metric)
{
    return metric == UsageBreakdownMetric::savings ? source.estGantrixSavedUsd : double(source.totalTokens);
}

double metricTotal(const UsageScanReport &report, UsageBreakdownMetric metric)
{
    // The floor of 0.01 keeps the total usable as a divisor when the report's savings are zero,
    // negative or not finite; the token total below has a floor of 1 for the same reason.
    if (metric == UsageBreakdownMetric::savings)
        return std::isfinite(report.estGantrixSavedUsd) ? std::max(report.estGantrixSavedUsd, 0.01) : 0.01;
    return std::max(double(report.totalTokens), 1.0);
}

QList<int> tickFill(const QList<double> &values, double total, int tickCount)
{
    // With 36 ticks, a total of 100 and the values 70, 29 and 1, the shares are 25.2, 10.44 and
    // 0.36. They round to 25, 10 and 0, the last is raised to 1, and the strip is exactly full.
    const int n = std::clamp(tickCount, 0, 1000);
    QList<int> ticks;
    ticks.reserve(n);
    // The loop body runs only while a tick is free, so n is at least 1 there and the bounds of the
    // share's clamp stay in order.
    for (int i = 0; i < values.size() && ticks.size() < n; ++i) {
        const double v = values.at(i);
        // The negated comparisons also catch NaN. A skipped source keeps its index, so the numbers
        // in the strip still point into the caller's list.
        if (!(v > 0) || !(total > 0))
            continue;
        // An inconsistent report (a source beyond the total) can ask for more than the strip.
        const qint64 share = std::clamp<qint64>(roundHalfAway(v / total * n), 1, n);
        for (qint64 k = 0; k < share && ticks.size() < n; ++k)
            ticks.append(i);
    }
    while (ticks.size() < n)
        ticks.append(-1);
    return ticks;
}

// A value of 50 out of 200, 40 percent saved and a width of 300 give a usage length of 75, split
// into 30 saved and 43.5 rest, with 1.5 left over between them. The minimum lengths win over the
// width: at width 0 with nothing saved the parts are still 6 and 16.5.
UsageBar usageBar(double value, double total, double usageSavedPct, double width)
{
    double f = total > 0 ? value / total : 0;
    // A ratio that is not finite is drawn like the smallest one, at 3 percent of the width.
    f = std::isfinite(f) ? std::clamp(f, 0.03, 1.0) : 0.03;
    double s = std::isfinite(usageSavedPct) ? std::clamp(usageSavedPct / 100, 0.0, 1.0) : 0.0;
    const double usage = std::max(f * std::max(width, 0.0), 24.0);
    UsageBar bar;
    bar.saved = std::max(s * usage, 6.0);
    bar.rest = std::max(usage - bar.saved - 1.5, 4.0);
    return bar;
}

namespace {

// All time has no fixed phrase and gives an empty string, so both callers handle that window
// before they ask.
QString lastPhrase(OnboardingTimeWindow w)
{
    switch (w) {
    case OnboardingTimeWindow::h24:
        return QStringLiteral("the last 24 hours");
    case OnboardingTimeWindow::d7:
        return QStringLiteral("the last 7 days");
    case OnboardingTimeWindow::d30:
        return QStringLiteral("the last 30 days");
    case OnboardingTimeWindow::all:
        break;
    }
    return {};
}

QString sourceNames(const UsageScanReport &report)
{
    QStringList names;
    for (const SourceUsageEntry &s : report.sources)
        names.append(s.name);
    return names.join(QStringLiteral(", "));
}

} // namespace

// An unknown word takes the all-time texts, since windowOrAll reads it as all. Only a bounded
// window offers all time, because widening the window can then still find sessions.
EmptyAudit emptyAudit(const QString &window)
{
    const OnboardingTimeWindow w = windowOrAll(window);
    if (w == OnboardingTimeWindow::all)
        return {QStringLiteral("No local logs yet"), QStringLiteral("Cut AI coding usage before bills add up."),
            QStringLiteral("No local coding-agent session logs were found on this computer yet. corvantix will track "
                           "every token saved in real time once you connect your tools."),
            false};
    return {QStringLiteral("0 sessions in ") + rawValue(w),
        QStringLiteral("No coding sessions recorded in ") + lastPhrase(w) + QLatin1Char('.'),
        QStringLiteral("Switch the window above to 7d, 30d, or All to inspect your earlier sessions across Claude "
                       "Code, Antigravity, Codex, and OpenCode."),
        true};
}

// Only all time uses daysObserved; the bounded windows name their own length whatever the report
// observed.
QString windowPhrase(const QString &window, quint64 daysObserved)
{
    const OnboardingTimeWindow w = windowOrAll(window);
    if (w != OnboardingTimeWindow::all)
        return lastPhrase(w);
    return QStringLiteral("the last ") + plural(daysObserved, QStringLiteral("day"));
}

QString sessionsBadge(const UsageScanReport &report)
{
    return QString::number(report.sessionsScanned) + QStringLiteral(" sessions \u00b7 ")
        + QString::number(report.sources.size()) + QStringLiteral(" tools \u00b7 ") + QString::number(report.scanMs)
        + QStringLiteral(" ms");
}

QString headline(const UsageScanReport &report)
{
    return QStringLiteral("Cut ") + formatPct(report.totalUsageSavedPct)
        + QStringLiteral("% of your AI coding usage automatically.");
}

QString measuredAcross(const UsageScanReport &report, const QString &window)
{
    return QStringLiteral("Measured across ") + sourceNames(report) + QStringLiteral(" over ")
        + windowPhrase(window, report.daysObserved) + QStringLiteral(". Nothing leaves your computer.");
}

QString quotaLine(const UsageScanReport &report)
{
    return QStringLiteral("+") + QString::number(roundHalfAway(report.quotaRunwayGainPct))
        + QStringLiteral("% extra coding quota before rate limits");
}

// The formula is text, not a calculation: the 30% is fixed, and the saved share and quota gain
// come straight from the report. Each figure is rounded on its own, so the printed factors need
// not multiply exactly to the printed result.
QString usageMath(const UsageScanReport &report)
{
    return QStringLiteral("Usage math: ") + formatPct(report.contextSharePct)
        + QStringLiteral("% context \u00d7 30% tool output \u00d7 ")
        + QString::number(roundHalfAway(report.measuredCompressionPct)) + QStringLiteral("% corvantix trim = ")
        + formatPct(report.totalUsageSavedPct) + QStringLiteral("% saved \u2192 +")
        + QString::number(roundHalfAway(report.quotaRunwayGainPct)) + QStringLiteral("% quota");
}

// Relies on the enum's values following the order of the flow, as isForward does.
StepState stepState(OnboardingStep step, OnboardingStep current)
{
    if (int(step) < int(current))
        return StepState::done;
    return step == current ? StepState::current : StepState::ahead;
}

// Widths 40, 50 and 30, each 10 high, with 100 available and spacings of 8 and 6, put two children
// in the first row (40 + 8 + 50 = 98) and the third in a second row. The result is 98 by 26.
// wrapPlace has to follow the same row rule, or children land outside the measured size.
QSizeF wrapMeasure(const QList<QSizeF> &sizes, std::optional<double> width, double hSpacing, double vSpacing)
{
    const double available = width.value_or(std::numeric_limits<double>::infinity());
    double x = 0, rowHeight = 0, widest = 0, y = 0;
    for (const QSizeF &s : sizes) {
        // A row's first child never wraps, so a child wider than the space gets a row of its own
        // instead of leaving an empty one above it.
        if (x > 0 && x + s.width() > available) {
            // x already includes the spacing after the last child, which is not part of the row's
            // width.
            widest = std::max(widest, x - hSpacing);
            y += rowHeight + vSpacing;
            x = 0;
            rowHeight = 0;
        }
        x += s.width() + hSpacing;
        rowHeight = std::max(rowHeight, s.height());
    }
    // The last row is never closed by the loop, so it is counted here. The inner maximum turns the
    // negative width of an empty list into 0, and the result never exceeds the available width.
    const double w = std::min(std::max(widest, std::max(x - hSpacing, 0.0)), available);
    return {w, y + rowHeight};
}

// For the children measured as 98 by 26 above, bounds at the origin give the corners (0, 0), (48,
// 0) and (0, 16). There is one corner for each size, in the same order.
QList<QPointF> wrapPlace(const QList<QSizeF> &sizes, const QRectF &bounds, double hSpacing, double vSpacing)
{
    QList<QPointF> origins;
    origins.reserve(sizes.size());
    double x = bounds.left(), y = bounds.top(), rowHeight = 0;
    for (const QSizeF &s : sizes) {
        // Placing allows half a point of overrun before wrapping; measuring allows none.
        if (x > bounds.left() && x + s.width() > bounds.right() + 0.5) {
            x = bounds.left();
            y += rowHeight + vSpacing;
            rowHeight = 0;
        }
        origins.append({x, y});
        rowHeight = std::max(rowHeight, s.height());
        x += s.width() + hSpacing;
    }
    return origins;
}

QString stepCounter(OnboardingStep step)
{
    return QStringLiteral("Step ") + QString::number(int(step) + 1) + QStringLiteral(" of 3");
}

// The applying flag matters only on the permissions step; the other steps return before it is
// read.
QString primaryButtonText(OnboardingStep step, int selectedCount, bool narrow, bool applying)
{
    switch (step) {
    case OnboardingStep::audit:
        return narrow ? QStringLiteral("Protect Agents") : QStringLiteral("Protect My Agents");
    case OnboardingStep::agents:
        if (selectedCount == 0)
            return QStringLiteral("Permissions");
        return (narrow ? QStringLiteral("Permissions (") : QStringLiteral("Configure Permissions ("))
            + QString::number(selectedCount) + QLatin1Char(')');
    case OnboardingStep::permissions:
        break;
    }
    // Tested first so that a run in progress replaces the arming text whatever the selection or
    // width.
    if (applying)
        return QStringLiteral("Arming...");
    if (selectedCount == 0 || narrow)
        return QStringLiteral("Arm corvantix");
    return QStringLiteral("Arm corvantix & Protect ") + plural(selectedCount, QStringLiteral("Agent"));
}

// A new protection choice has to be added here, in dialPolicy and in policyArguments, or it is not
// seeded, shown or sent.
StagedPosture seedPosture(const std::optional<GantrixStatusPayload> &status, const PolicyConfig &policy)
{
    StagedPosture p;
    p.mode = policy.mode;
    p.secretRedaction = policy.secretRedaction;
    p.promptDestructive = policy.promptDestructive;
    p.guardForcePush = policy.guardForcePush;
    p.guardPipeToShell = policy.guardPipeToShell;
    p.guardSensitivePaths = policy.guardSensitivePaths;
    // Without a status the sandbox is staged as off, even if the policy has it on.
    p.kernelSandbox = status && status->sandboxAvailable && policy.kernelSandbox;
    p.touchId = policy.requireTouchIdCritical;
    p.autoCheckpoint = policy.autoCheckpoint;
    return p;
}

// Works on its own copy, so policy fields outside the posture keep their values and the caller's
// object is untouched.
PolicyConfig dialPolicy(PolicyConfig policy, const StagedPosture &p)
{
    policy.mode = p.mode;
    policy.secretRedaction = p.secretRedaction;
    policy.promptDestructive = p.promptDestructive;
    policy.guardForcePush = p.guardForcePush;
    policy.guardPipeToShell = p.guardPipeToShell;
    policy.guardSensitivePaths = p.guardSensitivePaths;
    policy.kernelSandbox = p.kernelSandbox;
    policy.requireTouchIdCritical = p.touchId;
    policy.autoCheckpoint = p.autoCheckpoint;
    return policy;
}

QStringList policyArguments(const StagedPosture &p, bool sandboxAvailable)
{
    // Passing no value leaves the sandbox setting out, so an off that was staged only because no
    // sandbox is reported is not sent as a choice. The many neighbouring flags are all bool, so a
    // swapped pair would still compile.
    return policyArgs::onboarding(p.mode, p.secretRedaction, p.promptDestructive, p.guardForcePush, p.guardPipeToShell,
        p.guardSensitivePaths, p.touchId, p.autoCheckpoint,
        sandboxAvailable ? std::optional<bool>(p.kernelSandbox) : std::nullopt);
}

// The mode is named only when no agent was connected. closingAccent splits at the same count,
// which keeps text and colour in step.
QString closingToast(ProtectionMode mode, int connectedAgents)
{
    if (connectedAgents <= 0)
        return QStringLiteral("corvantix armed in ") + modeLabel(mode) + QStringLiteral(" mode");
    return QStringLiteral("corvantix armed: protecting ") + plural(connectedAgents, QStringLiteral("agent"));
}

ToastAccent closingAccent(ProtectionMode mode, int connectedAgents)
{
    return connectedAgents <= 0 ? toastAccentForMode(mode) : ToastAccent::emerald;
}

// No status gives an empty list, here and in undetectedAgents; with a status each agent lands in
// exactly one of the two.
QList<AgentDetail> detectedAgents(const std::optional<GantrixStatusPayload> &status)
{
    QList<AgentDetail> out;
    if (status)
        for (const AgentDetail &a : status->agentDetails)
            if (a.detected)
                out.append(a);
    return out;
}

QList<AgentDetail> undetectedAgents(const std::optional<GantrixStatusPayload> &status)
{
    QList<AgentDetail> out;
    if (status)
        for (const AgentDetail &a : status->agentDetails)
            if (!a.detected)
                out.append(a);
    return out;
}

// With nothing selected and nothing detected the counts match too, so this is true and toggledAll
// returns an empty set.
bool selectionReadsDeselectAll(const QSet<QString> &selected, const QList<AgentDetail> &detected)
{
    return selected.size() == detected.size();
}

QSet<QString> toggledAll(const QSet<QString> &selected, const QList<AgentDetail> &detected)
{
    if (selectionReadsDeselectAll(selected, detected))
        return {};
    // Built from scratch instead of added to the selection, so ids that are no longer detected
    // drop out.
    QSet<QString> all;
    for (const AgentDetail &a : detected)
        all.insert(a.id);
    return all;
}

QString agentsTitle(int detectedCount)
{
    if (detectedCount <= 0)
        return QStringLiteral("Ready to protect your coding agents.");
    return QStringLiteral("We found ") + plural(detectedCount, QStringLiteral("coding agent"))
        + QStringLiteral(" automatically.");
}

// Being configured wins over the selection, so a protected agent that is not selected does not
// read as skipped.
Badge agentStatusBadge(const AgentDetail &agent, bool selected)
{
    if (agent.configured)
        return {QStringLiteral("Protected"), SoftTone::success, true};
    if (selected)
        return {QStringLiteral("Will connect"), SoftTone::info, true};
    return {QStringLiteral("Skipped"), SoftTone::neutral, false};
}

Badge scrubberBadge(bool on)
{
    return on ? Badge{QStringLiteral("Active"), SoftTone::success, true}
              : Badge{QStringLiteral("Off"), SoftTone::neutral, false};
}

Badge sandboxBadge(const std::optional<GantrixStatusPayload> &status)
{
    if (status && status->sandboxAvailable)
        return {QStringLiteral("Sandbox ready"), SoftTone::success, true};
    return {QStringLiteral("Unavailable"), SoftTone::neutral, false};
}

Badge confirmationBadge(bool presenceCheckAvailable)
{
    return presenceCheckAvailable ? Badge{QStringLiteral("polkit ready"), SoftTone::info, true}
                                  : Badge{QStringLiteral("No polkit agent"), SoftTone::neutral, false};
}

// Disabled gives no badge at all, which differs from Unavailable with its neutral one. The switch
// has no default, so a compiler can warn when a new kind is not handled.
std::optional<Badge> launchAtLoginBadge(const LaunchAtLoginStatus &status)
{
    switch (status.kind()) {
    case LaunchAtLoginStatus::Kind::Enabled:
        return Badge{QStringLiteral("Active"), SoftTone::success, true};
    case LaunchAtLoginStatus::Kind::Disabled:
        return std::nullopt;
    case LaunchAtLoginStatus::Kind::RequiresApproval:
        return Badge{QStringLiteral("Needs approval"), SoftTone::warning, false};
    case LaunchAtLoginStatus::Kind::Unavailable:
        break;
    }
    return Badge{QStringLiteral("App bundle required"), SoftTone::neutral, false};
}

} // namespace gantrix::onboarding
