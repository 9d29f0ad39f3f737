// The top of the comparison pane: the database cards, the scope, the button bar and the outcome
// of the last operation.
#include "Tessary.Rowsmith.Desktop/Views/ComparisonView.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/ShortTextBox.h"
#include "Tessary.Rowsmith.Desktop/Views/SyncOutcomeView.h"
#include "Tessary.Rowsmith.Desktop/Views/WrapLayout.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/ui/Binder.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/StyleClass.h"
#include "shell/Views/BusyNote.h"
#include "shell/Views/StatusHub.h"
#include "shell/Views/StatusNote.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tessary::Rowsmith::Desktop::Views {

using Platform::Ui::StyleClass::Add;
using ViewModels::ComparisonViewModel;

namespace {

QFrame* Card(Platform::Ui::Binder* binder, ComparisonViewModel* vm, bool source)
{
    auto* card = new QFrame;
    card->setObjectName(source ? QStringLiteral("SourceCard") : QStringLiteral("TargetCard"));
    card->setToolTip(source ? QStringLiteral("The source is the database the target is brought in line with. Double-click to edit the comparison.")
                            : QStringLiteral("The target is the database the sync changes. Double-click to edit the comparison."));
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(12, 6, 12, 6);
    stack->setSpacing(1);
    auto* caption = new QLabel(source ? QStringLiteral("SOURCE") : QStringLiteral("TARGET"));
    Add(caption, QStringLiteral("column"));
    stack->addWidget(caption);
    auto* database = new Platform::Ui::ElidingLabel;
    database->setObjectName(source ? QStringLiteral("SourceDatabase") : QStringLiteral("TargetDatabase"));
    QFont big = database->font();
    big.setPixelSize(16);
    big.setWeight(QFont::DemiBold);
    database->setFont(big);
    auto* detail = new Platform::Ui::ElidingLabel;
    detail->setObjectName(source ? QStringLiteral("SourceDetail") : QStringLiteral("TargetDetail"));
    Add(detail, QStringLiteral("muted"));
    QFont small = detail->font();
    small.setPixelSize(12);
    detail->setFont(small);
    if (source) {
        binder->Text(database, *vm, "Saved", [vm] { return vm->SourceDatabase(); });
        binder->ToolTip(database, *vm, "Saved", [vm] { return vm->SourceDatabase(); });
        binder->Text(detail, *vm, "Saved", [vm] { return vm->SourceDetail(); });
        binder->ToolTip(detail, *vm, "Saved", [vm] { return vm->SourceDetail(); });
    } else {
        binder->Text(database, *vm, "Saved", [vm] { return vm->TargetDatabase(); });
        binder->ToolTip(database, *vm, "Saved", [vm] { return vm->TargetDatabase(); });
        binder->Text(detail, *vm, "Saved", [vm] { return vm->TargetDetail(); });
    }
    // A card is as wide as its texts want (the row stops at 960) and cuts them only past that.
    for (QWidget* text : {static_cast<QWidget*>(database), static_cast<QWidget*>(detail)})
        text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    stack->addWidget(database);
    stack->addWidget(detail);
    return card;
}

QLabel* Wrapped(Platform::Ui::Binder* binder, ComparisonViewModel* vm, const char* name, const QString& styleClass,
                std::function<std::optional<QString>()> text)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    if (!styleClass.isEmpty())
        Add(label, styleClass);
    binder->Text(label, *vm, name, [text] { return text().value_or(QString()); });
    binder->Visible(label, *vm, name, [text] { return text().has_value(); });
    return label;
}

// The comparison's error, unless it is the one the last sync's outcome shows.
std::optional<QString> ShownError(const ComparisonViewModel& vm)
{
    const auto& sync = vm.LastSync();
    if (vm.Error() && sync && (sync->Error == vm.Error() || sync->CompareError == vm.Error()))
        return std::nullopt;
    return vm.Error();
}

} // namespace

QWidget* ComparisonView::BuildTop(Platform::Ui::Binder* binder)
{
    ComparisonViewModel* vm = m_comparison;
    auto* top = new QWidget;
    auto* stack = new QVBoxLayout(top);
    stack->setContentsMargins(0, 0, 0, 12);
    stack->setSpacing(8);

    m_sides = new QWidget;
    m_sides->setObjectName(QStringLiteral("Sides"));
    m_sides->setMaximumWidth(960);
    auto* sides = new QGridLayout(m_sides);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->setHorizontalSpacing(10);
    m_source = Card(binder, vm, true);
    m_target = Card(binder, vm, false);
    auto* arrow = new QLabel(QStringLiteral("→"));
    Add(arrow, QStringLiteral("muted"));
    QFont arrowFont = arrow->font();
    arrowFont.setPixelSize(22);
    arrow->setFont(arrowFont);
    sides->addWidget(m_source, 0, 0);
    sides->addWidget(arrow, 0, 1, Qt::AlignVCenter);
    sides->addWidget(m_target, 0, 2);
    sides->setColumnStretch(0, 1);
    sides->setColumnStretch(2, 1);
    for (QWidget* watched : m_sides->findChildren<QWidget*>())
        watched->installEventFilter(this);
    m_sides->installEventFilter(this);
    stack->addWidget(m_sides, 0, Qt::AlignLeft);

    auto* scope = new QLabel;
    scope->setObjectName(QStringLiteral("Scope"));
    scope->setWordWrap(true);
    Add(scope, QStringLiteral("muted"));
    binder->Text(scope, *vm, "Saved", [vm] { return vm->Scope().value_or(QString()); });
    binder->Visible(scope, *vm, "Saved", [vm] { return vm->Scope().has_value(); });
    stack->addWidget(scope);

    // The buttons wrap onto a second line in a narrow pane.
    auto* bar = new WrapLayout(8, 6);
    auto* compare = new QPushButton(QStringLiteral("Compare"));
    compare->setObjectName(QStringLiteral("CompareCommand"));
    Add(compare, QStringLiteral("accent"));
    compare->setToolTip(QStringLiteral("Read both databases and compare their rows again (F5). This only reads."));
    // Enabled while the command can run and nothing else keeps the comparison busy.
    const auto compareEnabled = [vm, compare] { compare->setEnabled(!vm->IsBusy() && vm->CompareCommand()->CanExecute()); };
    binder->Watch(*vm, "IsBusy", compareEnabled);
    connect(vm->CompareCommand(), &Platform::Mvvm::Command::CanExecuteChanged, compare, compareEnabled);
    connect(compare, &QPushButton::clicked, compare, [vm = QPointer<ComparisonViewModel>(vm)] {
        if (vm && !vm->IsBusy())
            vm->CompareCommand()->Execute();
    });
    bar->addWidget(compare);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("CompareCancelCommand"));
    binder->Run(cancel, vm->CompareCancelCommand());
    binder->Visible(cancel, *vm, "IsBusy", [vm] { return vm->IsBusy(); });
    bar->addWidget(cancel);
    for (auto [caption, name, tip, command] :
         {std::tuple{"Show sync script", "ShowScriptCommand", "Show the script for what is ticked, to read, copy, save or sync from. This only reads.",
                     vm->ShowScriptCommand()},
          std::tuple{"Sync target...", "SyncCommand", "Change the ticked tables in the target to match the source now, in one transaction. Asks first.",
                     vm->SyncCommand()}}) {
        auto* button = new QPushButton(QString::fromLatin1(caption));
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(tip));
        binder->Run(button, command);
        bar->addWidget(button);
    }
    auto* triggers = new QCheckBox(QStringLiteral("Let the target's triggers fire"));
    triggers->setObjectName(QStringLiteral("FireTriggers"));
    binder->TwoWay(triggers, *vm, "FireTriggers", [vm] { return vm->FireTriggers(); }, [vm](bool v) { vm->SetFireTriggers(v); });
    binder->Enabled(triggers, *vm, "IsBusy", [vm] { return !vm->IsBusy(); });
    bar->addWidget(triggers);
    auto* open = new QPushButton(QStringLiteral("Open script"));
    open->setObjectName(QStringLiteral("OpenScriptCommand"));
    binder->Run(open, vm->OpenScriptCommand());
    binder->Visible(open, *vm, "ScriptPath", [vm] { return vm->ScriptPath().has_value(); });
    bar->addWidget(open);
    stack->addLayout(bar);

    auto* busy = new Tessary::Desktop::Views::BusyNote;
    busy->setObjectName(QStringLiteral("Progress"));
    binder->Watch(*vm, "Progress", [vm, busy] { busy->SetText(vm->Progress()); });
    binder->Visible(busy, *vm, "IsBusy", [vm] { return vm->IsBusy(); });
    stack->addWidget(busy);
    auto* error = new ShortTextBox(QStringLiteral("Error"), QStringLiteral("error"));
    // A sync's own failure shows once, in its outcome below.
    binder->Watch(*vm, {"Error", "LastSync"}, [vm, error] { error->SetText(ShownError(*vm)); });
    stack->addWidget(error);
    auto* message = new Tessary::Desktop::Views::StatusNote;
    message->setObjectName(QStringLiteral("Message"));
    message->setWordWrap(true);
    message->Bind(*binder, *vm, "Message", [vm] { return vm->Message().value_or(QString()); });
    stack->addWidget(message);
    stack->addWidget(Wrapped(binder, vm, "Summary", {}, [vm] { return vm->Summary(); }));
    stack->addWidget(new SyncOutcomeView(vm));
    return top;
}

} // namespace Tessary::Rowsmith::Desktop::Views
