#pragma once

// What the sidebar and shell tests share: a store filled with connected projects, and a real
// shown, active window to host a widget (shortcuts and focus need one).

#include "core/store/AppState.h"
#include "core/workspaces/ConnectedWorkspaces.h"
#include "support/TestSupport.h"
#include "core/foundation/GantrixMotion.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>

namespace gantrix::test {

inline ProjectRow projectRow(const char *name, quint64 commands = 0, quint64 bytesSaved = 0)
{
    ProjectRow r;
    r.project = QString::fromUtf8(name);
    r.commands = commands;
    r.events = commands;
    r.bytesSaved = bytesSaved;
    r.avgMs = 12;
    return r;
}

// Connects exactly `rows` (with their figures) to the store, as a refresh would publish them.
inline void connectProjects(AppState &state, const QList<ProjectRow> &rows, bool hudConnected = true)
{
    GantrixStatusPayload status = state.status().value_or(GantrixStatusPayload{});
    status.version = QStringLiteral("1.4.2");
    status.hudConnected = hudConnected;
    status.snapshot.byProject = rows;
    ConnectedWorkspaces live;
    for (const ProjectRow &row : rows)
        live.names.insert(row.project);
    state.seed().setConnectedWorkspaces(live);
    state.seed().setStatus(status);
}

inline ActiveApproval approval(const char *id)
{
    ActiveApproval a;
    a.request.id = QString::fromUtf8(id);
    a.request.client = QStringLiteral("claude-code");
    a.request.cmd = QStringLiteral("git push --force");
    a.request.riskLevel = QStringLiteral("high");
    a.request.timeoutMs = 30000;
    a.createdAt = QDateTime::currentDateTimeUtc();
    return a;
}

// A top-level window of `size` holding `content`, shown and made active.
struct HostWindow
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    explicit HostWindow(QWidget *content, QSize size = {1000, 700})
    {
        GantrixMotion::setAnimationsSettled(true);
        content->setParent(window.get());
        content->setGeometry(QRect(QPoint(0, 0), size));
        window->resize(size);
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        // The find field and shortcuts act only in the active window: wait until it is.
        EXPECT_TRUE(test::pumpUntil([&] { return window->isActiveWindow(); }));
    }

    void resize(QSize size)
    {
        window->resize(size);
        for (QWidget *child : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            child->setGeometry(QRect(QPoint(0, 0), size));
    }
};

} // namespace gantrix::test
