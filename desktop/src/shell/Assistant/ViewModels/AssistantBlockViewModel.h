#pragma once

#include "platform/mvvm/ViewModelBase.h"
#include "shell/Assistant/ViewModels/AssistantBlock.h"

namespace Tessary::Desktop::ViewModels {

// One block of a message as the panel binds it; updated in place while an answer streams in.
class AssistantBlockViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    explicit AssistantBlockViewModel(const AssistantBlock& block, QObject* parent = nullptr);

    bool IsCode() const { return m_isCode; }
    void SetIsCode(bool value) { SetProperty(m_isCode, value, "IsCode"); }
    const QString& Language() const { return m_language; }
    void SetLanguage(QString value) { SetProperty(m_language, std::move(value), "Language"); }
    const QString& Text() const { return m_text; }
    void SetText(QString value) { SetProperty(m_text, std::move(value), "Text"); }

    // Takes the new block's values; IsCode is announced even when it stays the same.
    void Update(const AssistantBlock& block);

private:
    bool m_isCode;
    QString m_language;
    QString m_text;
};

} // namespace Tessary::Desktop::ViewModels
