/*
 * Starts the program at login by keeping a desktop entry in the user's autostart folder. The file
 * itself is the only record: registering writes it, unregistering deletes it, and status() reads
 * it back on each call, so changes made by other tools are seen. Writing quotes the path for Exec
 * and then escapes the whole value; reading undoes these layers in the opposite order, and the two
 * directions must stay exact inverses or a registered item would read as disabled.
 */
#include "platform/LoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/Paths.h"

namespace gantrix::platform {

namespace {

QString configHome()
{
    const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME is ignored like an unset one, so the entry's place never depends
    // on the working directory.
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
        // A lone backslash at the very end has nothing to escape and is kept as it is.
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
        // Unknown escapes keep their backslash, so a sequence meant for the Exec quoting layer is
        // not lost here.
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
    // Stays empty when the file cannot be opened, which callers see as every key missing.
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
            // Any other group header switches reading off, so an Exec line in an action group is
            // not taken for the main one.
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first of duplicate keys wins. Trimming comes before unescaping, so a space written
        // as \s at either end survives.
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
    // status() compares paths as plain text, so a relative path is made absolute here. Symbolic
    // links are not resolved: the same program reached through a link counts as a different path.
    if (!m_executablePath.isEmpty())
        m_executablePath = QFileInfo(m_executablePath).absoluteFilePath();
}

QString LoginItem::entryPath() const
{
    return configHome() + QStringLiteral("/autostart/") + m_name + QStringLiteral(".desktop");
}

QString LoginItem::execLine(const QString &executablePath)
{
    // Quoted always, so a path with spaces or shell characters stays one word; inside the
    // quotes the four specials are escaped, and a literal percent sign is doubled first.
    QString quoted;
    // For /opt/a b/50%$x the result is "/opt/a b/50%%\$x" --background; entryText() then doubles
    // that backslash for the file.
    QString literal = executablePath;
    literal.replace(u'%', QStringLiteral("%%"));
    for (QChar c : std::as_const(literal)) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return u'"' + quoted + QStringLiteral("\" --background");
}

// Takes the program back out of an Exec value and ignores its arguments. It expects the string
// escapes to be already removed, as readDesktopEntry() does.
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
        // The loop stops on the closing quote, so reaching the end means there was none. The empty
        // result cannot match in status(), where the executable path is known to be non-empty.
        if (i >= value.size())
            return {}; // unterminated quote
    } else {
        // An unquoted value ends at its first space, and backslashes in it are left alone.
        program = value.section(u' ', 0, 0);
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

QString LoginItem::entryText() const
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Gantrix\n");
    text += QStringLiteral("Comment=Guard for AI coding agents\n");
    text += QStringLiteral("Exec=") + escapeString(execLine(m_executablePath)) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text;
}

LoginItemState LoginItem::status() const
{
    // Tested before the entry, so a leftover file for a program that is gone or not executable
    // reports NotFound, not Enabled.
    if (m_executablePath.isEmpty() || !QFileInfo(m_executablePath).isExecutable())
        return LoginItemState::NotFound;
    if (!QFileInfo::exists(entryPath()))
        return LoginItemState::Disabled;
    const auto keys = readDesktopEntry(entryPath());
    if (isTrue(keys.value(QStringLiteral("Hidden"))))
        return LoginItemState::Disabled;
    // Only an explicit false disables the item; a missing key leaves it on.
    if (keys.value(QStringLiteral("X-GNOME-Autostart-enabled")).trimmed() == QStringLiteral("false"))
        return LoginItemState::Disabled;
    // An entry for another copy of the program does not start this one.
    if (execProgram(keys.value(QStringLiteral("Exec"))) != m_executablePath)
        return LoginItemState::Disabled;
    return LoginItemState::Enabled;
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
    // QSaveFile writes to a temporary file and replaces the entry in commit(), so a failure at any
    // of the three steps leaves an earlier entry intact. Success replaces the whole file,
    // including a Hidden=true set elsewhere.
    if (!file.open(QIODevice::WriteOnly) || file.write(entryText().toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool LoginItem::unregisterItem(QString *error) const
{
    const QString path = entryPath();
    // exists() follows links and is false for a dangling one, so the link is tested too and still
    // gets removed. An entry that is already absent counts as success.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    QFile file(path);
    if (!file.remove()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace gantrix::platform
