#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

class QFileDialog;
class QWidget;

namespace Tessary::Rowsmith::Desktop::Views::Pickers {

// What a save-file picker offers.
struct SaveOptions {
    QString Title;
    QString DefaultSuffix;
    QStringList Filters; // "name (patterns)", in order
};

SaveOptions SaveScript();
SaveOptions SaveProject();
// The open-file picker's filters, in order: the project files first.
QStringList ProjectFilters();

// Each is modal over the owner (none: none at once) and opened with open(), never a nested loop;
// it gives the local path picked, or none when cancelled or the pick is not a local file.
QCoro::Task<std::optional<QString>> SaveFileAsync(QWidget* owner, SaveOptions options, QString suggestedName);
QCoro::Task<std::optional<QString>> OpenProjectAsync(QWidget* owner);
// A start folder that is not an existing folder gives no start location.
QCoro::Task<std::optional<QString>> FolderAsync(QWidget* owner, QString title, std::optional<QString> startFolder);

// The picker's answer once it closed; tests read it through the dialog left open.
std::optional<QString> LocalPick(const QFileDialog& dialog, int result);

} // namespace Tessary::Rowsmith::Desktop::Views::Pickers
