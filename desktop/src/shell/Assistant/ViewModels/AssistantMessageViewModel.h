#pragma once

#include "assistant/AssistantCall.h"
#include "platform/core/Cancellation.h"
#include "platform/mvvm/ObservableList.h"
#include "platform/mvvm/TaskCompletionSource.h"
#include "platform/mvvm/ViewModelBase.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace Tessary::Platform::Mvvm {
class RelayCommand;
}

namespace Tessary::Desktop::ViewModels {

class AssistantBlockViewModel;

// One message of the conversation: the user's question, the assistant's answer, or one action the
// model called with the user's decision on it and its result.
class AssistantMessageViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    // The user's run-or-skip answer and what they typed with it (trimmed).
    struct Decision {
        bool Run = false;
        QString Text{};
    };

    AssistantMessageViewModel(bool isUser, QString text, QObject* parent = nullptr);
    AssistantMessageViewModel(Assistant::AssistantCall call, QString text, QObject* parent = nullptr);

    const std::optional<Assistant::AssistantCall>& Call() const { return m_call; }
    bool IsUser() const { return m_isUser; }
    bool IsAnswer() const { return !m_isUser && !m_call; }
    bool IsAction() const { return m_call.has_value(); }
    QString Who() const;
    QString Arguments() const;

    // The most of a message's text the blocks show: a label laid out over megabytes would hold the
    // window for seconds at every change of width. Copy gives the whole text.
    static constexpr qsizetype ShownLimit = 12000;

    const QString& Text() const { return m_text; }
    // Rebuilds Blocks in place, keeping the block objects that stay.
    void SetText(QString value);
    // Adds a piece at the end: only the last block and the ones the piece starts are rebuilt, and
    // past ShownLimit no block at all, so a piece costs about its own length.
    void AppendText(const QString& piece);
    // What is shown of a text longer than ShownLimit, and that Copy gives the rest; none otherwise.
    const std::optional<QString>& CutNote() const { return m_cutNote; }
    Platform::Mvvm::ObservableList<AssistantBlockViewModel*>* Blocks() const { return m_blocks; }
    const std::optional<QString>& Result() const { return m_result; }
    void SetResult(std::optional<QString> value);
    const std::optional<QString>& Note() const { return m_note; }
    void SetNote(std::optional<QString> value) { SetProperty(m_note, std::move(value), "Note"); }
    bool IsPending() const { return m_isPending; }
    void SetIsPending(bool value) { SetProperty(m_isPending, value, "IsPending"); }
    bool CanCopy() const;

    Platform::Mvvm::RelayCommand* RunCommand();
    Platform::Mvvm::RelayCommand* SkipCommand();

    // Pending until the user decides or the token is cancelled (OperationCanceledException).
    QCoro::Task<Decision> DecisionAsync(Platform::Core::CancellationToken cancellation);
    // The first decision counts; later ones are ignored.
    void Decide(bool run, const QString& text);
    void Run() { Decide(true, QString()); }
    void Skip() { Decide(false, QString()); }

private:
    void OnTextChanged();
    // Splits the shown text again from sourceStart, where block blockIndex begins.
    void ShowFrom(int blockIndex, qsizetype sourceStart);
    qsizetype ShownLength() const;

    std::optional<Assistant::AssistantCall> m_call;
    bool m_isUser = false;
    QString m_text;
    Platform::Mvvm::ObservableList<AssistantBlockViewModel*>* m_blocks;
    // Where the last block's first line starts in the text, and its index: a piece appended can
    // change no block before it.
    qsizetype m_tailStart = 0;
    int m_tailBlock = 0;
    std::optional<QString> m_cutNote;
    std::optional<QString> m_result;
    std::optional<QString> m_note;
    bool m_isPending = false;
    Platform::Mvvm::TaskCompletionSource<Decision> m_decision;
    Platform::Mvvm::RelayCommand* m_runCommand = nullptr;
    Platform::Mvvm::RelayCommand* m_skipCommand = nullptr;
};

} // namespace Tessary::Desktop::ViewModels
