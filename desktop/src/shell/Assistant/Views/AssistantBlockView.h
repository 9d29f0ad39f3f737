#pragma once

#include <QWidget>

namespace Tessary::Desktop::ViewModels {
class AssistantBlockViewModel;
class AssistantViewModel;
}

namespace Tessary::Desktop::Views {

// One block of a message: prose with inline code, or a code block with its language and a copy
// button that copies the code only.
class AssistantBlockView : public QWidget {
    Q_OBJECT
public:
    AssistantBlockView(ViewModels::AssistantBlockViewModel& block, ViewModels::AssistantViewModel& conversation,
                       QWidget* parent = nullptr);
};

} // namespace Tessary::Desktop::Views
