#pragma once

#include "core/store/AppState.h"
#include "core/engine/StatusRecords.h"

#include <QList>
#include <QString>

#include <optional>

// The Overview tab's rules: which sections show, their texts, the order of the firewall
// events, the money and split-bar figures, and the width tables of its two charts. Widgets
// only map these to pixels.
namespace gantrix::OverviewRules {

// ---- Sections ----

struct Sections
{
    bool banner = false; // the first-run banner
    bool offline = false; // the engine-unavailable card
    bool dashboard = false;
    bool loading = false; // the placeholder in place of the dashboard
};
Sections sections(bool hasStatus, bool statusUnavailable, int connectedAgentCount);

// "No AI coding agents detected on this Mac", or "2 AI coding agents detected on this Mac".
QString bannerTitle(int detectedAgentCount);
inline constexpr const char *bannerDetail = "Connect Claude Code, Cursor, Antigravity, or Codex in one click to enable "
                                            "secret redaction, compression, and command approvals.";
// The offline card's line under "Engine unavailable". A reply that could not be read says so,
// rather than that the engine could not be reached.
QString offlineDetail(bool hasStatus, const StatusFailure &failure = {});
// "Refreshing…" while a non-silent refresh runs, else "Retry".
QString retryTitle(bool isRefreshing);

// What "Test Popup" asks the engine to approve.
inline constexpr const char *testPopupCommand = "rm -rf ./dist && git push --force origin main";
inline constexpr const char *testPopupClient = "claude-code";

// The window segments, in order: values "24h", "7d", "all".
struct WindowOption
{
    QString value;
    QString label;
};
QList<WindowOption> windowOptions();

// The workspaces card and the split bar sit side by side from this content width on.
inline constexpr double workspacesSideBySideWidth = 590;
bool workspacesSideBySide(double contentWidth);

// The rows the agent savings card lists: those with events, in the engine's order.
QList<ClientRow> agentSavingsRows(const QList<ClientRow> &rows);

// ---- Firewall events ----

// 0 blocked/denied/read-only-blocked, 1 redacted, 2 approved, 3 anything else (any case).
int actionPriority(const QString &action);
// Most urgent first, newest first within an urgency; equal ones keep their received order.
QList<AuditEvent> prioritizeAuditEvents(const QList<AuditEvent> &events);
// The first `limit` of prioritizeAuditEvents without sorting the whole list.
QList<AuditEvent> mostUrgentAuditEvents(const QList<AuditEvent> &events, qsizetype limit);
// "Read-only", "Blocked", ... or the action with "_" as spaces and each word capitalised.
QString firewallBadgeLabel(const QString &action);
// "claude-code · 5m ago" (times in milliseconds).
QString firewallSubtitle(const AuditEvent &event, quint64 nowMs);
inline constexpr int firewallRowsShown = 4;

// ---- Money ----

// The largest dollar amount shown: the largest double below 2^64, so that the whole-dollar
// conversion is always defined.
inline constexpr double maxUsd = 18446744073709549568.0;
// Not a number and negative amounts (a broken estimate) read as 0; infinities and amounts
// beyond maxUsd as maxUsd.
double sanitizedUsd(double amount);
// From 100 up "$" and the grouped whole dollars (halves to even), else Formatters::usd.
QString formattedUsd(double amount);
// An agent row's "$%.2f", without grouping.
QString agentUsd(double amount);

// ---- The split bar ----

enum class ChartColor { blue, purple, amber, danger };

struct TickSlice
{
    QString id;
    QString label;
    double value = 0;
    QString formattedValue;
    ChartColor color = ChartColor::blue;

    bool operator==(const TickSlice &) const = default;
};

// Trimmed, Sent, Scrubbed, Blocked; the two counts weighted by the bytes per command (>= 1).
QList<TickSlice> buildTickSlices(const MeasuredTotals &totals);
// The weight of one scrubbed secret or blocked threat.
double tickCountWeight(const MeasuredTotals &totals);
// a + b, or the largest value when that does not fit.
quint64 saturatingAdd(quint64 a, quint64 b);

inline constexpr double splitGap = 3;
inline constexpr double splitDimmedOpacity = 0.28;

struct SplitSegment
{
    int slice; // index into the slices
    double x;
    double width;
};
// The segments of the slices with a value above 0, in a bar `barWidth` wide.
QList<SplitSegment> splitSegments(const QList<TickSlice> &slices, double barWidth);
// 1 when nothing or this slice is hovered, else the dimmed opacity.
double segmentOpacity(const std::optional<QString> &hovered, const QString &sliceId);
// "Trimmed · 1.0 KB".
QString segmentTooltip(const TickSlice &slice);

// ---- The savings overview ----

inline constexpr double savingsNarrowBelow = 542;

struct SavingsLayout
{
    bool narrow;
    double horizontalPadding;
    bool stacked; // savings block above the tiles
    std::optional<double> tileGroupMaxWidth; // none: fills the row
    double amountFontSize;
    double tileLeadingPadding;
    double sparklineHeight;
    int axisIntervals;
};
SavingsLayout savingsLayout(double contentWidth);

// The rounded share of bytes trimmed, 0..100.
qint64 trimmedShare(quint64 bytesSaved, quint64 sentB);
QString tokensSavedLine(quint64 estTokensSaved); // "1.2K tokens saved"
QString tokensSavedTooltip(quint64 estTokensSaved); // "1,234 tokens saved"
QString compressionValue(double compressionRatio); // "3.4×"
QString compressionTooltip(const MeasuredTotals &totals); // "33% trimmed · 12 ms median"
QString secretsTooltip(quint64 secretsRedacted); // "1 secret scrubbed"
QString threatsTooltip(quint64 threatsBlocked); // "2 threats stopped"
QString commandsReadout(quint64 commands); // "12 commands"
// The header readout: the hovered point's label, else the command count.
QString activityReadout(const std::optional<QString> &hoveredLabel, quint64 commands);

} // namespace gantrix::OverviewRules
