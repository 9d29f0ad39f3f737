#include "Tessary.Rowsmith.Desktop/ViewModels/RowsmithActions.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

namespace {

QCoro::Task<QString> NoSuchAction(Assistant::AssistantCall call, Platform::Core::CancellationToken)
{
    co_return QStringLiteral("There is no action named ") + call.Name + u'.';
}

} // namespace

Assistant::AssistantActions RowsmithActions::Create(MainViewModel&, Services::RowsmithServices&)
{
    // No action is offered yet, so the model never calls one; a stray call still gets an answer.
    return Assistant::AssistantActions{{}, &NoSuchAction};
}

std::optional<QString> RowsmithActions::Differences(const ComparisonViewModel&)
{
    return std::nullopt;
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
