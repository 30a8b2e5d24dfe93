#include "ui/platform/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace gantrix::platform {

namespace {

class DesktopFileDialogs final : public FileDialogs
{
public:
    std::optional<QString> chooseFolder(
        QWidget *parent, const QString &message, const QString &prompt, const QString &startDirectory) override
    {
        QFileDialog dialog(parent);
        // Without a title Qt names the dialog "Find Directory"; the prompt says what it is for.
        dialog.setWindowTitle(message.isEmpty() ? prompt : message);
        dialog.setDirectory(startFolder(startDirectory));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setOption(QFileDialog::DontResolveSymlinks, true);
        if (!prompt.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, prompt);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        m_lastFolder = dialog.directory().absolutePath();
        return dialog.selectedFiles().constFirst();
    }

    std::optional<QString> chooseSaveFile(
        QWidget *parent, const QString &title, const QString &suggestedName, const QString &nameFilter) override
    {
        QFileDialog dialog(parent, title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        // The name as chosen: a link there is what gets replaced, not the file it points at.
        dialog.setOption(QFileDialog::DontResolveSymlinks, true);
        if (!nameFilter.isEmpty())
            dialog.setNameFilter(nameFilter);
        // A name typed without a suffix gets the proposed name's, before the dialog checks
        // whether it would replace a file.
        dialog.setDefaultSuffix(QFileInfo(suggestedName).suffix());
        dialog.setDirectory(startFolder(QString()));
        dialog.selectFile(suggestedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString chosen = dialog.selectedFiles().constFirst();
        m_lastFolder = QFileInfo(chosen).absolutePath();
        return chosen;
    }

private:
    // The caller's folder, else the one last used in any of these dialogs, else home: never the
    // process's working folder, which is wherever the app happened to be started.
    QString startFolder(const QString &requested) const
    {
        for (const QString &folder : {requested, m_lastFolder}) {
            if (!folder.isEmpty() && QFileInfo(folder).isDir())
                return folder;
        }
        return QDir::homePath();
    }

    QString m_lastFolder;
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
    installed = dialogs;
}

} // namespace gantrix::platform
