#pragma once

// A store without services holding the preview's demo picture, and the Overview tab on it,
// shown off screen at a given content width.

#include <QApplication>
#include <QLayout>
#include <QWidget>

#include <memory>

#include "ui/commandcenter/overview/OverviewTabView.h"
#include "core/store/AppState.h"
#include "core/preview/PreviewData.h"
#include "support/TestSupport.h"

namespace gantrix::test {

// The real clock, as the tab reads it for relative times.
inline const quint64 kOverviewNow = preview::demoClockNow();

inline void fillStore(AppState &store, const preview::PreviewData &data)
{
    store.seed().setConnectedWorkspaces(data.connectedWorkspaces);
    store.seed().setStatus(data.status);
}

inline preview::PreviewData demoData()
{
    return preview::makeDemoData(QStringLiteral("/home/dev"), kOverviewNow);
}

// The tab in a top-level window `width` wide, laid out and shown.
struct OverviewHarness
{
    explicit OverviewHarness(double width = 760)
        : window(new QWidget)
    {
        tab = new OverviewTabView(
            store, [this](const WorkspaceRoute &route) { opened.append(route); }, window.get());
        setWidth(width);
        window->show();
        layout();
    }

    void setWidth(double width)
    {
        tab->setContentWidth(width);
        const int w = int(width);
        window->resize(w, tab->heightForWidth(w) > 0 ? tab->heightForWidth(w) : 1200);
        tab->setGeometry(0, 0, w, window->height());
        layout();
    }

    void layout()
    {
        const int w = window->width();
        const int h = tab->hasHeightForWidth() ? tab->heightForWidth(w) : tab->sizeHint().height();
        window->resize(w, std::max(h, 1));
        tab->setGeometry(0, 0, w, std::max(h, 1));
        if (tab->layout())
            tab->layout()->activate();
        QApplication::processEvents();
    }

    AppState store{false};
    std::unique_ptr<QWidget> window;
    OverviewTabView *tab = nullptr;
    QList<WorkspaceRoute> opened;
};

} // namespace gantrix::test
