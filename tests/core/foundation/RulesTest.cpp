/*
 * Checks the rules that decide how controls look and which agent actions need approval. The badge,
 * placeholder and emblem tests pin sizes and positions worked out from a few inputs. The autonomy
 * tests combine every protection mode with all sixteen settings of the four guards and compare the
 * split between autonomous and gated actions with one worked out here. The texts, tones and pin
 * rules for those groups are checked last.
 */
#include "core/foundation/AutonomyRules.h"
#include "core/foundation/ControlRules.h"
#include "core/foundation/ModePresentation.h"

#include <gtest/gtest.h>

using namespace gantrix;

namespace {
// Keeps the order of the items, so comparing the result with a list also checks their order.
QStringList ids(const QList<AutonomyActionItem> &items)
{
    QStringList out;
    for (const auto &i : items)
        out.append(i.id);
    return out;
}

PolicyConfig withGuards(bool destructive, bool forcePush, bool pipe, bool sensitive)
{
    PolicyConfig p;
    p.promptDestructive = destructive;
    p.guardForcePush = forcePush;
    p.guardPipeToShell = pipe;
    p.guardSensitivePaths = sensitive;
    return p;
}
} // namespace

TEST(SoftBadgeRules, LabelsHaloAndInsets)
{
    // When a count is given it replaces the text: values above 99 show as 99+ and negative ones as
    // 0.
    EXPECT_EQ(softBadgeLabel("x", 100), "99+");
    EXPECT_EQ(softBadgeLabel("x", 99), "99");
    EXPECT_EQ(softBadgeLabel("x", -3), "0");
    EXPECT_EQ(softBadgeLabel("Live", std::nullopt), "Live");
    for (SoftTone t : kAllSoftTones) {
        // Only warning and danger tones pulse. The three checks after the first show that either
        // of the last two arguments, or a false first one, stops the pulse for every tone.
        const bool pulses = t == SoftTone::warning || t == SoftTone::danger;
        EXPECT_EQ(softBadgeHaloPulses(true, t, false, false), pulses) << rawValue(t).toStdString();
        EXPECT_FALSE(softBadgeHaloPulses(true, t, true, false));
        EXPECT_FALSE(softBadgeHaloPulses(true, t, false, true));
        EXPECT_FALSE(softBadgeHaloPulses(false, t, false, false));
    }
    const auto smDot = softBadgeMetrics(SoftBadgeSize::sm, true, false, false);
    EXPECT_EQ(smDot.leadingInset, 6);
    EXPECT_EQ(smDot.trailingInset, 7);
    EXPECT_EQ(smDot.height, 18);
    const auto md = softBadgeMetrics(SoftBadgeSize::md, false, false, false);
    EXPECT_EQ(md.leadingInset, 8);
    EXPECT_EQ(md.trailingInset, 8);
    EXPECT_EQ(md.height, 20);
    const auto count = softBadgeMetrics(SoftBadgeSize::md, true, true, true);
    // A count hides the indicator even when the other flags ask for one, and the minimum width
    // equals the height of 20, so a single digit sits in a round badge.
    EXPECT_FALSE(count.showsIndicator);
    EXPECT_EQ(count.leadingInset, 5);
    EXPECT_EQ(count.minWidth, 20);
    EXPECT_EQ(softBadgeMetrics(SoftBadgeSize::md, false, true, false).indicatorBox, 11);
}

TEST(PlaceholderRules, SweepsGridAndGlyphSizes)
{
    const auto s = skeletonSweep(1.1); // phase 0.5
    // The band reaches 0.24 to each side of its centre, giving 0.26 to 0.74.
    EXPECT_NEAR(s.centre, 0.5, 1e-9);
    EXPECT_NEAR(s.start, 0.26, 1e-9);
    EXPECT_NEAR(s.end, 0.74, 1e-9);
    // Time 1.0 in a period of 2.0 is halfway through, so the middle is at 0.5 with 0.22 on each
    // side.
    const auto t = shimmerSweep(1.0, 2.0);
    EXPECT_NEAR(t.start, 0.28, 1e-9);
    EXPECT_NEAR(t.mid, 0.5, 1e-9);
    EXPECT_NEAR(t.end, 0.72, 1e-9);
    // Lines are 44 apart. A length of 88 includes the line that falls exactly on its end, while 87
    // stops after 44.
    EXPECT_EQ(gridLinePositions(88), (QList<double>{0, 44, 88}));
    EXPECT_EQ(gridLinePositions(87), (QList<double>{0, 44}));
    // The width is 9% of the size, 3.6 for 40, but never below 1.6: at 16 the percentage would
    // give only 1.44.
    EXPECT_EQ(strokeCheckmarkLineWidth(16), 1.6);
    EXPECT_NEAR(strokeCheckmarkLineWidth(40), 3.6, 1e-9);
    const auto e = apertureEmblemGeometry(16);
    // The ring radius is 0.3 of the size and the halo is 1.12 times the size, so the halo reaches
    // slightly beyond the emblem's box.
    EXPECT_NEAR(e.ringRadius, 4.8, 1e-9);
    EXPECT_EQ(e.lineWidth, 1.5);
    EXPECT_EQ(e.notchLength, 2);
    EXPECT_EQ(e.notchThickness, 1.15);
    EXPECT_EQ(e.dotDiameter, 4);
    EXPECT_NEAR(e.haloDiameter, 17.92, 1e-9);
}

TEST(ModePresentation, OrderLabelsTones)
{
    QStringList labels;
    for (ProtectionMode m : kModeDisplayOrder)
        labels.append(modeLabel(m));
    EXPECT_EQ(labels, (QStringList{"Read-Only", "Strict", "Active", "Paused"}));
    EXPECT_EQ(modeTone(ProtectionMode::readOnly), SoftTone::info);
    EXPECT_EQ(modeTone(ProtectionMode::strict), SoftTone::warning);
    EXPECT_EQ(modeTone(ProtectionMode::active), SoftTone::success);
    EXPECT_EQ(modeTone(ProtectionMode::paused), SoftTone::neutral);
}

TEST(AutonomyRules, GroupingForEveryModeAndGuardCombination)
{
    // Listed in table order, since the expected lists below are taken from it and compared
    // position by position.
    const QStringList all{
        "read-files", "run-tests", "edit-commit", "force-push", "delete-files", "pipe-shell", "sensitive-paths"};
    for (int mask = 0; mask < 16; ++mask) {
        // Each bit switches one guard: 1 destructive, 2 force push, 4 pipe to shell, 8 sensitive
        // paths. Mask 5 in Active mode, for example, gates delete-files and pipe-shell only.
        const PolicyConfig policy = withGuards(mask & 1, mask & 2, mask & 4, mask & 8);
        for (ProtectionMode mode : allProtectionModes) {
            const QStringList own = ids(autonomousItems(mode, policy));
            const QStringList gated = ids(gatedItems(mode, policy));
            // Every item in exactly one group, both in table order.
            QStringList merged;
            for (const QString &id : all)
                if (own.contains(id) || gated.contains(id))
                    merged.append(id);
            EXPECT_EQ(merged, all);
            // The merged list shows that no item is missing but would accept one present in both
            // groups; the sizes adding up to 7 rule that out.
            EXPECT_EQ(own.size() + gated.size(), 7);
            QStringList expectedGated;
            switch (mode) {
            case ProtectionMode::paused:
                // Paused gates nothing, whichever guards are set.
                break;
            case ProtectionMode::readOnly:
            case ProtectionMode::strict:
                // Everything except read-files, the first entry, is gated, and the guards make no
                // difference.
                expectedGated = all.mid(1);
                break;
            case ProtectionMode::active:
                // The checks follow table order, not bit order, so force-push (bit 2) is added
                // before delete-files (bit 1).
                if (mask & 2)
                    expectedGated << "force-push";
                if (mask & 1)
                    expectedGated << "delete-files";
                if (mask & 4)
                    expectedGated << "pipe-shell";
                if (mask & 8)
                    expectedGated << "sensitive-paths";
                break;
            }
            EXPECT_EQ(gated, expectedGated) << "mode " << rawValue(mode).toStdString() << " mask " << mask;
            EXPECT_TRUE(own.contains("read-files"));
        }
    }
}

TEST(AutonomyRules, TextsTonesAndPins)
{
    EXPECT_EQ(gatedGroupTitle(ProtectionMode::readOnly), "Blocked automatically");
    EXPECT_EQ(gatedGroupTitle(ProtectionMode::strict), "Asks or blocks first");
    EXPECT_EQ(gatedCountTone(ProtectionMode::readOnly, 6), SoftTone::info);
    EXPECT_EQ(gatedCountTone(ProtectionMode::strict, 6), SoftTone::warning);
    // With nothing gated the count loses its warning colour.
    EXPECT_EQ(gatedCountTone(ProtectionMode::active, 0), SoftTone::neutral);
    EXPECT_EQ(gatedEmptyText(ProtectionMode::paused), "Firewall is paused. Telemetry and redaction stay active.");
    // Active with nothing pinned says something true of Active mode.
    EXPECT_FALSE(gatedEmptyText(ProtectionMode::active).contains("paused"));
    const auto &table = autonomyActionTable();
    // Stops the test here if the table is shorter, because the rows below are read by index.
    ASSERT_EQ(table.size(), 7);
    EXPECT_EQ(table[5].title, "Pipe to shell (curl | sh)");
    // A pin can be changed only when the row has a guard and the mode is Active: force push
    // qualifies, but the row at index 2 has no guard to pin.
    EXPECT_TRUE(pinEditable(table[3], ProtectionMode::active));
    EXPECT_FALSE(pinEditable(table[3], ProtectionMode::strict));
    EXPECT_FALSE(pinEditable(table[2], ProtectionMode::active));
    EXPECT_EQ(pinTooltip(table[3], ProtectionMode::active, true),
        "Unpin guard (allow force push & git reset in Active mode)");
    EXPECT_EQ(pinTooltip(table[3], ProtectionMode::active, false), "Pin guard to always ask first");
    EXPECT_EQ(
        pinTooltip(table[4], ProtectionMode::paused, true), "Switch to Active mode to customize per-action guard pins");
}
