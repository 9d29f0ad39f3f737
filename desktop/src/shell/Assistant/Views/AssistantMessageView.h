#pragma once

#include <QWidget>

namespace Tessary::Desktop::ViewModels {
class AssistantMessageViewModel;
class AssistantViewModel;
}

namespace Tessary::Desktop::Views {

// One message of the conversation as a bubble: who wrote it, a copy button, "Thinking..." until
// the answer's first text, an action's arguments, decision buttons and result, the text blocks
// and the note.
class AssistantMessageView : public QWidget {
    Q_OBJECT
public:
    AssistantMessageView(ViewModels::AssistantMessageViewModel& message, ViewModels::AssistantViewModel& conversation,
                         QWidget* parent = nullptr);
};

} // namespace Tessary::Desktop::Views
