#include "shell/Assistant/Views/AssistantMessageView.h"

#include "platform/mvvm/RelayCommand.h"
#include "platform/ui/Binder.h"
#include "platform/ui/ItemsHost.h"
#include "platform/ui/PathIcon.h"
#include "platform/ui/StyleClass.h"
#include "shell/Assistant/ViewModels/AssistantBlockViewModel.h"
#include "shell/Assistant/ViewModels/AssistantMessageViewModel.h"
#include "shell/Assistant/ViewModels/AssistantViewModel.h"
#include "shell/Assistant/Views/AssistantBlockView.h"
#include "shell/Assistant/Views/InlineCode.h"
#include "shell/Assistant/Views/SelectableText.h"
#include "shell/Styles/TessaryStyles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Tessary::Desktop::Views {
namespace {

using Platform::Ui::StyleClass::Add;
using ViewModels::AssistantMessageViewModel;

QLabel* Small(QLabel* label)
{
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    return label;
}

} // namespace

AssistantMessageView::AssistantMessageView(AssistantMessageViewModel& message,
                                           ViewModels::AssistantViewModel& conversation, QWidget* parent)
    : QWidget(parent)
{
    auto* binder = new Platform::Ui::Binder(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 8);
    auto* bubble = new QFrame;
    bubble->setObjectName(QStringLiteral("Message"));
    bubble->setMaximumWidth(720);
    Add(bubble, QStringLiteral("message"));
    Add(bubble, message.IsUser() ? QStringLiteral("user") : message.IsAction() ? QStringLiteral("action")
                                                                               : QStringLiteral("assistant"));
    // A question sits to the right, everything else to the left.
    if (message.IsUser()) {
        row->addSpacing(40);
        row->addWidget(bubble, 1);
    } else {
        row->addWidget(bubble, 1);
        row->addSpacing(40);
    }
    auto* layout = new QVBoxLayout(bubble);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* head = new QHBoxLayout;
    auto* who = new QLabel;
    Add(who, QStringLiteral("column"));
    binder->Text(who, message, "Text", [&message] { return message.Who(); });
    head->addWidget(who, 1);
    auto* copy = new QPushButton;
    copy->setObjectName(QStringLiteral("CopyCommand"));
    Add(copy, QStringLiteral("icon"));
    copy->setIcon(Platform::Ui::PathIcon::Icon(Styles::TessaryStyles::IconData(u"IconCopy")));
    copy->setToolTip(QStringLiteral("Copy"));
    copy->setAccessibleName(QStringLiteral("Copy"));
    QPointer<AssistantMessageViewModel> source(&message);
    binder->Run(copy, conversation.CopyCommand(), [source] { return QVariant::fromValue<QObject*>(source.data()); });
    binder->Visible(copy, message, "CanCopy", [&message] { return message.CanCopy(); });
    head->addWidget(copy);
    layout->addLayout(head);

    auto* thinking = new QLabel(QStringLiteral("Thinking..."));
    thinking->setObjectName(QStringLiteral("Thinking"));
    Add(thinking, QStringLiteral("muted"));
    binder->Visible(thinking, message, "Text", [&message] { return message.IsAnswer() && message.Text().isEmpty(); });
    layout->addWidget(thinking);

    QLabel* arguments = Small(SelectableText());
    arguments->setObjectName(QStringLiteral("Arguments"));
    QFont mono(InlineCode::FontFamily().split(QStringLiteral(", ")));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    arguments->setFont(mono);
    Add(arguments, QStringLiteral("muted"));
    arguments->setText(message.Arguments());
    arguments->setVisible(message.IsAction());
    layout->addWidget(arguments);

    auto* pending = new QWidget;
    pending->setObjectName(QStringLiteral("Decision"));
    auto* pendingLayout = new QVBoxLayout(pending);
    pendingLayout->setContentsMargins(0, 0, 0, 0);
    pendingLayout->setSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* run = new QPushButton(QStringLiteral("Run"));
    run->setObjectName(QStringLiteral("RunCommand"));
    Add(run, QStringLiteral("accent"));
    auto* skip = new QPushButton(QStringLiteral("Skip"));
    skip->setObjectName(QStringLiteral("SkipCommand"));
    binder->Run(run, message.RunCommand());
    binder->Run(skip, message.SkipCommand());
    buttons->addWidget(run);
    buttons->addWidget(skip);
    buttons->addStretch(1);
    pendingLayout->addLayout(buttons);
    QLabel* explain = Small(new QLabel(QStringLiteral("This changes something. Run it, skip it, or type what to do instead.")));
    explain->setWordWrap(true);
    Add(explain, QStringLiteral("muted"));
    pendingLayout->addWidget(explain);
    binder->Visible(pending, message, "IsPending", [&message] { return message.IsPending(); });
    layout->addWidget(pending);

    auto* resultScroll = new QScrollArea;
    resultScroll->setObjectName(QStringLiteral("ResultScroll"));
    resultScroll->setWidgetResizable(true);
    resultScroll->setFrameShape(QFrame::NoFrame);
    resultScroll->setMaximumHeight(140);
    resultScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QLabel* result = Small(SelectableText());
    result->setObjectName(QStringLiteral("Result"));
    resultScroll->setWidget(result);
    binder->Text(result, message, "Result", [&message] { return message.Result().value_or(QString()); });
    resultScroll->setVisible(message.IsAction());
    layout->addWidget(resultScroll);

    auto* blocks = Platform::Ui::ItemsHost::Over<ViewModels::AssistantBlockViewModel*>(
        message.Blocks(),
        [&conversation](ViewModels::AssistantBlockViewModel* const& block) -> QWidget* {
            return new AssistantBlockView(*block, conversation);
        });
    blocks->setObjectName(QStringLiteral("Blocks"));
    layout->addWidget(blocks);

    QLabel* cut = Small(SelectableText());
    cut->setObjectName(QStringLiteral("CutNote"));
    Add(cut, QStringLiteral("muted"));
    binder->Text(cut, message, "CutNote", [&message] { return message.CutNote().value_or(QString()); });
    binder->Visible(cut, message, "CutNote", [&message] { return message.CutNote().has_value(); });
    layout->addWidget(cut);

    QLabel* note = Small(SelectableText());
    note->setObjectName(QStringLiteral("Note"));
    Add(note, QStringLiteral("muted"));
    binder->Text(note, message, "Note", [&message] { return message.Note().value_or(QString()); });
    binder->Visible(note, message, "Note", [&message] { return message.Note().has_value(); });
    layout->addWidget(note);
}

} // namespace Tessary::Desktop::Views
