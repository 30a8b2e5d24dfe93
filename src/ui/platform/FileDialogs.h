#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace gantrix::platform {

// The open and save panels the tabs ask for. The application uses the desktop's own dialogs;
// tests install a fake that answers at once.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;

    // A folder chosen by the user, exactly as chosen; none when cancelled.
    // `prompt` is the dialog's confirm-button text, `message` its title (the prompt when empty).
    // It opens in `startDirectory`, else in the folder last used, else in the home folder.
    virtual std::optional<QString> chooseFolder(
        QWidget *parent, const QString &message, const QString &prompt, const QString &startDirectory)
        = 0;

    // A file to write; none when cancelled. The dialog itself asks before it replaces a file.
    // A name typed without a suffix gets the suggested name's. It opens in the folder last used,
    // else in the home folder.
    virtual std::optional<QString> chooseSaveFile(
        QWidget *parent, const QString &title, const QString &suggestedName, const QString &nameFilter)
        = 0;

    // The dialogs in use: the desktop's, unless a test installed others.
    static FileDialogs &current();
    // Installs `dialogs` (not owned) in place of the desktop's; null restores them.
    static void install(FileDialogs *dialogs);
};

} // namespace gantrix::platform
