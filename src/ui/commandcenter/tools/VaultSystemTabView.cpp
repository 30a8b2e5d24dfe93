/*
 * Builds a page of four tools stacked in one column and shows one at a time. All four are created
 * up front, so a change of sub-tab creates nothing. The sub-tab switch exists twice, wide and
 * narrow, and the content width decides which one is seen. A choice made in either switch, or by a
 * caller, goes through setSubTab(), which brings the tools and both switches in line with
 * m_subTab.
 */
#include "ui/commandcenter/tools/VaultSystemTabView.h"

#include "ui/commandcenter/TabParts.h"
#include "ui/commandcenter/tools/ToolWidgets.h"
#include "ui/foundation/SegmentedControls.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace gantrix {

namespace {

constexpr struct
{
    // The content pane's column: the header, the sub-tab switch and the tool's elements.
    int elementSpacing = 12;
} kMetrics;

} // namespace

VaultSystemTabView::VaultSystemTabView(AppState &state, QWidget *parent)
    : CommandTabView(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kMetrics.elementSpacing);
    column->addWidget(ToolWidgets::titleBlock(u"Vault & System"_s,
        u"The security audit ledger, the live secret scrubber, the keyring ghost vault and engine benchmarks in one place."_s));
    column->addWidget(new tabparts::EngineNotice(state));

    QList<TraySegmentedOption> subTabs;
    for (const ToolOption &o : vaultSubTabOptions())
        subTabs.append({o.value, o.label});
    // Shared by both switches. A raw value that names no sub-tab is ignored and the present one
    // stays.
    const auto chooseSubTab = [this](const QString &value) {
        if (const auto tab = vaultSubTabFromRawValue(value))
            setSubTab(*tab);
    };
    m_subTabs = new TraySegmentedControl(subTabs, rawValue(m_subTab), segmented::kSubTabs, chooseSubTab);
    column->addWidget(m_subTabs, 0, Qt::AlignLeft);
    // Narrower than the control at the clamp, the same control with tighter segments stands in,
    // so no sub-tab is cut.
    m_subTabsNarrow = new TraySegmentedControl(subTabs, rawValue(m_subTab), segmented::kSubTabsNarrow, chooseSubTab);
    column->addWidget(m_subTabsNarrow, 0, Qt::AlignLeft);
    // Must come after both switches are created, since it dereferences them.
    contentWidthDidChange(contentWidth());

    // Each tool reads the store itself; the tab only shows the one chosen.
    m_audit = new AuditView(state);
    column->addWidget(m_audit);
    m_scrubber = new ScrubberView(state);
    column->addWidget(m_scrubber);
    m_vault = new GhostVaultView(state);
    column->addWidget(m_vault);
    m_diagnostics = new DiagnosticsView(state);
    column->addWidget(m_diagnostics);
    column->addStretch(1);
    setSubTab(VaultSubTab::audit);
}

void VaultSystemTabView::contentWidthDidChange(qreal width)
{
    const bool fits = m_subTabs->sizeHint().width() <= width;
    m_subTabs->setVisible(fits);
    m_subTabsNarrow->setVisible(!fits);
}

void VaultSystemTabView::setSubTab(VaultSubTab tab)
{
    // Compared before m_subTab is overwritten: leaving the ghost vault ends the copied look,
    // choosing it again does not.
    if (m_subTab == VaultSubTab::ghostVault && tab != VaultSubTab::ghostVault)
        m_vault->endCopiedLook();
    m_subTab = tab;
    m_subTabs->setSelection(rawValue(tab));
    // The hidden switch is updated too, so a later width change reveals it with the right
    // selection.
    m_subTabsNarrow->setSelection(rawValue(tab));
    m_audit->setVisible(tab == VaultSubTab::audit);
    m_scrubber->setVisible(tab == VaultSubTab::scrubber);
    m_vault->setVisible(tab == VaultSubTab::ghostVault);
    m_diagnostics->setVisible(tab == VaultSubTab::system);
}

} // namespace gantrix
