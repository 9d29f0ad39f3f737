#include "shell/Assistant/Views/AssistantBlockView.h"

#include "platform/mvvm/RelayCommand.h"
#include "platform/ui/Binder.h"
#include "platform/ui/PathIcon.h"
#include "platform/ui/StyleClass.h"
#include "shell/Assistant/ViewModels/AssistantBlockViewModel.h"
#include "shell/Assistant/ViewModels/AssistantViewModel.h"
#include "shell/Assistant/Views/InlineCode.h"
#include "shell/Assistant/Views/SelectableText.h"
#include "shell/Styles/TessaryStyles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tessary::Desktop::Views {

using Platform::Ui::StyleClass::Add;

AssistantBlockView::AssistantBlockView(ViewModels::AssistantBlockViewModel& block,
                                       ViewModels::AssistantViewModel& conversation, QWidget* parent)
    : QWidget(parent)
{
    auto* binder = new Platform::Ui::Binder(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(0);

    QLabel* prose = SelectableText();
    prose->setObjectName(QStringLiteral("Prose"));
    layout->addWidget(prose);
    binder->Watch(block, "Text", [prose, &block] { InlineCode::Show(prose, block.Text()); });
    binder->Visible(prose, block, "IsCode", [&block] { return !block.IsCode(); });

    auto* code = new QFrame;
    code->setObjectName(QStringLiteral("Code"));
    Add(code, QStringLiteral("code"));
    auto* codeLayout = new QVBoxLayout(code);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(4);
    auto* top = new QHBoxLayout;
    auto* language = new QLabel;
    Add(language, QStringLiteral("column"));
    top->addWidget(language, 1);
    auto* copy = new QPushButton;
    copy->setObjectName(QStringLiteral("CopyTextCommand"));
    Add(copy, QStringLiteral("icon"));
    copy->setIcon(Platform::Ui::PathIcon::Icon(Styles::TessaryStyles::IconData(u"IconCopy")));
    copy->setToolTip(QStringLiteral("Copy the code"));
    copy->setAccessibleName(QStringLiteral("Copy"));
    top->addWidget(copy);
    codeLayout->addLayout(top);
    QLabel* text = SelectableText();
    text->setWordWrap(false);
    QFont mono(InlineCode::FontFamily().split(QStringLiteral(", ")));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    text->setFont(mono);
    text->setContentsMargins(0, 4, 0, 0);
    codeLayout->addWidget(text);
    layout->addWidget(code);

    binder->Text(language, block, "Language", [&block] { return block.Language(); });
    binder->Text(text, block, "Text", [&block] { return block.Text(); });
    binder->Visible(code, block, "IsCode", [&block] { return block.IsCode(); });
    QPointer<ViewModels::AssistantBlockViewModel> source(&block);
    binder->Run(copy, conversation.CopyTextCommand(), [source] { return source ? QVariant(source->Text()) : QVariant(); });
}

} // namespace Tessary::Desktop::Views
