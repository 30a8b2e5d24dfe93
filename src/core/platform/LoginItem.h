#pragma once

#include <QString>
#include <QStringList>

#include "core/platform/AppIdentity.h"

namespace gantrix::platform {

// What the desktop's autostart knows of this application.
enum class LoginItemState {
    Enabled, // an autostart entry launches this executable
    Disabled, // no entry, a hidden one, or one that starts another executable
    RequiresApproval, // the desktop waits for the user's consent (never happens with XDG autostart)
    NotFound, // this executable cannot be located, so nothing can be registered
};

// The login item as an XDG autostart entry, "<config>/autostart/<name>.desktop", whose Exec line
// starts the executable by its absolute path with "--background". The app's own item is named
// by its app id; an entry an earlier build wrote as "gantrix.desktop" still counts while it
// starts a copy of this program, and registering or unregistering replaces it.
class LoginItem
{
public:
    // Empty executable path: this process's own executable.
    explicit LoginItem(QString name = appId(), QString executablePath = {});

    LoginItemState status() const;
    // Writes (or rewrites) the entry. On failure returns false and fills error.
    bool registerItem(QString *error = nullptr) const;
    // Removes the entry; a missing entry is success.
    bool unregisterItem(QString *error = nullptr) const;

    // "$XDG_CONFIG_HOME/autostart/<name>.desktop" (default ~/.config).
    QString entryPath() const;
    QString executablePath() const { return m_executablePath; }

    // The entry's text as registerItem writes it.
    QString entryText() const;
    // The Exec value that starts the executable in the background, quoted for desktop files.
    static QString execLine(const QString &executablePath);
    // The program of an Exec value (first word, unquoted); empty when malformed.
    static QString execProgram(const QString &execValue);

private:
    QString entryPath(const QString &name) const;
    bool startsThisExecutable(const QString &path) const;
    bool isFormerEntryOfThisProgram(const QString &path) const;
    bool removeFormerEntries(QString *error) const;

    QString m_name;
    QStringList m_formerNames;
    QString m_executablePath;
};

} // namespace gantrix::platform
