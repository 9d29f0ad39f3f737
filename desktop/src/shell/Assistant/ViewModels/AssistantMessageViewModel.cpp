#include "shell/Assistant/ViewModels/AssistantMessageViewModel.h"

#include "platform/mvvm/RelayCommand.h"
#include "shell/Assistant/ViewModels/AssistantBlockViewModel.h"
#include "shell/Assistant/ViewModels/AssistantBlocks.h"

#include <QPointer>

namespace Tessary::Desktop::ViewModels {

AssistantMessageViewModel::AssistantMessageViewModel(bool isUser, QString text, QObject* parent)
    : ViewModelBase(parent), m_isUser(isUser), m_blocks(new Platform::Mvvm::ObservableList<AssistantBlockViewModel*>(this))
{
    SetText(std::move(text));
}

AssistantMessageViewModel::AssistantMessageViewModel(Assistant::AssistantCall call, QString text, QObject* parent)
    : ViewModelBase(parent), m_call(std::move(call)),
      m_blocks(new Platform::Mvvm::ObservableList<AssistantBlockViewModel*>(this))
{
    SetText(std::move(text));
}

QString AssistantMessageViewModel::Who() const
{
    if (m_isUser)
        return QStringLiteral("You");
    if (m_call)
        return QStringLiteral("Action: ") + m_call->Name;
    return QStringLiteral("Assistant");
}

QString AssistantMessageViewModel::Arguments() const
{
    return m_call ? AssistantBlocks::ArgumentLines(m_call->Arguments) : QString();
}

void AssistantMessageViewModel::SetText(QString value)
{
    if (m_text == value)
        return;
    OnPropertyChanging("Text");
    m_text = std::move(value);
    OnTextChanged();
    OnPropertyChanged("Text");
}

void AssistantMessageViewModel::OnTextChanged()
{
    OnPropertyChanged("CanCopy");
    const QList<AssistantBlock> blocks = AssistantBlocks::Split(m_text);
    for (int i = 0; i < blocks.size(); ++i) {
        if (i < m_blocks->Count())
            m_blocks->At(i)->Update(blocks[i]);
        else
            m_blocks->Append(new AssistantBlockViewModel(blocks[i], this));
    }
    while (m_blocks->Count() > blocks.size()) {
        AssistantBlockViewModel* last = m_blocks->At(m_blocks->Count() - 1);
        m_blocks->RemoveAt(m_blocks->Count() - 1);
        last->deleteLater();
    }
}

void AssistantMessageViewModel::SetResult(std::optional<QString> value)
{
    if (m_result == value)
        return;
    OnPropertyChanging("Result");
    m_result = std::move(value);
    OnPropertyChanged("CanCopy");
    OnPropertyChanged("Result");
}

bool AssistantMessageViewModel::CanCopy() const
{
    if (m_call)
        return m_result.has_value() && !m_result->isEmpty();
    return !m_isUser && !m_text.isEmpty();
}

Platform::Mvvm::RelayCommand* AssistantMessageViewModel::RunCommand()
{
    if (!m_runCommand)
        m_runCommand = new Platform::Mvvm::RelayCommand([this] { Run(); }, {}, this);
    return m_runCommand;
}

Platform::Mvvm::RelayCommand* AssistantMessageViewModel::SkipCommand()
{
    if (!m_skipCommand)
        m_skipCommand = new Platform::Mvvm::RelayCommand([this] { Skip(); }, {}, this);
    return m_skipCommand;
}

QCoro::Task<AssistantMessageViewModel::Decision> AssistantMessageViewModel::DecisionAsync(
    Platform::Core::CancellationToken cancellation)
{
    QPointer<AssistantMessageViewModel> self(this);
    const Platform::Mvvm::TaskCompletionSource<Decision> decision = m_decision;
    SetIsPending(true);
    std::exception_ptr failure;
    Decision made;
    try {
        made = co_await decision.Task(cancellation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->SetIsPending(false);
    if (failure)
        std::rethrow_exception(failure);
    co_return made;
}

void AssistantMessageViewModel::Decide(bool run, const QString& text)
{
    m_decision.SetResult(Decision{run, text.trimmed()});
}

} // namespace Tessary::Desktop::ViewModels
