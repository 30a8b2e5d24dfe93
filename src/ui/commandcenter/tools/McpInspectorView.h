#pragma once

#include <QWidget>

namespace gantrix {

class AppState;
class GantrixLabel;
class KeyedRowList;
class QuietSecondaryButton;
class SoftBadge;

// The MCP Inspector sub-tab: one card listing the tool calls through the proxied MCP servers,
// with a header button that counts the proxied servers and opens the Agents tab.
class McpInspectorView : public QWidget
{
    Q_OBJECT
public:
    explicit McpInspectorView(AppState &state, QWidget *parent = nullptr);

    // For tests.
    QWidget *card() const { return m_card; }
    KeyedRowList *list() const { return m_list; }
    QuietSecondaryButton *headerButton() const { return m_headerButton; }

private:
    void refresh();
    // The empty title, which says so while the engine has never answered.
    void refreshEmptyNote();
    void openAgents();

    AppState &m_state;
    QWidget *m_card = nullptr;
    SoftBadge *m_count = nullptr;
    QuietSecondaryButton *m_headerButton = nullptr;
    GantrixLabel *m_headerButtonText = nullptr;
    QWidget *m_empty = nullptr;
    GantrixLabel *m_emptyTitle = nullptr;
    KeyedRowList *m_list = nullptr;
};

} // namespace gantrix
