// The sidebar's divider widths and its one-line engine status.
#include <gtest/gtest.h>

#include "core/commandcenter/sidebar/ProjectListRules.h"
#include "core/commandcenter/sidebar/SidebarRules.h"

using namespace gantrix;

// A width is the start plus the movement, rounded to whole points and then held between 168 and
// the maximum the caller passes in. The keyboard-style steps move by 12 and obey the same limits.
TEST(SidebarWidth, DragAndAdjustStayWithinTheLimits)
{
    struct Case
    {
        const char *what;
        double got, want;
    };
    // 208 + 1000 is cut to 900 - 584 = 316. The sum is what gets rounded: 200 - 10.5 = 189.5
    // becomes 190. With a maximum of 150 the lower limit gives way, since 168 would not fit.
    // Stepping up from 310 gives 322, cut to 320, and stepping down from 175 gives 163, raised to
    // 168.
    const Case cases[] = {
        {"far right in a 900 window", SidebarWidth::dragged(208, 1000, 900 - 584), 316},
        {"far left", SidebarWidth::dragged(208, -1000, 320), 168},
        {"+10.5 rounds away from zero", SidebarWidth::dragged(200, 10.5, 320), 211},
        {"-10.5 rounds away from zero", SidebarWidth::dragged(200, -10.5, 320), 190},
        {"maximum below 168 wins", SidebarWidth::dragged(200, 0, 150), 150},
        {"increment capped", SidebarWidth::incremented(310, 320), 320},
        {"decrement floored", SidebarWidth::decremented(175, 320), 168},
        {"increment", SidebarWidth::incremented(208, 320), 220},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    // The spoken value drops the fraction instead of rounding, so 207.9 is read as 207.
    EXPECT_EQ(SidebarWidth::accessibilityValue(207.9), "207 points");
    EXPECT_EQ(SidebarWidth::accessibilityValue(208), "208 points");
}

// The first rule that holds sets the text: connecting while there is neither a status nor a
// failure, then a pending approval, then offline, then the protection mode. Offline covers both a
// failed first refresh and a HUD that is not connected.
TEST(SidebarStatusLine, FirstRuleThatHolds)
{
    struct Case
    {
        const char *what;
        SidebarStatusInput in;
        QString text;
        QString symbol;
        // Empty while connecting, when there is no state to colour yet.
        std::optional<SoftTone> tone;
    };
    const QString shield = QStringLiteral("checkmark.shield");
    // The half shield follows a pending approval by itself, whatever the text says. That is why it
    // also appears beside "Connecting…", where the approval does not change the words.
    const QString half = QStringLiteral("shield.lefthalf.filled");
    // Fields left out keep their defaults, and the "active" row relies on them: the HUD counts as
    // connected and the mode as active unless a row says otherwise.
    const Case cases[] = {
        {"no status yet", {.hasStatus = false, .version = {}}, "Connecting…", shield, std::nullopt},
        {"no status yet, approval showing", {.hasStatus = false, .approvalActive = true, .version = {}}, "Connecting…",
            half, std::nullopt},
        {"first refresh failed", {.hasStatus = false, .statusUnavailable = true, .version = {}}, "Offline", shield,
            SoftTone::danger},
        {"failed, approval", {.hasStatus = false, .statusUnavailable = true, .approvalActive = true, .version = {}},
            "Approval pending", half, SoftTone::warning},
        {"HUD not connected", {.hasStatus = true, .hudConnected = false, .version = {}}, "Offline", shield,
            SoftTone::danger},
        {"HUD not connected, approval",
            {.hasStatus = true, .hudConnected = false, .approvalActive = true, .version = {}}, "Approval pending", half,
            SoftTone::warning},
        {"active", {.hasStatus = true, .version = {}}, "Active", shield, SoftTone::success},
        {"read-only", {.hasStatus = true, .mode = ProtectionMode::readOnly, .version = {}}, "Read-Only", shield,
            SoftTone::info},
        {"strict", {.hasStatus = true, .mode = ProtectionMode::strict, .version = {}}, "Strict", shield,
            SoftTone::warning},
        {"paused", {.hasStatus = true, .mode = ProtectionMode::paused, .version = {}}, "Paused", shield,
            SoftTone::neutral},
    };
    for (const Case &c : cases) {
        const SidebarStatusLine line = sidebarStatusLine(c.in);
        EXPECT_EQ(line.text, c.text) << c.what;
        EXPECT_EQ(line.symbol, c.symbol) << c.what;
        EXPECT_EQ(line.iconTone, c.tone) << c.what;
    }
}

TEST(SidebarStatusLine, ToolTipNamesTheEngineVersion)
{
    // With an empty version the separating spaces stay, hence the double space before the dot.
    EXPECT_EQ(sidebarStatusLine({}).toolTip, "corvantix  · Connecting…");
    EXPECT_EQ(sidebarStatusLine({.hasStatus = true, .version = "1.4.2"}).toolTip, "corvantix 1.4.2 · Active");
}

// Three things must hold together: the location names a project, that project is expanded, and the
// list currently shows it.
TEST(SidebarInProject, OnlyAnExpandedListedAuditProject)
{
    ProjectRow api;
    api.project = QStringLiteral("api");
    SidebarProjects projects;
    const ProjectList listed = ProjectList::build({api}, {}, projects, std::nullopt);
    // The same project and state, but the query matches nothing, so the list does not contain it.
    const ProjectList filtered = ProjectList::build({api}, {}, projects, QStringLiteral("zzz"));
    const CommandHistory::Location audit{CommandTab::Vault, QStringLiteral("api")};
    const CommandHistory::Location plain{CommandTab::Vault, std::nullopt};

    EXPECT_FALSE(isInProject(audit, projects, listed)) << "not expanded";
    // The expanded set is read when the question is asked, so the list built earlier stays valid
    // and need not be built again.
    projects.expanded.insert("api");
    EXPECT_TRUE(isInProject(audit, projects, listed));
    EXPECT_FALSE(isInProject(audit, projects, filtered)) << "filtered out";
    EXPECT_FALSE(isInProject(plain, projects, listed));
}
