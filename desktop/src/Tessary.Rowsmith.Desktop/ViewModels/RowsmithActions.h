#pragma once

#include "assistant/AssistantActions.h"

#include <QString>

#include <optional>

namespace Tessary::Rowsmith::Desktop::Services {
class RowsmithServices;
}

namespace Tessary::Rowsmith::Desktop::ViewModels {

class ComparisonViewModel;
class MainViewModel;

// The assistant's actions on the open comparison, and the differences text of its context.
class RowsmithActions {
public:
    RowsmithActions() = delete;

    // The actions offered to the model and the function that runs one call.
    static Assistant::AssistantActions Create(MainViewModel& main, Services::RowsmithServices& services);
    // The context's text of the comparison's results; none when there is nothing to tell.
    static std::optional<QString> Differences(const ComparisonViewModel& comparison);
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
