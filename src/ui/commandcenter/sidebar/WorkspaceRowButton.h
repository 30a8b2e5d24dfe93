#pragma once

#include "core/engine/StatusRecords.h"
#include "ui/foundation/Buttons.h"

#include <functional>

namespace gantrix {

class GantrixLabel;
class TactileRow;

// One workspace in a list: folder tile, title and usage line, bytes trimmed, chevron.
// `historical` rows (recorded folders) show the raw folder name, connected ones the display
// title. `action` runs on each click.
class WorkspaceRowButton : public TactilePressButton
{
    Q_OBJECT
public:
    WorkspaceRowButton(const ProjectRow &row, bool historical, std::function<void()> action, QWidget *parent = nullptr);

    // Updates the texts in place, so hover and focus survive a refresh.
    void setRow(const ProjectRow &row);
    const ProjectRow &row() const { return m_row; }
    bool isHistorical() const { return m_historical; }

    QString titleText() const;
    QString subtitleText() const;
    QString bytesText() const;
    bool isHovered() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    ProjectRow m_row;
    bool m_historical;
    std::function<void()> m_action;
    TactileRow *m_content;
    GantrixLabel *m_title;
    GantrixLabel *m_subtitle;
    GantrixLabel *m_bytes;
};

} // namespace gantrix
