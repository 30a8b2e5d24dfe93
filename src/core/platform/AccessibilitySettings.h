#pragma once

#include <QObject>

#include <optional>

namespace gantrix {

class DesktopPortalSetting;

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

private:
    explicit AccessibilitySettings(QObject *parent = nullptr);
    void applyEnableAnimations(const QVariant &value);

    bool m_reduceMotion = false;
    bool m_setExplicitly = false;
    DesktopPortalSetting *m_portal = nullptr;
};

} // namespace gantrix
