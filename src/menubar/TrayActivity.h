#pragma once

#include "menubar/PopoverRules.h"

#include <QAbstractButton>

#include <optional>

namespace gantrix {

class PopoverLabel;
class SymbolLabel;

// The activity strip under the key figures: a heading with the window's command count, the
// smoothed activity curve with its time labels, and a read-out of the point under the pointer. The
// whole strip is one button that opens the Overview.
class TrayActivity : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TrayActivity(QWidget *parent = nullptr);

    // Updated in place on each publish.
    void setData(bool hasPoints, quint64 commands, const QString &window);

    const menubar::ActivityHeading &heading() const { return m_heading; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void syncHeading();

    bool m_hasPoints = false;
    quint64 m_commands = 0;
    QString m_window;
    menubar::ActivityHeading m_heading;

    PopoverLabel *m_title;
    PopoverLabel *m_windowText;
    PopoverLabel *m_value;
    SymbolLabel *m_arrow;
};

} // namespace gantrix
