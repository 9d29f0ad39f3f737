#pragma once

#include "assistant/AssistantActions.h"
#include "assistant/AssistantContext.h"
#include "platform/mvvm/ViewModelBase.h"

#include <functional>
#include <optional>

namespace Tessary::Assistant {
class AssistantService;
}

namespace Tessary::Desktop::ViewModels {

// The assistant's conversation. Made once by the main view model with the service (none until
// the assistant is set up at start-up), the function that describes what the user looks at, a
// copy function (none: the panel supplies the clipboard) and the actions offered to the model.
class AssistantViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    using ContextFunction = std::function<Assistant::AssistantContext()>;
    using CopyFunctionType = std::function<bool(const QString&)>;

    AssistantViewModel(Assistant::AssistantService* service, ContextFunction context, CopyFunctionType copy,
                       std::optional<Assistant::AssistantActions> actions, QObject* parent = nullptr);

    Assistant::AssistantService* Service() const { return m_service; }
    const ContextFunction& Context() const { return m_context; }
    const std::optional<Assistant::AssistantActions>& Actions() const { return m_actions; }
    const CopyFunctionType& CopyFunction() const { return m_copy; }
    void SetCopyFunction(CopyFunctionType copy);

private:
    Assistant::AssistantService* m_service;
    ContextFunction m_context;
    CopyFunctionType m_copy;
    std::optional<Assistant::AssistantActions> m_actions;
};

} // namespace Tessary::Desktop::ViewModels
