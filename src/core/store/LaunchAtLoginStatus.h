/*
 * A small value type pairing a login-item kind with an optional explanation. Instances come from
 * the named factories or from a platform state, and there are no setters, so a change of state
 * means assigning a new status.
 */
#pragma once

#include <QString>

namespace gantrix {

namespace platform {
class LoginItem;
// A scoped enum declared this way has int as its underlying type, so it can be passed by value
// without the platform header.
enum class LoginItemState;
} // namespace platform

// What the desktop's login-item registration says about this application.
class LaunchAtLoginStatus
{
public:
    enum class Kind : quint8 { Unavailable, Enabled, Disabled, RequiresApproval };

    // A default status equals disabled(), with an empty message.
    LaunchAtLoginStatus() = default;
    static LaunchAtLoginStatus unavailable(const QString &message) { return {Kind::Unavailable, message}; }
    static LaunchAtLoginStatus enabled() { return {Kind::Enabled, {}}; }
    static LaunchAtLoginStatus disabled() { return {Kind::Disabled, {}}; }
    static LaunchAtLoginStatus requiresApproval() { return {Kind::RequiresApproval, {}}; }

    Kind kind() const { return m_kind; }
    // Only unavailable carries a message.
    const QString &message() const { return m_message; }
    bool isEnabled() const { return m_kind == Kind::Enabled; }

    bool operator==(const LaunchAtLoginStatus &other) const
    {
        // Two unavailable statuses with different messages are unequal, so a changed reason counts
        // as a change.
        return m_kind == other.m_kind && (m_kind != Kind::Unavailable || m_message == other.m_message);
    }

    // The state of this executable's autostart entry.
    static LaunchAtLoginStatus current();
    static LaunchAtLoginStatus from(const platform::LoginItem &item);
    static LaunchAtLoginStatus fromState(platform::LoginItemState state);

    static QString notInBundleMessage()
    {
        return QStringLiteral("Run from corvantix.app to register a macOS login item.");
    }
    static QString notFoundMessage()
    {
        return QStringLiteral("Move corvantix.app to Applications to enable launch at login.");
    }

private:
    // Private, so that the factories alone decide which kind gets a message.
    LaunchAtLoginStatus(Kind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message))
    { }

    Kind m_kind = Kind::Disabled;
    QString m_message;
};

} // namespace gantrix
