/*
 * Routes folder and save-file prompts through one replaceable object: current() hands back what
 * install() last stored, or a built-in QFileDialog version when that is null. Both prompts block
 * in exec() and give std::nullopt when the user cancels or nothing is selected.
 */
#include "platform/FileDialogs.h"

#include <QFileDialog>

namespace gantrix::platform {

namespace {

class DesktopFileDialogs final : public FileDialogs
{
public:
    std::optional<QString> chooseFolder(
        QWidget *parent, const QString &message, const QString &prompt, const QString &startDirectory) override
    {
        QFileDialog dialog(parent, message, startDirectory);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (!prompt.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, prompt);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

    std::optional<QString> chooseSaveFile(
        QWidget *parent, const QString &title, const QString &suggestedName, const QString &nameFilter) override
    {
        QFileDialog dialog(parent, title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // False keeps Qt's question before an existing file is chosen.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        if (!nameFilter.isEmpty())
            dialog.setNameFilter(nameFilter);
        dialog.selectFile(suggestedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }
};

FileDialogs *installed = nullptr;

} // namespace

FileDialogs &FileDialogs::current()
{
    static DesktopFileDialogs desktop;
    return installed ? *installed : desktop;
}

void FileDialogs::install(FileDialogs *dialogs)
{
    // Kept as a bare pointer: the caller keeps ownership and must install nullptr before the
    // object dies, or current() would return a dangling reference.
    installed = dialogs;
}

} // namespace gantrix::platform
