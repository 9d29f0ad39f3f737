// How much of the UI thread the assistant's conversation takes for hostile or long answers: a
// 64 KB answer streamed in 4-character pieces, an answer of 300 code blocks streamed line by line,
// and a 1 MB message shown and then resized. The answers come from a provider on the UI thread, as
// a buffered response's pieces do, so the figures are the UI thread's own CPU seconds.

#include "assistant/AssistantService.h"
#include "bench/BenchSupport.h"
#include "shell/Assistant/ViewModels/AssistantMessageViewModel.h"
#include "shell/Assistant/ViewModels/AssistantViewModel.h"
#include "shell/Assistant/Views/AssistantPanel.h"
#include "support/secrets/FakeSecretStore.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace Tessary;
using Assistant::AssistantReply;
using Clock = std::chrono::steady_clock;

// Answers every question with the pieces it was given, one after another, as a buffered body's
// events are read.
class PiecesProvider : public Assistant::IAssistantProvider {
public:
    QStringList Pieces;

    QCoro::Task<AssistantReply> AskAsync(Assistant::AssistantSettings, QString, QString, Assistant::AssistantMessageList,
                                         Assistant::AssistantActionList, Assistant::AssistantTextCallback onText,
                                         Platform::Core::CancellationToken) override
    {
        AssistantReply reply;
        reply.Model = QStringLiteral("bench");
        const QStringList pieces = Pieces;
        for (const QString& piece : pieces) {
            reply.Text += piece;
            if (onText)
                co_await onText(piece);
        }
        co_return reply;
    }

    QCoro::Task<QList<Assistant::AssistantModel>> ListModelsAsync(Assistant::AssistantSettings, QString,
                                                                  Platform::Core::CancellationToken) override
    {
        co_return QList<Assistant::AssistantModel>{};
    }
};

void Settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// UI-thread CPU and wall seconds from the question to the answer laid out.
Bench::Timing Ask(Desktop::ViewModels::AssistantViewModel& vm, PiecesProvider& provider, QStringList pieces)
{
    provider.Pieces = std::move(pieces);
    vm.SetInput(QStringLiteral("Go"));
    const double cpu = Bench::ThreadCpuSeconds();
    const auto start = Clock::now();
    vm.Send();
    while (vm.IsBusy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Settle();
    return {Bench::Seconds(Clock::now() - start), Bench::ThreadCpuSeconds() - cpu};
}

QStringList Cut(const QString& text, qsizetype size)
{
    QStringList pieces;
    for (qsizetype at = 0; at < text.size(); at += size)
        pieces.append(text.mid(at, size));
    return pieces;
}

QStringList Lines(const QString& text)
{
    QStringList pieces = text.split(u'\n');
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        pieces[i] += u'\n';
    return pieces;
}

void Print(const char* label, const Bench::Timing& t)
{
    std::printf("  %-36s UI-thread CPU %6.3f s  wall %6.3f s  %s\n", label, t.cpu, t.wall,
                t.cpu <= 0.3 ? "(within 0.3 s)" : "(OVER 0.3 s)");
}

} // namespace

// A fresh conversation in a shown panel, as the dock holds it.
struct Conversation {
    explicit Conversation(Assistant::AssistantService& service)
        : vm(&service, {}, [](const QString&) { return true; }, std::nullopt)
    {
        panel.SetAssistant(&vm);
        panel.resize(480, 800);
        panel.show();
        Settle();
    }
    Desktop::ViewModels::AssistantViewModel vm;
    Desktop::Views::AssistantPanel panel;
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QTemporaryDir folder;
    auto secrets = std::make_shared<FakeSecretStore>();
    auto provider = std::make_shared<PiecesProvider>();
    Assistant::AssistantService service(
        Assistant::AssistantSettingsStore(folder.filePath(QStringLiteral("assistant.json"))), Assistant::AssistantSecrets(secrets),
        provider);
    service.Settings().Save({Assistant::AssistantProvider::Anthropic, std::nullopt, QStringLiteral("bench")});
    service.Secrets().Set(Assistant::AssistantProvider::Anthropic, QStringLiteral("sk-bench"));

    std::printf("Assistant conversation (UI thread)\n");
    {
        QString prose;
        while (prose.size() < 64 * 1024)
            prose += QStringLiteral("The rows of dbo.Customer differ in the Title column for these keys. ");
        prose.truncate(64 * 1024);
        Conversation shown(service);
        auto& [vm, panel] = shown;
        Print("64 KB answer in 4-character pieces", Ask(vm, *provider, Cut(prose, 4)));
    }
    {
        QString blocks;
        // Short blocks, so all 300 stay within what a message shows.
        for (int i = 0; i < 300; ++i)
            blocks += QStringLiteral("```sql\nDELETE [dbo].[T%1];\n```\n").arg(i);
        Conversation shown(service);
        auto& [vm, panel] = shown;
        Print("300 code blocks, line by line", Ask(vm, *provider, Lines(blocks)));
        const auto* answer = vm.Messages()->At(vm.Messages()->Count() - 1);
        std::printf("    (%d blocks shown)\n", answer->Blocks()->Count());
    }
    {
        QString huge;
        while (huge.size() < 1024 * 1024)
            huge += QStringLiteral("INSERT INTO [dbo].[Customer] ([Id], [Name]) VALUES (1, N'A long line of data');\n");
        huge.truncate(1024 * 1024);
        Conversation shown(service);
        auto& [vm, panel] = shown;
        Print("1 MB message shown", Ask(vm, *provider, {huge}));
        const double cpu = Bench::ThreadCpuSeconds();
        const auto start = Clock::now();
        for (const int width : {520, 600, 440, 700, 480}) {
            panel.resize(width, 800);
            Settle();
        }
        Print("1 MB message resized 5 times", {Bench::Seconds(Clock::now() - start), Bench::ThreadCpuSeconds() - cpu});
    }
    return 0;
}
