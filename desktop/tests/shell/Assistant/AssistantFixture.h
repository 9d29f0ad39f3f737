#pragma once

#include "assistant/AssistantService.h"
#include "support/common/TemporaryFolder.h"
#include "support/secrets/FakeSecretStore.h"
#include "shell/Assistant/ScriptedProvider.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace Tessary::Tests::ShellAssistant {

// Runs the task to its end on this thread's event loop; its failure is rethrown.
inline void Await(QCoro::Task<> task, int timeoutMs = 10000)
{
    bool done = false;
    std::exception_ptr failure;
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    QCoro::Task<> running = run();
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        std::abort(); // the frame still refers to this one: nothing can go on safely
    if (failure)
        std::rethrow_exception(failure);
}

// An assistant service over a temporary "assistant.json", an in-memory secret store and a
// scripted provider.
struct AssistantFixture {
    TemporaryFolder Folder;
    std::shared_ptr<FakeSecretStore> Secrets = std::make_shared<FakeSecretStore>();
    std::shared_ptr<ScriptedProvider> Provider = std::make_shared<ScriptedProvider>();
    Tessary::Assistant::AssistantService Service{Tessary::Assistant::AssistantSettingsStore(Folder.File("assistant.json")),
                                                 Tessary::Assistant::AssistantSecrets(Secrets), Provider};

    // Saved settings and, when given, a key for their provider.
    void SetUp(Tessary::Assistant::AssistantProvider provider, const QString& model, const QString& key = "sk-test")
    {
        Service.Settings().Save(Tessary::Assistant::AssistantSettings{provider, std::nullopt, model});
        if (!key.isEmpty())
            Service.Secrets().Set(provider, key);
    }
};

} // namespace Tessary::Tests::ShellAssistant
