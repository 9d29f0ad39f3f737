#include "shell/Assistant/Views/AssistantPanel.h"

#include "foundation/Clipboard/ClipboardWriter.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/RelayCommand.h"
#include "platform/mvvm/UiThread.h"
#include "platform/ui/Binder.h"
#include "platform/ui/ItemsHost.h"
#include "platform/ui/PathIcon.h"
#include "platform/ui/StyleClass.h"
#include "shell/Assistant/ViewModels/AssistantMessageViewModel.h"
#include "shell/Assistant/ViewModels/AssistantSettingsViewModel.h"
#include "shell/Assistant/ViewModels/AssistantViewModel.h"
#include "shell/Assistant/Views/AssistantMessageView.h"
#include "shell/Styles/TessaryStyles.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace Tessary::Desktop::Views {
namespace {

using Platform::Ui::StyleClass::Add;
using ViewModels::AssistantViewModel;

AssistantPanel::SettingsDialogFunction& SettingsDialog()
{
    static AssistantPanel::SettingsDialogFunction dialog;
    return dialog;
}

QPushButton* IconButton(const QString& name, const char* icon, const QString& tip)
{
    auto* button = new QPushButton;
    Add(button, QStringLiteral("icon"));
    button->setIcon(Platform::Ui::PathIcon::Icon(Styles::TessaryStyles::IconData(QString::fromLatin1(icon))));
    button->setToolTip(tip);
    button->setAccessibleName(name);
    return button;
}

QLabel* Muted(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    Add(label, QStringLiteral("muted"));
    return label;
}

} // namespace

void AssistantPanel::UseSettingsDialog(SettingsDialogFunction dialog)
{
    SettingsDialog() = std::move(dialog);
}

bool AssistantPanel::CopyToClipboard(const QString& text)
{
    return Core::Clipboard::ClipboardWriter::SetText(text);
}

AssistantPanel::AssistantPanel(QWidget* parent) : QWidget(parent)
{
    setMinimumWidth(280);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void AssistantPanel::SetAssistant(AssistantViewModel* assistant)
{
    if (m_assistant == assistant && m_body)
        return;
    m_assistant = assistant;
    delete m_body;
    if (assistant && !assistant->CopyFunction())
        assistant->SetCopyFunction(&AssistantPanel::CopyToClipboard);
    Build();
}

void AssistantPanel::SetCanPopOut(bool value)
{
    m_canPopOut = value;
    if (auto* button = findChild<QPushButton*>(QStringLiteral("PopOut")))
        button->setVisible(value);
}

void AssistantPanel::SetCanDock(bool value)
{
    m_canDock = value;
    if (auto* button = findChild<QPushButton*>(QStringLiteral("Dock")))
        button->setVisible(value);
}

void AssistantPanel::Build()
{
    if (!m_assistant)
        return;
    AssistantViewModel& vm = *m_assistant;
    auto* body = new QWidget;
    m_body = body;
    layout()->addWidget(body);
    auto* binder = new Platform::Ui::Binder(body);
    auto* grid = new QVBoxLayout(body);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(8);

    // Header: title and model, Clear, Settings, and Pop out or Dock.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Tessary AI Assistant"));
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    titles->addWidget(title);
    auto* usingLabel = new QLabel;
    usingLabel->setObjectName(QStringLiteral("Using"));
    Add(usingLabel, QStringLiteral("muted"));
    QFont small = usingLabel->font();
    small.setPixelSize(12);
    usingLabel->setFont(small);
    binder->Text(usingLabel, vm, "Using", [&vm] { return vm.Using(); });
    binder->Visible(usingLabel, vm, "IsSetUp", [&vm] { return vm.IsSetUp(); });
    titles->addWidget(usingLabel);
    header->addLayout(titles, 1);
    QPushButton* clear = IconButton(QStringLiteral("Clear"), "IconClear", QStringLiteral("Clear the conversation"));
    clear->setObjectName(QStringLiteral("ClearCommand"));
    binder->Run(clear, vm.ClearCommand());
    header->addWidget(clear);
    QPushButton* settings =
        IconButton(QStringLiteral("Settings"), "IconSettings", QStringLiteral("Settings: the provider, the model and your key"));
    settings->setObjectName(QStringLiteral("Settings"));
    header->addWidget(settings);
    QPushButton* popOut =
        IconButton(QStringLiteral("Pop out"), "IconPopOut", QStringLiteral("Pop out: show the assistant in a window of its own"));
    popOut->setObjectName(QStringLiteral("PopOut"));
    popOut->setVisible(m_canPopOut);
    header->addWidget(popOut);
    QPushButton* dock =
        IconButton(QStringLiteral("Dock"), "IconDock", QStringLiteral("Dock: put the assistant back beside the tool"));
    dock->setObjectName(QStringLiteral("Dock"));
    dock->setVisible(m_canDock);
    header->addWidget(dock);
    grid->addLayout(header);
    connect(popOut, &QPushButton::clicked, this, &AssistantPanel::PopOutRequested);
    connect(dock, &QPushButton::clicked, this, &AssistantPanel::DockRequested);

    // The conversation: the set-up card, the hint, then the messages.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("Conversation"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("SetUpCard"));
    Add(card, QStringLiteral("card"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setSpacing(8);
    auto* cardTitle = new QLabel(QStringLiteral("Bring your own key"));
    cardTitle->setFont(bold);
    cardLayout->addWidget(cardTitle);
    cardLayout->addWidget(Muted(QStringLiteral(
        "Pick Anthropic or OpenAI, name a model, and paste your key. Tessary keeps the key in the system's secure "
        "store and sends it only to that provider or to the endpoint you give, with what you are looking at as "
        "context. Database passwords never leave.")));
    auto* setUp = new QPushButton(QStringLiteral("Set up the assistant"));
    setUp->setObjectName(QStringLiteral("SetUp"));
    Add(setUp, QStringLiteral("accent"));
    cardLayout->addWidget(setUp, 0, Qt::AlignLeft);
    binder->Visible(card, vm, "IsSetUp", [&vm] { return !vm.IsSetUp(); });
    stack->addWidget(card);
    QLabel* hint = Muted(QStringLiteral("Ask about what you are looking at. The assistant sees the objects in view and the "
                                        "differing rows of the comparison, values included; never your passwords."));
    hint->setObjectName(QStringLiteral("Hint"));
    hint->setContentsMargins(0, 0, 0, 12);
    binder->Watch(vm, {"IsSetUp", "IsEmpty"}, [hint, &vm] { hint->setVisible(vm.IsSetUp() && vm.IsEmpty()); });
    stack->addWidget(hint);
    auto* messages = Platform::Ui::ItemsHost::Over<ViewModels::AssistantMessageViewModel*>(
        vm.Messages(), [&vm](ViewModels::AssistantMessageViewModel* const& message) -> QWidget* {
            return new AssistantMessageView(*message, vm);
        });
    messages->setObjectName(QStringLiteral("Messages"));
    stack->addWidget(messages);
    stack->addStretch(1);
    scroll->setWidget(content);
    grid->addWidget(scroll, 1);
    // Only a message added or removed scrolls: text growing inside one leaves the reader alone.
    connect(messages, &Platform::Ui::ItemsHost::ItemsChanged, this, &AssistantPanel::ScrollToEndSoon);
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, scroll](int, int max) {
        if (m_scrollPending)
            scroll->verticalScrollBar()->setValue(max);
    });

    auto* error = new QLabel;
    error->setObjectName(QStringLiteral("Error"));
    error->setWordWrap(true);
    Add(error, QStringLiteral("error"));
    binder->Text(error, vm, "Error", [&vm] { return vm.Error().value_or(QString()); });
    binder->Visible(error, vm, "Error", [&vm] { return vm.Error().has_value(); });
    grid->addWidget(error);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    auto* question = new QPlainTextEdit;
    question->setObjectName(QStringLiteral("Question"));
    question->setPlaceholderText(QStringLiteral("Ask the assistant. Ctrl+Enter sends."));
    question->setMaximumHeight(120);
    question->setTabChangesFocus(true);
    question->installEventFilter(this);
    binder->TwoWay(question, vm, "Input", [&vm] { return vm.Input(); }, [&vm](const QString& text) { vm.SetInput(text); });
    binder->Enabled(question, vm, "IsSetUp", [&vm] { return vm.IsSetUp(); });
    bottom->addWidget(question, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    auto* ask = new QPushButton(QStringLiteral("Ask"));
    ask->setObjectName(QStringLiteral("SendCommand"));
    Add(ask, QStringLiteral("accent"));
    binder->Run(ask, vm.SendCommand());
    binder->Visible(ask, vm, "IsBusy", [&vm] { return !vm.IsBusy(); });
    auto* stop = new QPushButton(QStringLiteral("Stop"));
    stop->setObjectName(QStringLiteral("AskCancelCommand"));
    binder->Run(stop, vm.AskCancelCommand());
    binder->Visible(stop, vm, "IsBusy", [&vm] { return vm.IsBusy(); });
    buttons->addWidget(ask);
    buttons->addWidget(stop);
    bottom->addLayout(buttons);
    grid->addLayout(bottom);

    const bool canOpenSettings = static_cast<bool>(SettingsDialog()) && vm.Service() != nullptr;
    for (QPushButton* button : {settings, setUp}) {
        button->setEnabled(canOpenSettings);
        connect(button, &QPushButton::clicked, this, [this] { Platform::Mvvm::Ui::Fire(OpenSettingsAsync()); });
    }
}

void AssistantPanel::ScrollToEndSoon()
{
    m_scrollPending = true;
    QTimer::singleShot(0, this, [this] {
        // Views are laid out in one pass after they are added: that pass must be done before the
        // end is known.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("Conversation")))
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        m_scrollPending = false;
    });
}

bool AssistantPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->objectName() == QStringLiteral("Question")) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            if (m_assistant && m_assistant->SendCommand()->CanExecute())
                m_assistant->SendCommand()->Execute();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> AssistantPanel::OpenSettingsAsync()
{
    QPointer<AssistantPanel> self(this);
    QPointer<AssistantViewModel> assistant(m_assistant);
    const SettingsDialogFunction dialog = SettingsDialog();
    if (!assistant || !assistant->Service() || !dialog)
        co_return;
    QWidget* owner = window();
    auto settings = std::make_unique<ViewModels::AssistantSettingsViewModel>(*assistant->Service());
    co_await dialog(owner, *settings);
    settings.reset();
    // The pop-out holding this panel may have closed meanwhile; the conversation still follows
    // what was saved.
    if (assistant)
        assistant->Refresh();
    if (self)
        if (auto* question = self->findChild<QPlainTextEdit*>(QStringLiteral("Question")))
            question->setFocus();
}

} // namespace Tessary::Desktop::Views
