#include "shell/Assistant/ViewModels/AssistantMessageViewModel.h"

#include "platform/core/InvariantNumber.h"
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
    ShowFrom(0, 0);
    OnTextChanged();
    OnPropertyChanged("Text");
}

void AssistantMessageViewModel::AppendText(const QString& piece)
{
    if (piece.isEmpty())
        return;
    OnPropertyChanging("Text");
    const bool shownWhole = m_text.size() < ShownLimit;
    m_text += piece;
    if (shownWhole)
        ShowFrom(m_tailBlock, m_tailStart);
    OnTextChanged();
    OnPropertyChanged("Text");
}

qsizetype AssistantMessageViewModel::ShownLength() const
{
    if (m_text.size() <= ShownLimit)
        return m_text.size();
    // Never between the two halves of a surrogate pair.
    return m_text.at(ShownLimit - 1).isHighSurrogate() ? ShownLimit - 1 : ShownLimit;
}

void AssistantMessageViewModel::ShowFrom(int blockIndex, qsizetype sourceStart)
{
    qsizetype lastStart = 0;
    const QList<AssistantBlock> blocks =
        AssistantBlocks::Split(m_text.mid(sourceStart, ShownLength() - sourceStart), &lastStart);
    for (int i = 0; i < blocks.size(); ++i) {
        const int at = blockIndex + i;
        if (at < m_blocks->Count())
            m_blocks->At(at)->Update(blocks[i]);
        else
            m_blocks->Append(new AssistantBlockViewModel(blocks[i], this));
    }
    const int count = blockIndex + static_cast<int>(blocks.size());
    while (m_blocks->Count() > count) {
        AssistantBlockViewModel* last = m_blocks->At(m_blocks->Count() - 1);
        m_blocks->RemoveAt(m_blocks->Count() - 1);
        last->deleteLater();
    }
    m_tailBlock = blocks.isEmpty() ? blockIndex : count - 1;
    m_tailStart = blocks.isEmpty() ? sourceStart : sourceStart + lastStart;
}

void AssistantMessageViewModel::OnTextChanged()
{
    OnPropertyChanged("CanCopy");
    std::optional<QString> note;
    if (m_text.size() > ShownLimit)
        note = QStringLiteral("Shown up to ") + Platform::Core::InvariantNumber::WithThousands(ShownLength()) +
               QStringLiteral(" of ") + Platform::Core::InvariantNumber::WithThousands(m_text.size()) +
               QStringLiteral(" characters. Copy gives the whole message.");
    SetProperty(m_cutNote, std::move(note), "CutNote");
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
    return (!m_isUser && !m_text.isEmpty()) || m_cutNote.has_value();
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
