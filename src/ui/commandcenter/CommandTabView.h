#pragma once

#include <QString>
#include <QWidget>

namespace gantrix {

// What every Command Center tab is to the shell: a widget that lays itself out for the content
// width the shell hands it (between 320 and the tab's cap), and that can name a child the shell
// should scroll to. The width is also the tab's gantrixContentWidth, so controls inside it that
// read that value see the same number.
class CommandTabView : public QWidget
{
    Q_OBJECT
public:
    explicit CommandTabView(QWidget *parent = nullptr);

    // 760 until the shell says otherwise, as outside the shell.
    qreal contentWidth() const;
    void setContentWidth(qreal width);

    // The child carrying the scroll identifier (the Firewall tab's "workspace-fence"), or null.
    virtual QWidget *scrollTarget(const QString &identifier) const;

signals:
    void contentWidthChanged(qreal width);

protected:
    // Called after the width changed; tabs re-choose their breakpoints here.
    virtual void contentWidthDidChange(qreal width);
};

} // namespace gantrix
