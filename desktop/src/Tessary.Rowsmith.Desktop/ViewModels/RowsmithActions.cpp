// The assistant's five actions: what is offered to the model, and the dispatch of one call.
#include "Tessary.Rowsmith.Desktop/ViewModels/RowsmithActions.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"
#include "platform/core/JsonReader.h"

#include <QPointer>

namespace Tessary::Rowsmith::Desktop::ViewModels {

using Assistant::AssistantAction;
using Assistant::AssistantCall;
using Platform::Core::CancellationToken;
using Platform::Core::JsonValue;

const Assistant::AssistantActionList& RowsmithActions::Tools()
{
    static const Assistant::AssistantActionList tools = Assistant::MakeActionList({
        AssistantAction{QStringLiteral("list_tables"),
                        QStringLiteral("Lists every compared table with how many rows are the same, different, only in the "
                                       "source and only in the target, and the tables left out with why."),
                        QStringLiteral(R"({"type":"object","properties":{}})"), false},
        AssistantAction{QStringLiteral("show_differences"),
                        QStringLiteral("Shows one table's differing rows as they are on screen: the key, then each column's "
                                       "source and target values where they differ."),
                        QStringLiteral(R"({"type":"object","properties":{"table":{"type":"string","description":"The table, )"
                                       R"(schema qualified, such as dbo.Customer."}},"required":["table"]})"),
                        false},
        AssistantAction{QStringLiteral("write_sync_script"),
                        QStringLiteral("Writes the T-SQL sync script for the ticked tables, or one table, without running it: "
                                       "what it changes, then the script."),
                        QStringLiteral(R"({"type":"object","properties":{"table":{"type":"string","description":"One table, )"
                                       R"(schema qualified; left out, every ticked table."}}})"),
                        false},
        AssistantAction{QStringLiteral("sync_target"),
                        QStringLiteral("Syncs the target so its rows match the source, for the tables named, in one "
                                       "transaction, through the Sync window."),
                        QStringLiteral(R"({"type":"object","properties":{"tables":{"type":"array","items":{"type":"string"},)"
                                       R"("description":"The tables to sync, schema qualified."}},"required":["tables"]})"),
                        true},
        AssistantAction{QStringLiteral("select_table"), QStringLiteral("Picks a table in the list, so the user sees its rows."),
                        QStringLiteral(R"({"type":"object","properties":{"table":{"type":"string","description":"The table, )"
                                       R"(schema qualified."}},"required":["table"]})"),
                        false},
    });
    return tools;
}

Assistant::AssistantActions RowsmithActions::Create(MainViewModel& main, Services::RowsmithServices& services)
{
    // Both outlive the actions: the main view model owns them and the bag outlives it.
    MainViewModel* owner = &main;
    Services::RowsmithServices* bag = &services;
    return Assistant::AssistantActions{
        Tools(), [owner, bag](AssistantCall call, CancellationToken cancellation) {
            return RunAsync(*owner, *bag, std::move(call), std::move(cancellation));
        }};
}

std::optional<QString> RowsmithActions::Text(const JsonValue& arguments, const QString& name)
{
    const JsonValue* member = arguments.Member(name);
    if (!member || !member->IsString())
        return std::nullopt;
    QString text = member->AsString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QStringList RowsmithActions::Strings(const JsonValue& arguments, const QString& name)
{
    QStringList texts;
    const JsonValue* member = arguments.Member(name);
    if (!member || !member->IsArray())
        return texts;
    for (const JsonValue& item : member->Items())
        if (item.IsString() && !item.AsString().trimmed().isEmpty())
            texts.append(item.AsString().trimmed());
    return texts;
}

QCoro::Task<QString> RowsmithActions::RunAsync(MainViewModel& main, Services::RowsmithServices& services, AssistantCall call,
                                               CancellationToken cancellation)
{
    ComparisonViewModel* comparison = main.Current();
    if (!comparison)
        co_return QStringLiteral("No comparison is picked. Ask the user to pick one in the Comparisons list first.");
    if (comparison->IsBusy())
        co_return QStringLiteral("The comparison is still running. Ask again when it has finished.");

    const QString text = call.Arguments.trimmed().isEmpty() ? QStringLiteral("{}") : call.Arguments;
    JsonValue arguments = Platform::Core::JsonReader::Parse(text.toUtf8());
    if (!arguments.IsObject())
        arguments = JsonValue::Object();

    const QString& name = call.Name;
    if (name == u"list_tables")
        co_return comparison->Match() ? Tables(*comparison) : NotCompared(*comparison);
    if (name == u"show_differences") {
        const std::optional<QString> table = Text(arguments, QStringLiteral("table"));
        co_return ShowDifferences(*comparison, table.value_or(QString()));
    }
    if (name == u"select_table") {
        const std::optional<QString> table = Text(arguments, QStringLiteral("table"));
        co_return Select(*comparison, table.value_or(QString()));
    }
    if (name == u"write_sync_script") {
        std::optional<QString> table = Text(arguments, QStringLiteral("table"));
        co_return co_await WriteScriptAsync(services, *comparison, std::move(table), std::move(cancellation));
    }
    if (name == u"sync_target") {
        QStringList tables = Strings(arguments, QStringLiteral("tables"));
        co_return co_await SyncAsync(main, *comparison, std::move(tables));
    }
    co_return QStringLiteral("There is no action called ") + name + u'.';
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
