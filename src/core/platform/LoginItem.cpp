#include "core/platform/LoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/platform/Paths.h"

namespace gantrix::platform {

namespace {

QString configHome()
{
    const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return paths::homeDirectory() + QStringLiteral("/.config");
}

// Desktop-entry string escapes, applied last when writing and first when reading.
QString escapeString(const QString &value)
{
    QString out;
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescapeString(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar n = value.at(++i);
        switch (n.unicode()) {
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        case '\\':
            out += u'\\';
            break;
        default:
            out += c;
            out += n;
        }
    }
    return out;
}

// The keys of the [Desktop Entry] group, values unescaped.
QHash<QString, QString> readDesktopEntry(const QString &path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!keys.contains(key))
            keys.insert(key, unescapeString(line.mid(eq + 1).trimmed()));
    }
    return keys;
}

bool isTrue(const QString &value)
{
    return value.trimmed() == QStringLiteral("true");
}

} // namespace

LoginItem::LoginItem(QString name, QString executablePath)
    : m_name(std::move(name))
    , m_executablePath(std::move(executablePath))
{
    if (m_executablePath.isEmpty())
        m_executablePath = QCoreApplication::applicationFilePath();
    if (!m_executablePath.isEmpty())
        m_executablePath = QFileInfo(m_executablePath).absoluteFilePath();
    // Earlier builds named the app's entry "gantrix.desktop".
    if (m_name == appId())
        m_formerNames << QStringLiteral("gantrix");
}

QString LoginItem::entryPath() const
{
    return entryPath(m_name);
}

QString LoginItem::entryPath(const QString &name) const
{
    return configHome() + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

bool LoginItem::startsThisExecutable(const QString &path) const
{
    if (!QFileInfo::exists(path))
        return false;
    const auto keys = readDesktopEntry(path);
    if (isTrue(keys.value(QStringLiteral("Hidden"))))
        return false;
    if (keys.value(QStringLiteral("X-GNOME-Autostart-enabled")).trimmed() == QStringLiteral("false"))
        return false;
    // An entry for another copy of the program does not start this one.
    return execProgram(keys.value(QStringLiteral("Exec"))) == m_executablePath;
}

bool LoginItem::isFormerEntryOfThisProgram(const QString &path) const
{
    // The former name is also the engine's: only an entry that starts a copy of this program
    // (any folder, as the former name was written for whichever copy registered last) is ours.
    if (!QFileInfo::exists(path))
        return false;
    const QString program = execProgram(readDesktopEntry(path).value(QStringLiteral("Exec")));
    return !program.isEmpty() && QFileInfo(program).fileName() == QFileInfo(m_executablePath).fileName();
}

bool LoginItem::removeFormerEntries(QString *error) const
{
    for (const QString &name : m_formerNames) {
        const QString path = entryPath(name);
        if (!isFormerEntryOfThisProgram(path))
            continue;
        QFile file(path);
        if (!file.remove()) {
            if (error)
                *error = file.errorString();
            return false;
        }
    }
    return true;
}

QString LoginItem::execLine(const QString &executablePath)
{
    // Quoted always, so a path with spaces or shell characters stays one word; inside the
    // quotes the four specials are escaped, and a literal percent sign is doubled first.
    QString quoted;
    QString literal = executablePath;
    literal.replace(u'%', QStringLiteral("%%"));
    for (QChar c : std::as_const(literal)) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return u'"' + quoted + QStringLiteral("\" --background");
}

QString LoginItem::execProgram(const QString &execValue)
{
    const QString value = execValue.trimmed();
    QString program;
    if (value.startsWith(u'"')) {
        qsizetype i = 1;
        for (; i < value.size(); ++i) {
            const QChar c = value.at(i);
            if (c == u'\\' && i + 1 < value.size()) {
                program += value.at(++i);
                continue;
            }
            if (c == u'"')
                break;
            program += c;
        }
        if (i >= value.size())
            return {}; // unterminated quote
    } else {
        program = value.section(u' ', 0, 0);
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

QString LoginItem::entryText() const
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + escapeString(displayName()) + u'\n';
    text += QStringLiteral("Comment=Guard for AI coding agents\n");
    text += QStringLiteral("Exec=") + escapeString(execLine(m_executablePath)) + u'\n';
    text += QStringLiteral("Icon=") + appId() + u'\n';
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text;
}

LoginItemState LoginItem::status() const
{
    if (m_executablePath.isEmpty() || !QFileInfo(m_executablePath).isExecutable())
        return LoginItemState::NotFound;
    if (startsThisExecutable(entryPath()))
        return LoginItemState::Enabled;
    // An entry under the former name still starts the app at login until it is replaced.
    for (const QString &name : m_formerNames) {
        if (startsThisExecutable(entryPath(name)))
            return LoginItemState::Enabled;
    }
    return LoginItemState::Disabled;
}

bool LoginItem::registerItem(QString *error) const
{
    if (m_executablePath.isEmpty()) {
        if (error)
            *error = QStringLiteral("The application's executable could not be located.");
        return false;
    }
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("Could not create %1.").arg(QFileInfo(path).absolutePath());
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(entryText().toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The new entry starts the app now; a former one that cannot be removed would only start it
    // a second time, which the single-instance lock turns into a hand-over.
    removeFormerEntries(nullptr);
    return true;
}

bool LoginItem::unregisterItem(QString *error) const
{
    const QString path = entryPath();
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        QFile file(path);
        if (!file.remove()) {
            if (error)
                *error = file.errorString();
            return false;
        }
    }
    // A former entry left behind would still start the app at login.
    return removeFormerEntries(error);
}

} // namespace gantrix::platform
