#pragma once

#include <functional>

class QDialog;

namespace Tessary::Rowsmith::Desktop::ViewModels {
class PickDatabaseViewModel;
}

// The control tree of the database picker, bound to its view model. Controls are named after
// the member they bind (Cancel after its handler, OnClose).
namespace Tessary::Rowsmith::Desktop::Views::PickDatabaseParts {

void Build(QDialog* window, ViewModels::PickDatabaseViewModel* model, std::function<void()> onClose);

} // namespace Tessary::Rowsmith::Desktop::Views::PickDatabaseParts
