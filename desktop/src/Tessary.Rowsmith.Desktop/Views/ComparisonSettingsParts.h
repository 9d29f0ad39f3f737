#pragma once

#include <functional>

class QDialog;

namespace Tessary::Platform::Ui {
class Binder;
}
namespace Tessary::Rowsmith::Desktop::ViewModels {
class ComparisonSettingsViewModel;
}

// The control tree of the comparison editor, bound to its view model. Controls are named after
// the member they bind; the two buttons after their handlers (OnSave, OnCancel).
namespace Tessary::Rowsmith::Desktop::Views::ComparisonSettingsParts {

void Build(QDialog* window, Platform::Ui::Binder* binder, ViewModels::ComparisonSettingsViewModel* model,
           std::function<void()> onSave, std::function<void()> onCancel);

} // namespace Tessary::Rowsmith::Desktop::Views::ComparisonSettingsParts
