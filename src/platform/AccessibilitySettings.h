#pragma once

#include <QObject>

#include <optional>

class QDBusVariant;

namespace gantrix {

// The desktop's Reduce Motion: the portal's "enable-animations" turned off. Without a
// portal it stays off. Read at each use; tests set it directly.
class AccessibilitySettings : public QObject
{
    Q_OBJECT
public:
    static AccessibilitySettings *instance();

    static bool reduceMotion();
    static void setReduceMotion(bool on);

    // Asks the portal once, asynchronously, and follows its changes. Never blocks.
    static void startSystemWatch();

signals:
    void changed();

private slots:
    void portalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    explicit AccessibilitySettings(QObject *parent = nullptr);
    void applyEnableAnimations(const QVariant &value);

    bool m_reduceMotion = false;
    bool m_setExplicitly = false;
    bool m_watchStarted = false;
};

} // namespace gantrix
