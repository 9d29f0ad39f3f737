#include "Tessary.Rowsmith.Desktop/Views/SyncWindow.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/SyncChoicesViewModel.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/ui/Binder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StyleClass.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tessary::Rowsmith::Desktop::Views {
namespace {

namespace StyleClass = Platform::Ui::StyleClass;
using ViewModels::SyncChoicesViewModel;

QLabel* Label(QWidget* parent, const char* name, const char* styleClass)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (styleClass)
        StyleClass::Add(label, QString::fromLatin1(styleClass));
    return label;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& text, const QString& tip = {})
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty())
        box->setToolTip(tip);
    return box;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // A focused auto-default button would take Enter from Cancel.
    button->setAutoDefault(false);
    return button;
}

} // namespace

SyncWindow::SyncWindow(QWidget* owner)
    : QDialog(owner), m_title(Label(this, "Title", "heading")), m_detail(Label(this, "Detail", nullptr)),
      m_tables(Label(this, "Tables", "muted")),
      m_backUp(Check(this, "BackUp", QStringLiteral("Back up the target first"))),
      m_backUpNote(Label(this, "BackUpNote", "muted")),
      m_compareAfter(Check(this, "CompareAfter", QStringLiteral("Compare again after the sync"))),
      m_fireTriggers(Check(this, "FireTriggers", QStringLiteral("Let the target's triggers fire"),
                           QStringLiteral("By default the target's triggers are turned off while their tables change"))),
      m_keepScript(Check(this, "KeepScript", QStringLiteral("Save a copy of the sync script"),
                         QStringLiteral("Written as the sync runs, so it is exactly what ran"))),
      m_keepOptions(new QWidget(this)), m_scriptName(new QLineEdit(m_keepOptions)), m_scriptFolder(new QLineEdit(m_keepOptions)),
      m_browse(Button(m_keepOptions, "BrowseCommand", QStringLiteral("Browse..."))), m_error(Label(this, "Error", "error"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    layout->addWidget(m_tables);

    auto* backUp = new QVBoxLayout;
    backUp->setSpacing(2);
    backUp->addWidget(m_backUp);
    QFont small = m_backUpNote->font();
    small.setPixelSize(12);
    m_backUpNote->setFont(small);
    m_backUpNote->setContentsMargins(28, 0, 0, 0);
    backUp->addWidget(m_backUpNote);
    layout->addLayout(backUp);
    layout->addWidget(m_compareAfter);
    layout->addWidget(m_fireTriggers);

    auto* keep = new QVBoxLayout;
    keep->setSpacing(6);
    keep->addWidget(m_keepScript);
    m_keepOptions->setObjectName(QStringLiteral("KeepScriptOptions"));
    auto* grid = new QGridLayout(m_keepOptions);
    grid->setContentsMargins(28, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnMinimumWidth(0, 80);
    grid->setColumnStretch(1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Name"), m_keepOptions), 0, 0, Qt::AlignVCenter);
    m_scriptName->setObjectName(QStringLiteral("ScriptName"));
    grid->addWidget(m_scriptName, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Folder"), m_keepOptions), 1, 0, Qt::AlignVCenter);
    m_scriptFolder->setObjectName(QStringLiteral("ScriptFolder"));
    grid->addWidget(m_scriptFolder, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    keep->addWidget(m_keepOptions);
    layout->addLayout(keep);

    layout->addWidget(m_error);
    m_error->hide();

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->setContentsMargins(0, 6, 0, 0);
    buttons->addStretch(1);
    auto* sync = Button(this, "OnSync", QStringLiteral("Sync"));
    StyleClass::Add(sync, QStringLiteral("accent"));
    auto* cancel = Button(this, "OnCancel", QStringLiteral("Cancel"));
    cancel->setDefault(true);
    buttons->addWidget(sync);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(sync, &QPushButton::clicked, this, &SyncWindow::OnSync);
    connect(cancel, &QPushButton::clicked, this, &SyncWindow::OnCancel);
    Platform::Ui::Dialogs::FitHeightToContent(this, 620);
}

void SyncWindow::SetDataContext(SyncChoicesViewModel* model)
{
    delete m_binder;
    m_binder = nullptr;
    m_model = model;
    if (!model)
        return;
    m_binder = new Platform::Ui::Binder(this);
    auto& vm = *model;
    m_binder->Watch(vm, "Title", [this, &vm] { setWindowTitle(vm.Title()); });
    m_binder->Text(m_title, vm, "Title", [&vm] { return vm.Title(); });
    m_binder->Text(m_detail, vm, "Detail", [&vm] { return vm.Detail(); });
    m_binder->Text(m_tables, vm, "Tables", [&vm] { return vm.TablesText(); });
    m_binder->Visible(m_tables, vm, "Tables", [&vm] { return !vm.Tables().isEmpty(); });
    m_binder->TwoWay(m_backUp, vm, "BackUp", [&vm] { return vm.BackUp(); }, [&vm](bool on) { vm.SetBackUp(on); });
    m_binder->Enabled(m_backUp, vm, "CanBackUp", [&vm] { return vm.CanBackUp(); });
    m_binder->Text(m_backUpNote, vm, "BackUpNote", [&vm] { return vm.BackUpNote(); });
    m_binder->TwoWay(m_compareAfter, vm, "CompareAfter", [&vm] { return vm.CompareAfter(); },
                     [&vm](bool on) { vm.SetCompareAfter(on); });
    m_binder->TwoWay(m_fireTriggers, vm, "FireTriggers", [&vm] { return vm.FireTriggers(); },
                     [&vm](bool on) { vm.SetFireTriggers(on); });
    m_binder->TwoWay(m_keepScript, vm, "KeepScript", [&vm] { return vm.KeepScript(); },
                     [&vm](bool on) { vm.SetKeepScript(on); });
    m_binder->Enabled(m_keepOptions, vm, "KeepScript", [&vm] { return vm.KeepScript(); });
    m_binder->TwoWay(m_scriptName, vm, "ScriptName", [&vm] { return vm.ScriptName(); },
                     [&vm](const QString& text) { vm.SetScriptName(text); });
    m_binder->TwoWay(m_scriptFolder, vm, "ScriptFolder", [&vm] { return vm.ScriptFolder(); },
                     [&vm](const QString& text) { vm.SetScriptFolder(text); });
    m_binder->Run(m_browse, vm.BrowseCommand());
    m_binder->Text(m_error, vm, "Error", [&vm] { return vm.Error().value_or(QString()); });
    m_binder->Visible(m_error, vm, "Error", [&vm] { return vm.Error().has_value(); });
}

void SyncWindow::OnSync()
{
    if (m_model && m_model->Confirm())
        accept();
}

void SyncWindow::OnCancel()
{
    reject();
}

} // namespace Tessary::Rowsmith::Desktop::Views
