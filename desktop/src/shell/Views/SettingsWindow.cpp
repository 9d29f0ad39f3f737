#include "shell/Views/SettingsWindow.h"

#include "platform/mvvm/RelayCommand.h"
#include "platform/mvvm/UiThread.h"
#include "platform/ui/Binder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/StyleClass.h"
#include "shell/Diagnostics/LogsFolder.h"
#include "shell/ViewModels/SettingsViewModel.h"
#include "shell/Views/SettingsParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tessary::Desktop::Views {
namespace {

using Platform::Ui::StyleClass::Add;
using namespace SettingsParts;

} // namespace

SettingsWindow::SettingsWindow(ViewModels::SettingsViewModel* model, QWidget* owner) : QDialog(owner), m_model(model)
{
    using Model = ViewModels::SettingsViewModel;
    setWindowTitle(QStringLiteral("Settings"));
    auto* binder = new Platform::Ui::Binder(this);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);

    auto* tenantBlock = Block(stack);
    tenantBlock->addWidget(Caption(QStringLiteral("Tenant"), this));
    auto* tenant = new QLineEdit(this);
    tenant->setObjectName(QStringLiteral("TenantBox"));
    tenant->setPlaceholderText(QStringLiteral("Your home tenant"));
    binder->TwoWay(tenant, *model, "TenantId", [model] { return model->TenantId(); },
                   [model](const QString& v) { model->SetTenantId(v); });
    tenantBlock->addWidget(tenant);
    tenantBlock->addWidget(Note(QStringLiteral("Tenant id to search for vaults. Leave empty for your home tenant."), this));

    auto* rulesBlock = Block(stack);
    rulesBlock->addWidget(Caption(QStringLiteral("Rules file"), this));
    auto* rulesRow = new QGridLayout;
    rulesRow->setHorizontalSpacing(8);
    auto* rules = new QLineEdit(this);
    rules->setObjectName(QStringLiteral("RulesFileBox"));
    rules->setPlaceholderText(QStringLiteral("None"));
    binder->TwoWay(rules, *model, "RulesFile", [model] { return model->RulesFile(); },
                   [model](const QString& v) { model->SetRulesFile(v); });
    auto* browse = Button(QStringLiteral("BrowseButton"), QStringLiteral("Browse..."), this);
    rulesRow->addWidget(rules, 0, 0);
    rulesRow->addWidget(browse, 0, 1);
    rulesRow->setColumnStretch(0, 1);
    rulesBlock->addLayout(rulesRow);
    rulesBlock->addWidget(Note(QStringLiteral("A tessary.json file. New values are checked against it before saving."), this));

    auto* themeBlock = Block(stack);
    themeBlock->addWidget(Caption(QStringLiteral("Theme"), this));
    auto* theme = new QComboBox(this);
    theme->setObjectName(QStringLiteral("ThemeBox"));
    theme->addItems(Model::ThemeNames());
    theme->setMinimumWidth(200);
    binder->TwoWay(theme, *model, "ThemeIndex", [model] { return model->ThemeIndex(); },
                   [model](int v) { model->SetThemeIndex(v); });
    themeBlock->addWidget(theme, 0, Qt::AlignLeft);
    themeBlock->addWidget(Note(QStringLiteral("System follows your computer's light or dark setting."), this));

    auto* cliBlock = Block(stack);
    auto* cli = new QCheckBox(QStringLiteral("Use az login"), this);
    cli->setObjectName(QStringLiteral("AzureCliBox"));
    binder->TwoWay(cli, *model, "UseAzureCli", [model] { return model->UseAzureCli(); },
                   [model](bool v) { model->SetUseAzureCli(v); });
    cliBlock->addWidget(cli);
    cliBlock->addWidget(Note(QStringLiteral("Sign in through your existing az login instead of the browser."), this));

    auto* diagBlock = Block(stack);
    auto* diagnostics = new QCheckBox(QStringLiteral("Write a diagnostics log"), this);
    diagnostics->setObjectName(QStringLiteral("DiagnosticsBox"));
    binder->TwoWay(diagnostics, *model, "Diagnostics", [model] { return model->Diagnostics(); },
                   [model](bool v) { model->SetDiagnostics(v); });
    diagBlock->addWidget(diagnostics);
    diagBlock->addWidget(Note(QStringLiteral("A debug log of what Tessary does, for finding out why something went wrong. "
                                             "Passwords, connection strings, tokens and your data are never written. The last "
                                             "ten logs, and any crash reports, are kept in the logs folder."),
                              this));
    auto* logsRow = new QGridLayout;
    logsRow->setHorizontalSpacing(8);
    auto* logsText = new Platform::Ui::ElidingLabel(this);
    logsText->setObjectName(QStringLiteral("LogsFolderText"));
    logsText->SetText(model->LogsFolder());
    Platform::Ui::PlainText::SetToolTip(logsText, model->LogsFolder());
    logsText->setStyleSheet(QStringLiteral("font-size: 12px;"));
    Add(logsText, QStringLiteral("muted"));
    auto* openLogs = Button(QStringLiteral("OpenLogsButton"), QStringLiteral("Open logs folder"), this);
    logsRow->addWidget(logsText, 0, 0, Qt::AlignVCenter);
    logsRow->addWidget(openLogs, 0, 1);
    logsRow->setColumnStretch(0, 1);
    diagBlock->addLayout(logsRow);

    auto* error = new QLabel(this);
    error->setObjectName(QStringLiteral("ErrorText"));
    error->setWordWrap(true);
    Add(error, QStringLiteral("error"));
    binder->Text(error, *model, "Error", [model] { return model->Error().value_or(QString()); });
    binder->Visible(error, *model, "Error", [model] { return model->Error().has_value(); });
    stack->addWidget(error);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("SaveButton"));
    save->setDefault(true);
    Add(save, QStringLiteral("accent"));
    binder->Run(save, model->SaveCommand());
    auto* cancel = Button(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), this);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    stack->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &SettingsWindow::Browse);
    connect(openLogs, &QPushButton::clicked, this,
            [this] { Platform::Mvvm::Ui::Fire(Diagnostics::LogsFolder::OpenAsync(this)); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(model, &Model::Saved, this, &QDialog::accept);
    Platform::Ui::Dialogs::FitHeightToContent(this, 560);
}

void SettingsWindow::Browse()
{
    auto* picker = new QFileDialog(this, QStringLiteral("Choose a tessary.json rules file"), QString(),
                                   QStringLiteral("Rules file (*.json)"));
    picker->setFileMode(QFileDialog::ExistingFile);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!path.isEmpty())
            m_model->SetRulesFile(path);
    });
    picker->open();
}

} // namespace Tessary::Desktop::Views
