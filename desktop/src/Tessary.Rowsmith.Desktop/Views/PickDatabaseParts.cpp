/*
 * Lays out the database picker from top to bottom and ties its controls to one view model through
 * a single Binder. The small helpers each make a control with a parent and an object name,
 * ServerPanel groups the fields used for a named server, and Build puts the whole together. Typed
 * text and choices go into the model through the setter lambdas, and the getter lambdas supply
 * what the controls show. No state is kept here apart from the widgets. The lambdas hold the model
 * as a raw pointer, so it must stay alive as long as anything can call them.
 */
#include "Tessary.Rowsmith.Desktop/Views/PickDatabaseParts.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/PickDatabaseViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/FittedListView.h"
#include "Tessary.Rowsmith.Desktop/Views/ShortTextBox.h"
#include "Tessary.Rowsmith.Desktop/Views/TwoLineDelegate.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/mvvm/ListModelAdapter.h"
#include "platform/ui/Binder.h"
#include "platform/ui/PasswordBox.h"
#include "platform/ui/StyleClass.h"
#include "shell/Views/BusyNote.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Tessary::Rowsmith::Desktop::Views::PickDatabaseParts {
namespace {

using Model = ViewModels::PickDatabaseViewModel;
using Platform::Ui::Binder;
using Platform::Ui::StyleClass::Add;

// The plain format makes angle brackets in a text from the model, such as the status, appear as
// typed instead of as markup. With pixels at 12 the label gets "font-size: 12px;", with 0 no sheet
// of its own.
QLabel* Text(QWidget* parent, const char* name, const QString& styleClass, const QString& text = {}, int pixels = 0)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    if (!styleClass.isEmpty())
        Add(label, styleClass);
    if (pixels > 0)
        label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(pixels));
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter presses nothing here: no button is default, none becomes so by focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// Here property names the model member that get reads and set writes, so a caller has to keep the
// three in step. Both functions are moved into the binding and are empty or unspecified
// afterwards.
QLineEdit* Edit(QWidget* parent, const char* name, const QString& placeholder, Binder* binder, Model* model,
                std::string_view property, std::function<QString()> get, std::function<void(const QString&)> set)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(placeholder);
    binder->TwoWay(edit, *model, property, std::move(get), std::move(set));
    return edit;
}

// The id is the number the group's binding exchanges with the model, so it must match the numbers
// in the caller's lambdas. Joining the group makes the button exclusive within that group, which
// keeps the source choice and the sign-in choice apart.
QRadioButton* Radio(QWidget* parent, const char* name, const QString& text, QButtonGroup* group, int id)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QString::fromLatin1(name));
    group->addButton(radio, id);
    return radio;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& text, Binder* binder, Model* model,
                 std::string_view property, std::function<bool()> get, std::function<void(bool)> set)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    binder->TwoWay(box, *model, property, std::move(get), std::move(set));
    return box;
}

// The panel comes back with a parent but in no layout; the caller places it. Its children bind
// their own visibility only to the sign-in kind, because hiding the panel hides them too.
QWidget* ServerPanel(QWidget* parent, Binder* binder, Model* m)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("ServerPanel"));
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(Edit(panel, "ServerName",
                          QStringLiteral("Server, such as sql01, sql01\\SQLEXPRESS or myserver.database.windows.net"),
                          binder, m, "ServerName", [m] { return m->ServerName(); },
                          [m](const QString& v) { m->SetServerName(v); }));

    auto* signIn = new QButtonGroup(panel);
    signIn->setObjectName(QStringLiteral("SignIn"));
    auto* signInRow = new QHBoxLayout;
    signInRow->setSpacing(16);
    signInRow->addWidget(Radio(panel, "UseWindows", QStringLiteral("Windows account"), signIn, 0));
    signInRow->addWidget(Radio(panel, "UseEntra", QStringLiteral("Entra account"), signIn, 1));
    signInRow->addWidget(Radio(panel, "UseSqlLogin", QStringLiteral("SQL login"), signIn, 2));
    signInRow->addStretch(1);
    stack->addLayout(signInRow);
    // Folds three flags of the model into one button id: with only UseEntra set the getter gives
    // 1, and with none set it gives -1, an id no button here has. All three names are listed
    // because a change of any of them can change the id. Should several be set, the first in this
    // order wins.
    binder->TwoWay(
        signIn, *m, {"UseWindows", "UseEntra", "UseSqlLogin"},
        [m] { return m->UseWindows() ? 0 : m->UseEntra() ? 1 : m->UseSqlLogin() ? 2 : -1; },
        [m](int id) {
            // Only the chosen flag is set to true; nothing here clears the other two. An id other
            // than 0 or 1 counts as SQL login, so a fourth button would need its own branch.
            if (id == 0)
                m->SetUseWindows(true);
            else if (id == 1)
                m->SetUseEntra(true);
            else
                m->SetUseSqlLogin(true);
        });

    // Login and password sit in a widget of their own so that one visibility binding covers both.
    auto* login = new QWidget(panel);
    login->setObjectName(QStringLiteral("LoginPanel"));
    auto* loginGrid = new QGridLayout(login);
    loginGrid->setContentsMargins(0, 0, 0, 0);
    loginGrid->setHorizontalSpacing(8);
    loginGrid->addWidget(Edit(login, "UserName", QStringLiteral("Login, such as sa"), binder, m, "UserName",
                              [m] { return m->UserName(); }, [m](const QString& v) { m->SetUserName(v); }),
                         0, 0);
    auto* password = new Platform::Ui::PasswordBox(login);
    password->setObjectName(QStringLiteral("Password"));
    password->SetPlaceholderText(QStringLiteral("Password"));
    Add(password, QStringLiteral("revealPasswordButton"));
    // The binding goes to the line edit inside the box, not to the box, so what is typed also
    // reaches the model.
    binder->TwoWay(password->LineEdit(), *m, "Password", [m] { return m->Password(); },
                   [m](const QString& v) { m->SetPassword(v); });
    loginGrid->addWidget(password, 0, 1);
    loginGrid->setColumnStretch(0, 1);
    loginGrid->setColumnStretch(1, 1);
    binder->Visible(login, *m, "UseSqlLogin", [m] { return m->UseSqlLogin(); });
    stack->addWidget(login);

    auto* remember = Check(panel, "RememberPassword", QStringLiteral("Remember the password in the system's secure store"),
                           binder, m, "RememberPassword", [m] { return m->RememberPassword(); },
                           [m](bool v) { m->SetRememberPassword(v); });
    // The tick stands outside LoginPanel, on a row of its own, and so needs the same condition a
    // second time.
    binder->Visible(remember, *m, "UseSqlLogin", [m] { return m->UseSqlLogin(); });
    stack->addWidget(remember);
    stack->addWidget(Check(panel, "TrustServerCertificate", QStringLiteral("Trust the server's certificate"), binder, m,
                           "TrustServerCertificate", [m] { return m->TrustServerCertificate(); },
                           [m](bool v) { m->SetTrustServerCertificate(v); }));
    stack->addWidget(Text(panel, "SignInNote", QStringLiteral("muted"),
                          QStringLiteral("Windows and Entra need no password; Entra uses the account signed in at the top "
                                         "right. A SQL login's password is kept until the app closes, or in the system's "
                                         "secure store if you tick Remember; never in a file. Trust the certificate only "
                                         "for servers on your own network with a self-signed one."),
                          12));
    binder->Visible(panel, *m, "IsAzure", [m] { return !m->IsAzure(); });
    return panel;
}

} // namespace

// Call this once per window, as a widget takes only one top-level layout. The model must not be
// null, since its title is read right away; that title is read once and not bound. An empty
// onClose would throw when Cancel is clicked.
void Build(QDialog* window, Model* m, std::function<void()> onClose)
{
    auto* binder = new Binder(window);
    auto* root = new QVBoxLayout(window);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(0);

    auto* top = new QVBoxLayout;
    top->setSpacing(10);
    top->setContentsMargins(0, 0, 0, 12);
    top->addWidget(Text(window, "Title", QStringLiteral("heading"), m->Title()));
    auto* kind = new QButtonGroup(window);
    kind->setObjectName(QStringLiteral("Source"));
    auto* kindRow = new QHBoxLayout;
    kindRow->setSpacing(16);
    kindRow->addWidget(Radio(window, "IsAzure", QStringLiteral("Azure SQL"), kind, 0));
    kindRow->addWidget(Radio(window, "IsNamedServer", QStringLiteral("SQL Server by name"), kind, 1));
    kindRow->addStretch(1);
    top->addLayout(kindRow);
    // One flag serves both buttons: id 0 sets IsAzure to true, id 1 sets it to false. The button
    // named IsNamedServer thus has no model property bound here.
    binder->TwoWay(kind, *m, {"IsAzure"}, [m] { return m->IsAzure() ? 0 : 1; }, [m](int id) { m->SetIsAzure(id == 0); });
    auto* azureNote = Text(window, "AzureNote", QStringLiteral("muted"),
                           QStringLiteral("Lists the Azure SQL databases your Tessary account can see. Sign in first."), 12);
    binder->Visible(azureNote, *m, "IsAzure", [m] { return m->IsAzure(); });
    top->addWidget(azureNote);
    top->addWidget(ServerPanel(window, binder, m));

    auto* listRow = new QHBoxLayout;
    listRow->setSpacing(8);
    auto* list = Button(window, "ListCommand", QStringLiteral("List databases"));
    binder->Run(list, m->ListCommand());
    listRow->addWidget(list, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto* busy = new Tessary::Desktop::Views::BusyNote(window);
    busy->setObjectName(QStringLiteral("IsBusy"));
    binder->Visible(busy, *m, "IsBusy", [m] { return m->IsBusy(); });
    listRow->addWidget(busy, 0, Qt::AlignVCenter);
    auto* status = Text(window, "Status", QStringLiteral("muted"));
    binder->Text(status, *m, "Status", [m] { return m->Status().value_or(QString()); });
    // The label depends on whether there is a status, not on its text: no value hides it, while an
    // empty string that is present leaves it shown. The text binding needs value_or because it can
    // also run without a value.
    binder->Visible(status, *m, "Status", [m] { return m->Status().has_value(); });
    listRow->addWidget(status, 1, Qt::AlignVCenter);
    // With the status hidden this stretch takes the spare width, so the button and the busy note
    // stay at the left.
    listRow->addStretch(0);
    top->addLayout(listRow);
    root->addLayout(top);

    auto* choices = new FittedListView(400, window);
    choices->setObjectName(QStringLiteral("Choices"));
    // A view doesn't own its delegate, so the list is made its parent to have it deleted along
    // with the list. The adapter below gets the same parent for the same reason.
    choices->setItemDelegate(new TwoLineDelegate(TwoLineDelegate::Layout::Stacked, choices));
    auto* rows = new Platform::Mvvm::ListModelAdapter(
        m->Choices(),
        [m](int row, int role) -> QVariant {
            // The row is used unchecked, so it has to be a valid index into Choices at the time of
            // the call.
            const auto* choice = m->Choices()[row];
            if (role == Qt::DisplayRole)
                return choice->Label();
            if (role == TwoLineDelegate::DetailRole)
                return choice->Detail();
            // An invalid value for every other role leaves fonts, colours and the like to the
            // delegate and the style.
            return {};
        },
        choices);
    choices->setModel(rows);
    // Bound after setModel because that call gives the view a new selection model. A negative row
    // means nothing is selected and passes a null choice to the model; row 2 passes the third
    // choice.
    binder->Selection(
        choices, *m, "SelectedChoice", [m] { return m->Choices().IndexOf(m->SelectedChoice()); },
        [m](int row) { m->SetSelectedChoice(row >= 0 ? m->Choices()[row] : nullptr); });
    root->addWidget(choices, 1);

    auto* bottom = new QVBoxLayout;
    bottom->setSpacing(10);
    bottom->setContentsMargins(0, 12, 0, 0);
    auto* database = Edit(window, "DatabaseName", QStringLiteral("Or type a database's name"), binder, m, "DatabaseName",
                          [m] { return m->DatabaseName(); }, [m](const QString& v) { m->SetDatabaseName(v); });
    // For Azure the name can only come from the list, so the box for typing one is hidden.
    binder->Visible(database, *m, "IsAzure", [m] { return !m->IsAzure(); });
    bottom->addWidget(database);
    // A long failure (a server's message) shows a few lines and scrolls, the buttons stay put.
    auto* error = new ShortTextBox(QStringLiteral("Error"), QStringLiteral("error"), ShortTextBox::DefaultLines, window);
    error->Bind(*binder, *m, "Error", [m] { return m->Error(); });
    bottom->addWidget(error);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* pick = Button(window, "PickCommand", QStringLiteral("Use this database"));
    Add(pick, QStringLiteral("accent"));
    // Enabled while the command can run and nothing is busy; the command itself has no condition.
    QPointer<QPushButton> pickButton(pick);
    // The guard is there because the watch below keeps a copy of this lambda that isn't tied to
    // the button's lifetime.
    auto refresh = [pickButton, m] {
        if (pickButton)
            pickButton->setEnabled(m->PickCommand()->CanExecute() && !m->IsBusy());
    };
    binder->Watch(*m, "IsBusy", refresh);
    // Both halves of the condition can change on their own, so the busy flag and the command each
    // trigger a refresh. With the button as context, this connection ends when the button is
    // destroyed.
    QObject::connect(m->PickCommand(), &Platform::Mvvm::Command::CanExecuteChanged, pick, refresh);
    // The model is the context object, so a click after its destruction calls nothing.
    QObject::connect(pick, &QPushButton::clicked, m, [m] { m->PickCommand()->Execute(); });
    auto* cancel = Button(window, "OnClose", QStringLiteral("Cancel"));
    // The lambda keeps its own copy of onClose, which is needed because the parameter is gone once
    // Build returns.
    QObject::connect(cancel, &QPushButton::clicked, window, [onClose] { onClose(); });
    for (QPushButton* button : {pick, cancel}) {
        button->setStyleSheet(QStringLiteral("padding: 5px 16px;"));
        buttons->addWidget(button);
    }
    bottom->addLayout(buttons);
    root->addLayout(bottom);
}

} // namespace Tessary::Rowsmith::Desktop::Views::PickDatabaseParts
