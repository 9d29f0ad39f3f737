#include "shell/Assistant/ViewModels/AssistantFailureText.h"

#include "assistant/AssistantException.h"
#include "shell/Errors/ErrorText.h"

namespace Tessary::Desktop::ViewModels {

QString AssistantFailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Assistant::AssistantException& assistant) {
        return assistant.Message();
    } catch (...) {
        return Errors::ErrorText::Short(std::current_exception());
    }
}

} // namespace Tessary::Desktop::ViewModels
