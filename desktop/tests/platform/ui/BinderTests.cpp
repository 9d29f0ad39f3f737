#include "platform/ui/Binder.h"

#include "platform/mvvm/RelayCommand.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/StyleClass.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
