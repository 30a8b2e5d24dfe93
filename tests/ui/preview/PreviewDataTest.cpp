#include "core/preview/PreviewData.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <numeric>

using namespace gantrix;
using namespace gantrix::preview;

namespace {

const QString kHome = QStringLiteral("/home/demo");
// A fixed clock well past every offset the data uses (2026-12-19).
constexpr quint64 kNow = 1'797'638'400'000ULL;

template <typename List, typename Field> quint64 sum(const List &list, Field field)
{
    return std::accumulate(list.begin(), list.end(), quint64(0),
        [&](quint64 acc, const auto &item) { return acc + quint64(field(item)); });
}

} // namespace

TEST(PreviewData, DemoFiguresAgreeAcrossRecords)
{
    const PreviewData data = makeDemoData(kHome, kNow);
    const DashboardSnapshot &d = data.status.snapshot;

    ASSERT_EQ(d.buckets.size(), 12);
    EXPECT_EQ(d.buckets.first().startMs, kNow - 39'600'000);
    EXPECT_EQ(d.buckets.last().startMs, kNow);
    EXPECT_EQ(d.buckets.last().endMs, kNow + 3'600'000);
    for (int k = 1; k < 12; ++k)
        EXPECT_EQ(d.buckets[k].startMs, d.buckets[k - 1].endMs) << k;

    struct Sum
    {
        const char *what;
        quint64 got;
        quint64 want;
    };
    const Sum sums[] = {
        {"bucket events", sum(d.buckets, [](auto &b) { return b.events; }), d.totals.events},
        {"bucket commands", sum(d.buckets, [](auto &b) { return b.commands; }), d.totals.commands},
        {"bucket failures", sum(d.buckets, [](auto &b) { return b.failures; }), d.totals.failedJobs},
        {"bucket spills", sum(d.buckets, [](auto &b) { return b.spills; }), 1},
        {"client events", sum(d.byClient, [](auto &c) { return c.events; }), 171},
        {"client commands", sum(d.byClient, [](auto &c) { return c.commands; }), 477},
        {"client saved", sum(d.byClient, [](auto &c) { return c.bytesSaved; }), 2'600'000},
        {"client turns", sum(d.byClient, [](auto &c) { return c.turnsAvoided; }), 286},
        {"client failed", sum(d.byClient, [](auto &c) { return c.failed; }), 4},
        {"project events", sum(d.byProject, [](auto &p) { return p.events; }), 171},
        {"project commands", sum(d.byProject, [](auto &p) { return p.commands; }), 477},
        {"project saved", sum(d.byProject, [](auto &p) { return p.bytesSaved; }), 2'600'000},
        {"project raw", sum(d.byProject, [](auto &p) { return p.effectiveRawB; }), 3'180'000},
        {"project sent", sum(d.byProject, [](auto &p) { return p.sentB; }), 580'000},
    };
    for (const Sum &s : sums)
        EXPECT_EQ(s.got, s.want) << s.what;
    EXPECT_EQ(d.totals.spills, 2u);

    EXPECT_EQ(data.connectedWorkspaces.names, (QSet<QString>{"gantrix-mac", "billing-api", "web-app"}));
    EXPECT_EQ(data.checkpointDiffs.keys(), QStringList{"cp_20261208_01"});
    int restored = 0;
    for (const CheckpointRecord &c : data.status.checkpoints)
        restored += c.restored ? 1 : 0;
    EXPECT_EQ(restored, 1);
    for (const ClientRow &c : d.byClient)
        EXPECT_FALSE(c.estUsdSaved.has_value());
    for (const ToolPricingEntry &t : data.status.pricingCatalog->tools)
        EXPECT_NE(t.id, data.status.policy.pricingPreset);
    for (const QString &root : data.status.policy.allowedRoots)
        EXPECT_TRUE(root.startsWith(kHome + "/")) << root.toStdString();
}

TEST(PreviewData, UsageScanTotalsAreTheSumsOfItsSources)
{
    const UsageScanReport r = makePreviewUsageScan();
    EXPECT_EQ(r.totalTokens, 4'170'052'261u);
    EXPECT_EQ(r.totalInputTokens, 164'935'583u);
    EXPECT_EQ(r.totalCachedReadTokens, 3'945'139'295u);
    EXPECT_EQ(r.totalCacheWriteTokens, 41'902'606u);
    EXPECT_EQ(r.totalOutputTokens, 18'074'777u);
    EXPECT_EQ(r.sessionsScanned, 673u);
    EXPECT_EQ(r.estGantrixSavedTokens, 1'121'035'045u);
    EXPECT_NEAR(r.estTotalSpendUsd, 2'074.76, 1e-6);
    EXPECT_NEAR(r.estGantrixSavedUsd, 482.12, 1e-6);
    double share = 0;
    for (const SourceUsageEntry &s : r.sources) {
        EXPECT_EQ(s.totalTokens, s.inputTokens + s.cachedReadTokens + s.cacheWriteTokens + s.outputTokens);
        share += s.usageSharePct;
    }
    EXPECT_NEAR(share, 100.0, 1e-9);
}

TEST(PreviewData, StressFiguresAndEdgeCases)
{
    const PreviewData data = makeStressData(kHome, kNow);
    const GantrixStatusPayload &s = data.status;
    const DashboardSnapshot &d = s.snapshot;

    EXPECT_EQ(sum(d.buckets, [](auto &b) { return b.events; }), 928'100u);
    EXPECT_EQ(sum(d.buckets, [](auto &b) { return b.commands; }), 2'684'000u);
    EXPECT_EQ(sum(d.buckets, [](auto &b) { return b.turnsAvoided; }), 1'342'000u);
    EXPECT_EQ(sum(d.buckets, [](auto &b) { return b.spills; }), 24u);
    EXPECT_EQ(sum(d.buckets, [](auto &b) { return b.failures; }), 256u);
    EXPECT_EQ(d.totals.failedJobs, 255u);
    for (const auto &rows :
        {sum(d.byClient, [](auto &c) { return c.events; }), sum(d.byProject, [](auto &p) { return p.events; })})
        EXPECT_EQ(rows, 928'100u);
    EXPECT_EQ(sum(d.byClient, [](auto &c) { return c.bytesSaved; }), 4'200'000'000u);
    EXPECT_EQ(sum(d.byProject, [](auto &p) { return p.bytesSaved; }), 4'200'000'000u);
    EXPECT_EQ(sum(d.byProject, [](auto &p) { return p.commands; }), 2'684'000u);

    ASSERT_EQ(s.audit.size(), 120);
    EXPECT_EQ(s.audit[2].ts, 0u);
    EXPECT_EQ(s.audit[3].ts, kNow + 60'000);
    EXPECT_EQ(s.audit[1].ts, kNow - 3'888'000'000);
    EXPECT_EQ(s.audit.last().id, "stress_a119");
    EXPECT_EQ(s.audit.last().ts, kNow - 36'890'000);
    QMap<QString, int> actions;
    for (int i = 4; i < s.audit.size(); ++i)
        ++actions[s.audit[i].action];
    for (auto it = actions.cbegin(); it != actions.cend(); ++it)
        EXPECT_EQ(it.value(), 29) << it.key().toStdString();

    const QString fire = s.agentDetails[4].id;
    EXPECT_EQ(fire.toUtf8().size(), 28);
    EXPECT_EQ(s.agentDetails[4].name.toUtf8().size(), 29);
    EXPECT_FALSE(s.pricingCatalog.has_value());
    EXPECT_EQ(s.policy.mode, ProtectionMode::readOnly);
    EXPECT_EQ(s.repoPolicy->modeFloor, "read_only");
    EXPECT_EQ(stressToastText().size(), 108);

    const ApprovalRequest hud = makeStressApprovalRequest(kHome, kNow);
    EXPECT_GT(hud.cmd.size(), 250);
    EXPECT_TRUE(hud.cmd.startsWith(hud.suggestedPattern));
    // The pattern ends inside the host name: the rest of the host follows it at once.
    EXPECT_EQ(hud.cmd.mid(hud.suggestedPattern.size(), 1), ".");

    const QList<ApprovalRequest> queued = makeStressQueuedRequests(kHome, kNow, 12);
    ASSERT_EQ(queued.size(), 12);
    EXPECT_EQ(queued.first().client, "Claude Code Enterprise");
    EXPECT_EQ(queued.last().id, "stress_hud_queued_12");
    EXPECT_EQ(queued.last().client, "Cursor");
    for (int i = 1; i < queued.size(); ++i)
        EXPECT_EQ(queued[i - 1].ts - queued[i].ts, 1'000u);
}

TEST(PreviewData, EarlyClockSaturatesInsteadOfWrapping)
{
    // A clock before the offsets: ages stop at the epoch (or one day for the clamped ones).
    const PreviewData demo = makeDemoData(kHome, 1'000);
    for (const AuditEvent &e : demo.status.audit)
        EXPECT_LE(e.ts, 1'000u) << e.id.toStdString();
    for (const VaultSecretEntry &v : demo.status.vaultSecrets)
        EXPECT_EQ(v.createdMs, 0u);
    const PreviewData stress = makeStressData(kHome, 1'000);
    EXPECT_EQ(stress.status.audit[1].ts, 86'400'000u);
    for (const ApprovalRequest &r : makeStressQueuedRequests(kHome, 1'000, 12))
        EXPECT_LE(r.ts, 1'000u);
}

TEST(PreviewData, VaultHandlesFollowTheEngineRule)
{
    const QRegularExpression rule(QStringLiteral("^gantrix_ghost_(.+)_[0-9a-f]{8}$"));
    for (const auto &data : {makeDemoData(kHome, kNow), makeStressData(kHome, kNow)}) {
        for (const VaultSecretEntry &v : data.status.vaultSecrets) {
            const auto m = rule.match(v.handle);
            ASSERT_TRUE(m.hasMatch()) << v.handle.toStdString();
            EXPECT_EQ(m.captured(1), v.name.left(26)) << v.handle.toStdString();
        }
    }
    EXPECT_EQ(vaultHandle("a"), vaultHandle("a"));
    EXPECT_NE(vaultHandle("a"), vaultHandle("b"));
}

TEST(PreviewData, DemoCredentialsSayTheyAreFake)
{
    // Values shaped like live provider keys would trip secret scanners on every checkout.
    const QRegularExpression live(QStringLiteral("sk-ant-|AKIA[0-9A-Z]{16}|gh[pousr]_[A-Za-z0-9]{20,}|xox[bp]-"));
    for (const auto &data : {makeDemoData(kHome, kNow), makeStressData(kHome, kNow)}) {
        EXPECT_FALSE(live.match(data.redactInput).hasMatch()) << data.redactInput.toStdString();
        for (const QString &line : data.redactInput.split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0 && !line.startsWith("let ")) {
                EXPECT_TRUE(line.contains("not-real") || line.contains("not_real") || line.contains("NOTREAL"))
                    << line.toStdString();
            }
        }
    }
}

TEST(PreviewData, EmptyStatusHoldsNothing)
{
    const PreviewData data = makeEmptyData(kNow);
    const GantrixStatusPayload &s = data.status;
    EXPECT_TRUE(s.agentDetails.isEmpty() && s.audit.isEmpty() && s.checkpoints.isEmpty() && s.vaultSecrets.isEmpty()
        && s.mcpServers.isEmpty() && s.mcpEvents.isEmpty());
    EXPECT_FALSE(s.repoPolicy || s.pricingCatalog);
    MeasuredTotals zeros;
    zeros.compressionRatio = 1.0;
    EXPECT_EQ(s.snapshot.totals, zeros);
    EXPECT_EQ(s.policy, PolicyConfig::defaultPolicy());
    EXPECT_TRUE(data.connectedWorkspaces.names.isEmpty());
}
