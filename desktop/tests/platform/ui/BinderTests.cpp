#include "platform/ui/Binder.h"

#include "platform/mvvm/ListModelAdapter.h"
#include "platform/mvvm/ObservableList.h"
#include "platform/mvvm/RelayCommand.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/StyleClass.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace Tessary::Platform;

namespace {

class Model : public Mvvm::ViewModelBase {
public:
    QString Name() const { return m_name; }
    void SetName(QString v) { ++nameSets; SetProperty(m_name, std::move(v), "Name"); }
    bool Flag() const { return m_flag; }
    void SetFlag(bool v) { SetProperty(m_flag, v, "Flag"); }
    int Index() const { return m_index; }
    void SetIndex(int v) { SetProperty(m_index, v, "Index"); }
    int nameSets = 0;

private:
    QString m_name;
    bool m_flag = false;
    int m_index = -1;
};

} // namespace

TEST(Binder, TextIsShownAsPlainTextAndFollowsTheProperty)
{
    QWidget view;
    Model model;
    auto* label = new QLabel(&view);
    Ui::Binder binder(&view);
    binder.Text(label, model, "Name", [&] { return model.Name(); });
    model.SetName("<b>bold</b>");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), "<b>bold</b>");
}

TEST(Binder, TwoWayTextWritesUserEditsOnceAndNeverEchoesTheModelBack)
{
    QWidget view;
    Model model;
    auto* edit = new QLineEdit(&view);
    Ui::Binder binder(&view);
    binder.TwoWay(edit, model, "Name", [&] { return model.Name(); }, [&](const QString& v) { model.SetName(v); });

    QTest::keyClicks(edit, "ab");
    EXPECT_EQ(model.Name(), "ab");
    EXPECT_EQ(model.nameSets, 2);
    model.SetName("xyz");
    EXPECT_EQ(edit->text(), "xyz");
    EXPECT_EQ(model.nameSets, 3) << "writing the model's value into the box does not set it again";
}

TEST(Binder, TwoWayCheckAndComboFollowBothWaysAndMinusOneSelectsNothing)
{
    QWidget view;
    Model model;
    auto* check = new QCheckBox(&view);
    auto* combo = new QComboBox(&view);
    combo->addItems({"Light", "Dark", "System"});
    Ui::Binder binder(&view);
    binder.TwoWay(check, model, "Flag", [&] { return model.Flag(); }, [&](bool v) { model.SetFlag(v); });
    binder.TwoWay(combo, model, "Index", [&] { return model.Index(); }, [&](int v) { model.SetIndex(v); });

    EXPECT_EQ(combo->currentIndex(), -1);
    check->click();
    EXPECT_TRUE(model.Flag());
    model.SetFlag(false);
    EXPECT_FALSE(check->isChecked());
    combo->setCurrentIndex(1);
    EXPECT_EQ(model.Index(), 1);
    model.SetIndex(7);
    EXPECT_EQ(combo->currentIndex(), -1) << "an index outside the list selects nothing";
    EXPECT_EQ(model.Index(), 7) << "and is not written back";
}

TEST(Binder, RunEnablesTheButtonByCanExecuteAndPassesTheParameter)
{
    QWidget view;
    bool allowed = false;
    QVariantList runs;
    Mvvm::RelayCommand command([&](const QVariant& p) { runs << p; }, [&](const QVariant&) { return allowed; });
    auto* button = new QPushButton(&view);
    Ui::Binder binder(&view);
    binder.Run(button, &command, [] { return QVariant(5); });
    EXPECT_FALSE(button->isEnabled());
    allowed = true;
    command.NotifyCanExecuteChanged();
    EXPECT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(runs, QVariantList{5});
}

TEST(Binder, VisibleClassAndElidedTextFollowAndAGoneModelLeavesTheViewAlone)
{
    QWidget view;
    auto model = std::make_unique<Model>();
    auto* label = new QLabel(&view);
    auto* elided = new Ui::ElidingLabel(&view);
    Ui::Binder binder(&view);
    Model* m = model.get();
    binder.Visible(label, *m, "Name", [m] { return !m->Name().isEmpty(); });
    binder.Class(label, "error", *m, "Flag", [m] { return m->Flag(); });
    binder.Text(elided, *m, "Name", [m] { return m->Name(); });
    view.show();
    EXPECT_FALSE(label->isVisible());
    m->SetName("x");
    m->SetFlag(true);
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(Ui::StyleClass::Has(label, "error"));
    EXPECT_EQ(elided->Text(), "x");
    model.reset();
    label->hide();
    EXPECT_FALSE(label->isVisible());
}

namespace {

// Selects an item, not a row: its row is looked up in the list on every read, as the view models do.
class Picker : public Mvvm::ViewModelBase {
public:
    explicit Picker(const Mvvm::ObservableList<QString>& list) : m_list(list) {}
    int Row() const { return m_list.IndexOf(m_selected); }
    void SetRow(int row)
    {
        ++sets;
        SetProperty(m_selected, row < 0 ? QString() : m_list[row], "Selected");
    }
    void Select(QString item) { SetProperty(m_selected, std::move(item), "Selected"); }
    QString Selected() const { return m_selected; }
    int sets = 0;

private:
    const Mvvm::ObservableList<QString>& m_list;
    QString m_selected;
};

struct SelectionFixture {
    SelectionFixture()
        : rows(list, [this](int row, int role) { return role == Qt::DisplayRole ? QVariant(list[row]) : QVariant(); }),
          picker(list)
    {
        list.ReplaceAll({"a", "b", "c", "d"});
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        view.setModel(&rows);
        picker.Select("b");
        binder.Selection(&view, picker, "Selected", [this] { return picker.Row(); },
                         [this](int row) { picker.SetRow(row); });
        view.resize(200, 200);
        view.show();
    }

    int ViewRow() const
    {
        const QModelIndexList selected = view.selectionModel()->selectedIndexes();
        return selected.isEmpty() ? -1 : selected.first().row();
    }

    void Click(int row)
    {
        const QRect at = view.visualRect(rows.index(row));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at.center());
    }

    Mvvm::ObservableList<QString> list;
    Mvvm::ListModelAdapter rows;
    Picker picker;
    QListView view;
    Ui::Binder binder{&view};
};

} // namespace

TEST(Binder, SelectionFollowsTheModelAndTheUsersClicks)
{
    SelectionFixture f;
    EXPECT_EQ(f.ViewRow(), 1);
    f.Click(2);
    EXPECT_EQ(f.picker.Selected(), "c");
    EXPECT_EQ(f.picker.sets, 1);
    f.picker.Select("d");
    EXPECT_EQ(f.ViewRow(), 3);
    EXPECT_EQ(f.picker.sets, 1) << "a selection the model made is not written back";
    f.picker.Select(QString());
    EXPECT_EQ(f.ViewRow(), -1);
    f.Click(0);
    EXPECT_EQ(f.picker.Selected(), "a");
}

TEST(Binder, SelectionIsNeverWrittenBackWhileTheRowsChange)
{
    struct Case {
        const char* name;
        std::function<void(Mvvm::ObservableList<QString>&)> change;
        int row; // where the selected item "b" is shown afterwards
    };
    const Case cases[] = {
        {"a row before it removed", [](auto& l) { l.RemoveAt(0); }, 0},
        {"the selected row removed", [](auto& l) { l.RemoveAt(1); }, -1},
        {"the last row but it removed", [](auto& l) { l.ReplaceAll({"a", "b"}); l.RemoveAt(1); }, -1},
        {"a reset that moves it", [](auto& l) { l.ReplaceAll({"x", "y", "b"}); }, 2},
        {"a reset without it", [](auto& l) { l.ReplaceAll({"x"}); }, -1},
        {"a row inserted before it", [](auto& l) { l.Insert(0, "z"); }, 2},
        {"cleared", [](auto& l) { l.Clear(); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionFixture f;
        c.change(f.list);
        EXPECT_EQ(f.picker.sets, 0);
        EXPECT_EQ(f.picker.Selected(), "b");
        EXPECT_EQ(f.ViewRow(), c.row);
    }
}

TEST(Binder, TriStateClicksGoFromMixedToOnToOffToOn)
{
    class AllTicked : public Mvvm::ViewModelBase {
    public:
        std::optional<bool> Value() const { return m_value; }
        void Set(std::optional<bool> v) { SetProperty(m_value, v, "AllTicked"); }
        bool frozen = false; // nothing to tick: the model keeps its value
        QList<bool> written;

    private:
        std::optional<bool> m_value;
    };
    AllTicked model;
    QWidget view;
    auto* box = new QCheckBox(&view);
    Ui::Binder binder(&view);
    binder.TriState(box, model, "AllTicked", [&] { return model.Value(); }, [&](bool v) {
        model.written << v;
        if (!model.frozen)
            model.Set(v);
    });
    view.show();
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    box->click();
    EXPECT_EQ(box->checkState(), Qt::Checked);
    box->click();
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    box->click();
    EXPECT_EQ(box->checkState(), Qt::Checked);
    EXPECT_EQ(model.written, (QList<bool>{true, false, true}));
    model.Set(std::nullopt);
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    model.Set(false);
    model.frozen = true;
    box->click();
    EXPECT_EQ(model.written.last(), true);
    EXPECT_EQ(box->checkState(), Qt::Unchecked) << "the box shows what the model holds, not its own cycle";
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(model.written.size(), 5) << "the keyboard goes the same way";
}

namespace {

// Three exclusive choices, set the way a view model sets them: the new one on first.
class Choices : public Mvvm::ViewModelBase {
public:
    int Chosen() const { return m_a ? 0 : m_b ? 1 : m_c ? 2 : -1; }
    void Choose(int id)
    {
        ++sets;
        SetProperty(id == 0 ? m_a : id == 1 ? m_b : m_c, true, id == 0 ? "A" : id == 1 ? "B" : "C");
        if (id != 0)
            SetProperty(m_a, false, "A");
        if (id != 1)
            SetProperty(m_b, false, "B");
        if (id != 2)
            SetProperty(m_c, false, "C");
    }
    void ClearAll()
    {
        SetProperty(m_a, false, "A");
        SetProperty(m_b, false, "B");
        SetProperty(m_c, false, "C");
    }
    int sets = 0;

private:
    bool m_a = true, m_b = false, m_c = false;
};

} // namespace

TEST(Binder, AButtonGroupFollowsTheModelAndWritesEachClickOnce)
{
    QWidget view;
    Choices model;
    auto* group = new QButtonGroup(&view);
    QList<QRadioButton*> buttons;
    for (int id = 0; id < 3; ++id) {
        buttons << new QRadioButton(&view);
        group->addButton(buttons.last(), id);
    }
    QList<int> shown;
    QObject::connect(group, &QButtonGroup::idToggled, [&](int id, bool on) {
        if (on)
            shown << id;
    });
    Ui::Binder binder(&view);
    binder.TwoWay(group, model, {"A", "B", "C"}, [&] { return model.Chosen(); }, [&](int id) { model.Choose(id); });
    EXPECT_EQ(group->checkedId(), 0);

    buttons[2]->click();
    EXPECT_EQ(model.Chosen(), 2);
    EXPECT_EQ(model.sets, 1);
    EXPECT_EQ(shown, (QList<int>{0, 2})) << "the model's in-between state never reached the group";

    model.Choose(1);
    EXPECT_EQ(group->checkedId(), 1);
    model.ClearAll();
    EXPECT_EQ(group->checkedId(), -1) << "-1 checks none, even in an exclusive group";
    EXPECT_TRUE(group->exclusive());
    buttons[0]->click();
    EXPECT_EQ(model.Chosen(), 0);
}

TEST(Binder, AListDyingWithItsViewModelDoesNotAskTheHalfDestroyedModel)
{
    // A view outlives its view model; the list is a member, so it dies inside the owner's
    // destructor and its rows go while the owner is half gone.
    struct Owner : Mvvm::ViewModelBase {
        ~Owner() override { *dying = true; }
        std::shared_ptr<bool> dying = std::make_shared<bool>(false);
        Mvvm::ObservableList<QString> list;
    };
    auto owner = std::make_unique<Owner>();
    owner->list.ReplaceAll({"a", "b"});
    const std::shared_ptr<bool> dying = owner->dying;
    bool askedWhileDying = false;
    QListView view;
    Mvvm::ListModelAdapter rows(owner->list, [&](int row, int) { return QVariant(owner->list[row]); });
    view.setModel(&rows);
    Ui::Binder binder(&view);
    binder.Selection(&view, *owner, "Selected", [&] {
        askedWhileDying |= *dying;
        return 1;
    }, [](int) {});
    view.show();
    owner.reset();
    EXPECT_FALSE(askedWhileDying);
    EXPECT_EQ(rows.rowCount(), 0);
}
