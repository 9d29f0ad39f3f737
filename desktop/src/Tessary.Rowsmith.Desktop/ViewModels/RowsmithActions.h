#pragma once

#include "assistant/AssistantActions.h"
#include "platform/core/JsonValue.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tessary::Rowsmith::Desktop::Services {
class RowsmithServices;
}

namespace Tessary::Rowsmith::Desktop::ViewModels {

class ComparisonViewModel;
class MainViewModel;
class TableResultViewModel;

// The assistant's actions on the open comparison, and the differences text of its context.
// Every answer is a plain sentence for the model. UI thread only.
class RowsmithActions {
public:
    RowsmithActions() = delete;

    // The five actions offered to the model, made once.
    static const Assistant::AssistantActionList& Tools();
    // The actions offered to the model and the function that runs one call.
    static Assistant::AssistantActions Create(MainViewModel& main, Services::RowsmithServices& services);
    // Runs one call on the comparison open at the time; arguments that are not JSON fail it.
    static QCoro::Task<QString> RunAsync(MainViewModel& main, Services::RowsmithServices& services,
                                         Assistant::AssistantCall call, Platform::Core::CancellationToken cancellation);
    // The context's text of the comparison's results; none when there is nothing to tell.
    static std::optional<QString> Differences(ComparisonViewModel& comparison);

    static QString Tables(ComparisonViewModel& comparison);
    static QString Rows(const TableResultViewModel& table);
    static QString NotCompared(ComparisonViewModel& comparison);
    // The answer for a name that fits no table, or several (naming them).
    static QString NotFound(ComparisonViewModel& comparison, const QString& name);
    // Table names for an answer, each kept to one line, joined with ", ".
    static QString Names(const QStringList& names);
    static QString ShowDifferences(ComparisonViewModel& comparison, const QString& name);
    static QString Select(ComparisonViewModel& comparison, const QString& name);
    // What a name the model gave fits: one table, or the tables it could mean when it fits several.
    struct TableMatch {
        TableResultViewModel* Table = nullptr;
        QStringList Candidates{};
    };
    // The only road from a name the model gave to a table of the comparison: the exact spelling
    // first, then ignoring case, then the name after the schema, each taken only where it fits one
    // table. Brackets are ignored.
    static TableMatch Resolve(ComparisonViewModel& comparison, const QString& name);
    // The table the name fits alone; none when it fits no table or several.
    static TableResultViewModel* Find(ComparisonViewModel& comparison, const QString& name);
    static QCoro::Task<QString> WriteScriptAsync(Services::RowsmithServices& services, ComparisonViewModel& comparison,
                                                 std::optional<QString> name, Platform::Core::CancellationToken cancellation);
    static QCoro::Task<QString> SyncAsync(MainViewModel& main, ComparisonViewModel& comparison, QStringList names);

    // A string member, trimmed; none when missing, not a string or blank.
    static std::optional<QString> Text(const Platform::Core::JsonValue& arguments, const QString& name);
    // The trimmed, non-blank strings of an array member, in order; empty otherwise.
    static QStringList Strings(const Platform::Core::JsonValue& arguments, const QString& name);
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
