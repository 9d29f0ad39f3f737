#include "Tessary.Rowsmith.Desktop/Views/RowsmithPickers.h"

#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace Tessary::Rowsmith::Desktop::Views::Pickers {
namespace {

QCoro::Task<std::optional<QString>> Run(QFileDialog* dialog)
{
    QPointer<QFileDialog> alive(dialog);
    const int result = co_await Platform::Ui::Dialogs::ShowModalAsync(dialog);
    if (!alive)
        co_return std::nullopt;
    std::optional<QString> picked = LocalPick(*dialog, result);
    dialog->deleteLater();
    co_return picked;
}

} // namespace

SaveOptions SaveScript()
{
    return {QStringLiteral("Save the sync script"), QStringLiteral("sql"), {QStringLiteral("SQL script (*.sql)")}};
}

SaveOptions SaveProject()
{
    return {QStringLiteral("Save the Rowsmith project file"), QStringLiteral("json"),
            {QStringLiteral("Rowsmith project (*.rowsmith.json)")}};
}

QStringList ProjectFilters()
{
    return {QStringLiteral("Rowsmith project (*.rowsmith.json)"), QStringLiteral("JSON (*.json)")};
}

std::optional<QString> LocalPick(const QFileDialog& dialog, int result)
{
    if (result != QDialog::Accepted)
        return std::nullopt;
    const QList<QUrl> urls = dialog.selectedUrls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return std::nullopt;
    const QString path = urls.first().toLocalFile();
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

QCoro::Task<std::optional<QString>> SaveFileAsync(QWidget* owner, SaveOptions options, QString suggestedName)
{
    if (!owner)
        co_return std::nullopt;
    auto* dialog = new QFileDialog(owner, options.Title);
    dialog->setObjectName(QStringLiteral("SaveFilePicker"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(options.Filters);
    dialog->setDefaultSuffix(options.DefaultSuffix);
    // The overwrite question is the picker's own (on by default; kept on).
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog->selectFile(suggestedName);
    co_return co_await Run(dialog);
}

QCoro::Task<std::optional<QString>> OpenProjectAsync(QWidget* owner)
{
    if (!owner)
        co_return std::nullopt;
    auto* dialog = new QFileDialog(owner, QStringLiteral("Choose a Rowsmith project file"));
    dialog->setObjectName(QStringLiteral("OpenProjectPicker"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(ProjectFilters());
    co_return co_await Run(dialog);
}

QCoro::Task<std::optional<QString>> FolderAsync(QWidget* owner, QString title, std::optional<QString> startFolder)
{
    if (!owner)
        co_return std::nullopt;
    auto* dialog = new QFileDialog(owner, title);
    dialog->setObjectName(QStringLiteral("FolderPicker"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    if (startFolder && !startFolder->trimmed().isEmpty() && QFileInfo(*startFolder).isDir())
        dialog->setDirectory(*startFolder);
    co_return co_await Run(dialog);
}

} // namespace Tessary::Rowsmith::Desktop::Views::Pickers
