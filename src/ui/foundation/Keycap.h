#pragma once

#include <QKeySequence>
#include <QWidget>

namespace gantrix {

// A small key showing a shortcut beside a button label: 20 pt high, at least 20 pt wide.
class Keycap : public QWidget
{
    Q_OBJECT
public:
    explicit Keycap(const QString &label, bool onPrimary = false, QWidget *parent = nullptr);

    // The label for a shortcut in this platform's words, with the arrow for Return: "Ctrl+↵".
    static QString textFor(const QKeySequence &shortcut);

    QString label() const { return m_label; }
    void setLabel(const QString &label);
    void setOnPrimary(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    bool m_onPrimary;
};

// A shortcut as tooltips name it here: "Ctrl+,".
QString shortcutText(const QKeySequence &shortcut);

// The "Settings..." command's key, in each window that offers it (the popover, the Command
// Center), and in the text that names it.
inline QKeySequence settingsShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Comma);
}

} // namespace gantrix
